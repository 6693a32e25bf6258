// Monitors sample one measured quantity of a model during simulation runs: every run executes
// them as commands after each step. The monitor layer implements them and registers the maker
// of the standard set that every molecular-dynamics simulator runs.
#pragma once

#include "core/command.h"
#include "core/text.h"
#include "model/atom.h"

#include <vector>

namespace CX
{

class Atom_group;
class Model;
class Monitor_presentation;
class Simulator;

class Monitor : public Living_frame, public Command
{
public:
    // A new monitor of this kind for the target (a model), or null when the kind cannot be
    // made for it; the request is the text the factory was asked with.
    virtual Monitor* create(Atom_group* target, const Text& request, const Text& name) = 0;
    // The registry key, e.g. "Collect_energy".
    virtual Text class_name() const = 0;
    virtual Text title() const = 0;
    virtual Text name() const = 0;
    virtual bool enabled() const = 0;
    virtual void set_enabled(bool on) = 0;
    virtual void show_graph() = 0;
    virtual void update_graph() = 0;
    // Restarts counting and sampling: a run calls it when it starts, and the table files
    // are emptied then.
    virtual void reset() = 0;
    // Sampling period in steps.
    virtual int period() const = 0;
    virtual void set_period(int period) = 0;
    // Takes one sample.
    virtual void add_data() = 0;
    // A run ends: a monitor that may sample but took no sample in the run (one shorter than the
    // period) takes one of its last state, so that its value is the run's and not nothing.
    virtual void finish_run() {}
    // Whether executing the monitor after the next step may take a sample: the run then hands
    // the positions it holds back to the atoms first. A kind that cannot tell answers true.
    virtual bool may_sample_next_step() const { return true; }
    // New presentations of this monitor, owned by the caller and not attached.
    virtual Monitor_presentation* new_file_presentation(const Text& file_name) = 0;
    virtual Monitor_presentation* new_graph_presentation(const Text& name) = 0;
};

// The standard monitors of a molecular-dynamics simulator of the model, in order, owned by
// the caller; none while the monitor layer has registered no maker. The simulator is the one
// that runs them (monitors of its settings read them there).
std::vector<Monitor*> make_standard_monitors(Model& model, Simulator& simulator);
using Standard_monitors_maker = std::vector<Monitor*> (*)(Model& model, Simulator& simulator);
void register_standard_monitors_maker(Standard_monitors_maker maker);

} // namespace CX
