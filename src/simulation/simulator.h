// Simulators: the objects through which panels, protocol stages, replica exchange and scripts
// run a simulation of one model (duration, temperatures, pressure, thermostat and barostat
// switches, hook commands, monitors); the common frame with the model proxy, the monitor lists
// and the busy marking; the abstract MD simulator; the registry of simulator prototypes by key
// ("MD", "MC"); and All_monitors, the step command that samples every monitor of a run.
// Temperatures in kelvin, pressures in the internal pressure unit, times as Duration_unit.
#pragma once

#include "core/array.h"
#include "core/command.h"
#include "core/dbc.h"
#include "core/text.h"
#include "core/unit.h"
#include "model/model_proxy.h"

namespace CX
{

class Barostat;
class Interaction;
class MD;
class MD_method;
class MD_subject;
class Monitor;
class Thermostat;

class Simulator
{
public:
    virtual ~Simulator() = default;
    // A new simulator of the same class made by its ordinary constructor; nothing is copied.
    virtual Simulator* clone() = 0;
    virtual Model& model() = 0;
    // Replaces the model proxy's target; nothing else changes.
    virtual void set_model(Model* model) = 0;
    virtual bool is_running() = 0;
    // tune, then start.
    virtual void run()
    {
        tune();
        start();
    }
    // Asks a running simulation to end after the current step.
    virtual void stop() = 0;
    // During a run: the atoms take the positions the run holds elsewhere, before a sample.
    virtual void store_held_positions() {}
    // Prepares the next run on the current model.
    virtual void tune() = 0;
    // Runs the simulation with the model marked busy.
    virtual void start() = 0;
    virtual void idle_hook() = 0;
    // Takes settings from a protocol line.
    virtual void read_settings(const Text& text) = 0;
    virtual const Text& key() = 0;
    virtual bool has_duration() = 0;
    virtual Duration_unit duration() = 0;
    virtual void set_duration(Duration_unit d) = 0;
    virtual int steps() = 0;
    virtual void set_steps(int n) = 0;
    virtual bool has_temperature() = 0;
    virtual void set_temperature(const Temperature_unit& t) = 0;
    virtual Temperature_unit desired_temperature() = 0;
    virtual void set_desired_temperature(const Temperature_unit& t) = 0;
    virtual double desired_pressure() = 0;
    virtual void set_desired_pressure(double p) = 0;
    virtual bool has_thermostat() = 0;
    virtual bool has_barostat() = 0;
    virtual bool thermostat_enabled() = 0;
    virtual bool barostat_enabled() = 0;
    virtual void set_thermostat_enabled(bool on) = 0;
    virtual void set_barostat_enabled(bool on) = 0;
    virtual int monitor_count() const = 0;
    virtual const Monitor& monitor(int i) const = 0;
    virtual Monitor& monitor(int i) = 0;
    // Resets the simulator's monitors, then those of the model's kit.
    virtual void reset_monitors() = 0;
    // At the end of a run, the same monitors each take a last sample when they took none in it.
    virtual void finish_monitors() = 0;
    // Hook commands run at the start of a run, after every step and at its end; the simulator
    // takes ownership. Removing deletes the command; Flaw "No such reference." for an unknown one.
    virtual void add_start_command(Command* c) = 0;
    virtual void add_step_command(Command* c) = 0;
    virtual void add_finish_command(Command* c) = 0;
    virtual void remove_start_command(Command* c) = 0;
    virtual void remove_step_command(Command* c) = 0;
    virtual void remove_finish_command(Command* c) = 0;
    virtual void model_changed() = 0;
    // The model's interaction set takes the term.
    virtual void add_interaction(Interaction* interaction) = 0;
};

class Simulator_frame : public Simulator, public DbC
{
public:
    explicit Simulator_frame(Model* model) : model_(model) {}
    ~Simulator_frame() override;
    Simulator_frame(const Simulator_frame&) = delete;
    Simulator_frame& operator=(const Simulator_frame&) = delete;

    Model& model() override { return model_; }
    void set_model(Model* model) override { model_.target = model; }
    // Raises the busy counter of the model's kit around execute, also when execute throws.
    void start() override;
    int monitor_count() const override { return active_monitors_.size(); }
    const Monitor& monitor(int i) const override;
    Monitor& monitor(int i) override;
    void reset_monitors() override;
    void finish_monitors() override;
    void add_interaction(Interaction* interaction) override;

    // The simulation itself.
    virtual void execute() = 0;
    // The active list becomes a copy of the owned list.
    virtual void restore_monitor_list();
    // Appends a monitor owned elsewhere to the active list.
    virtual void add_monitor_reference(Monitor* monitor);
    // Takes ownership and appends the monitor to the active list.
    virtual void add_monitor(Monitor* monitor);

private:
    Model_proxy model_;
    Array_of_ref<Monitor> active_monitors_;
    Array_of_own<Monitor> owned_monitors_;
};

class MD_simulator : public Simulator_frame
{
public:
    using Simulator_frame::Simulator_frame;
    virtual void run_step_commands_once() = 0;
    virtual MD& md() = 0;
    virtual MD_method& method() = 0;
    virtual const char* method_name() = 0;
    // Flaw "<name> - no such algorithm." for an unregistered class name, nothing changed.
    virtual void set_method(const char* class_name) = 0;
    // The subject of the last tune; null before.
    virtual MD_subject* subject() = 0;
    virtual const Barostat& barostat() const = 0;
    virtual Barostat& barostat() = 0;
    virtual const Thermostat& thermostat() const = 0;
    virtual Thermostat& thermostat() = 0;
    // By name; an unknown name is told to the user and changes nothing.
    virtual void set_thermostat(const char* name) = 0;
};

// The registry of simulator prototypes (not owned), ordered by key. A second registration
// under a key replaces the first.
void add_simulator(const Text& key, Simulator* prototype);
// A clone of the prototype registered under the key, owned by the caller; Flaw
// "Prototype of "<key>" exist" when no prototype has that key.
Simulator* find_simulator(const Text& key);
// Takes a prototype out of the registry if it is still the one registered under its key.
void remove_simulator(const Text& key, Simulator* prototype);
// The registered keys, in order, separated by ", " ("MC, MD").
Text simulator_keys();
bool has_simulator(const Text& key);

// The tag of the registering constructors of simulator prototypes.
struct Register_prototype {
};

// The step command of a simulator's run: executes every monitor of the simulator, every monitor
// of its model's kit, then the global extra commands (the monitor panel's refresh). Where a
// monitor may sample, the atoms take the run's positions first: between view refreshes a run
// moves only its own copies.
// The first finish command of a run: the simulator's finish_monitors, before the other finish
// commands show the monitors.
class Last_samples : public Command
{
public:
    explicit Last_samples(Simulator* simulator) : simulator_(simulator) {}
    void execute() override { simulator_->finish_monitors(); }

private:
    Simulator* simulator_;
};

class All_monitors : public Command
{
public:
    explicit All_monitors(Simulator* simulator) : simulator_(simulator) {}
    void execute() override;
    // Adds (the list takes ownership) or removes and deletes a global extra command; Flaw "No
    // such reference." for one that is not in the list.
    static void add_or_remove_command(Command* command, bool add);

private:
    Simulator* simulator_;
};

} // namespace CX
