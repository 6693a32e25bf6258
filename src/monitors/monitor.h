// Monitors: commands that count the steps of a run, sample one measured quantity every period
// steps and hand each sample to their presentations (table files); the registry of monitor
// kinds with its factory by class name.
#pragma once

#include "core/array.h"
#include "core/command.h"
#include "core/dbc.h"
#include "core/text.h"
#include "model/monitor.h"

namespace CX
{

class Atom_group;

// What shows a monitor's samples: a table file, a graph.
class Monitor_presentation : public DbC
{
public:
    ~Monitor_presentation() override = default;
    // Starts the presentation afresh (a table file is emptied).
    virtual void reset() = 0;
    virtual Text file_name() const = 0;
    virtual void show() = 0;
    virtual void refresh() = 0;
    // Called after every sample.
    virtual void update() = 0;
    // Resets the presented monitor.
    virtual void reset_monitor() = 0;
};

// The common part of every monitor kind: a Command that the run executes after every step.
class Monitor_frame : public Monitor, public Command, public DbC
{
public:
    explicit Monitor_frame(const Text& name) : name_(name) {}

    // A new monitor of this kind for the target (a model), or null when the kind cannot be
    // made for it; the request is the text the factory was asked with.
    virtual Monitor* create(Atom_group* target, const Text& request, const Text& name) = 0;
    // The registry key, e.g. "Collect_energy".
    virtual Text class_name() const = 0;
    virtual Text title() const = 0;
    // Takes one sample.
    virtual void add_data() = 0;
    // New presentations of this monitor, owned by the caller and not attached.
    virtual Monitor_presentation* new_file_presentation(const Text& file_name) = 0;
    virtual Monitor_presentation* new_graph_presentation(const Text& name) = 0;

    // One step of a run: counts it and, every period steps while enabled, samples. A failed
    // sample is reported and not counted; a failed presentation is reported and the rest of
    // the presentations are skipped for that sample.
    void execute() override;
    virtual Text name() const { return name_; }
    virtual bool enabled() const { return enabled_; }
    virtual void set_enabled(bool on) { enabled_ = on; }
    virtual void show_graph();
    virtual void update_graph();
    // Restarts counting and sampling; the presentations start afresh (a table is emptied).
    virtual void reset();
    int period() const override { return period_; }
    // A period below 1 takes no samples.
    void set_period(int period) override { period_ = period; }

    int sample_count() const { return sample_count_; }
    int step_count() const { return step_count_; }
    // The list takes ownership.
    void add_presentation(Monitor_presentation* presentation) { presentations_.add(presentation); }
    int presentation_count() const { return presentations_.size(); }
    // Replaces the table-file presentation by one for the file name (relative to the report
    // prefix). The file is emptied at the next reset, when a run starts.
    void set_output_file(const Text& file_name);
    Monitor_presentation* file_presentation() const { return file_presentation_; }
    bool has_graph_presentation() const { return graph_presentation_ != nullptr; }
    Monitor_presentation* graph_presentation() const { return graph_presentation_; }

private:
    void report_failure(const char* where) const;

    int sample_count_ = 0;
    int step_count_ = 0;
    int period_ = 500;
    Array_of_own<Monitor_presentation> presentations_;
    Monitor_presentation* file_presentation_ = nullptr;
    Monitor_presentation* graph_presentation_ = nullptr;
    Text name_;
    bool enabled_ = true;
};

// A monitor of a quantity of an atom group (the model itself, or a group the kind owns).
class Collect_quantity : public Monitor_frame
{
public:
    // A prototype has no group.
    Collect_quantity(Atom_group* group, const Text& name) : Monitor_frame(name), group_(group) {}
    Atom_group* group() const { return group_; }

private:
    Atom_group* group_;
};

// The prototypes of the registered monitor kinds.
Array_of_own<Monitor_frame>& monitor_prototypes();
// The registry takes ownership.
void add_monitor_prototype(Monitor_frame* prototype);
// The registered kind's monitor for the target; Flaw "<request> - no such monitor." when no
// prototype has the class name.
Monitor* make_monitor_by_name(Atom_group* target, const Text& request, const Text& name);

} // namespace CX
