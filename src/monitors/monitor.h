// Monitors: commands that count the steps of a run, sample one measured quantity every period
// steps and hand each sample to their presentations (table files); the registry of monitor
// kinds with its factory by class name.
#pragma once

#include "core/array.h"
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

// The common part of every monitor kind: the sampling step that the run executes after every
// step, the counters, the period and the presentations.
class Monitor_frame : public Monitor, public DbC
{
public:
    explicit Monitor_frame(const Text& name) : name_(name) {}

    // One step of a run: counts it and, every period steps while enabled, samples. A sample that
    // fails with a Text (a value beyond any real system) or for want of memory stops the run: the
    // failure passes on. Another failed sample is reported and not counted; a failed presentation
    // is reported and the rest of the presentations are skipped for that sample.
    void execute() override;
    void finish_run() override;
    Text name() const override { return name_; }
    bool enabled() const override { return enabled_; }
    void set_enabled(bool on) override { enabled_ = on; }
    void show_graph() override;
    void update_graph() override;
    // Restarts counting and sampling; the presentations start afresh (a table is emptied).
    void reset() override;
    int period() const override { return period_; }
    // A period below 1 takes no samples.
    void set_period(int period) override { period_ = period; }
    bool may_sample_next_step() const override { return enabled_ && period_ >= 1 && (step_count_ + 1) % period_ == 0; }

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

protected:
    // Whether a sample can be taken now; a kind that cannot tells the user why.
    virtual bool can_sample() { return true; }

private:
    void report_failure(const char* where) const;
    void sample();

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

// Kinds whose arrays are sized for the atoms a model had (at construction or at a reset) skip
// their samples once the model has other atoms, and tell the user once until the next reset.
class Atom_count_check
{
public:
    bool holds(const Monitor& monitor, int expected, int actual);
    void reset() { told_ = false; }

private:
    bool told_ = false;
};

// The prototypes of the registered monitor kinds.
Array_of_own<Monitor>& monitor_prototypes();
// The registry takes ownership.
void add_monitor_prototype(Monitor* prototype);
// The registered kind's monitor for the target; Flaw "<request> - no such monitor." when no
// prototype has the class name.
Monitor* make_monitor_by_name(Atom_group* target, const Text& request, const Text& name);

} // namespace CX
