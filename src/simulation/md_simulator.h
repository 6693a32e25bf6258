// MD_simulator_impl: the molecular-dynamics simulator. It owns what one MD run needs (the
// integrator, the MD subject of the last tune, the thermostat, the barostat and the run) and a
// standard set of monitors; chooses integrator, thermostat and barostat by name; converts run
// lengths to steps of the run's time step (AKMA time units); and runs with the monitors reset.
#pragma once

#include "simulation/simulator.h"

#include <memory>
#include <vector>

namespace CX
{

// The names of the thermostats the simulator makes, in the order they are looked up; "No"
// leaves the velocities alone.
const std::vector<const char*>& thermostat_names();

class MD_simulator_impl : public MD_simulator
{
public:
    // A complete simulator for the model: rRESPA_4, 100000 ps at 0.002 ps, the
    // Bussi-Donadio-Parrinello thermostat at 298.15 K, the Berendsen barostat (off), the
    // All_monitors step command and the standard monitors.
    explicit MD_simulator_impl(Model* model);
    // A prototype: registered under "MD", used only through clone.
    explicit MD_simulator_impl(Register_prototype);
    ~MD_simulator_impl() override;

    // Over the null model.
    Simulator* clone() override;
    bool is_running() override;
    void stop() override;
    void store_held_positions() override;
    // A new subject over the current model, driven by this simulator's thermostat.
    void tune() override;
    void idle_hook() override {}
    // Each of the words "Berendsen", "Andersen" and "Isokinetic" chooses that thermostat.
    void read_settings(const Text& text) override;
    const Text& key() override;
    bool has_duration() override { return true; }
    Duration_unit duration() override;
    void set_duration(Duration_unit d) override;
    int steps() override;
    void set_steps(int n) override;
    bool has_temperature() override { return true; }
    void set_temperature(const Temperature_unit&) override {}
    Temperature_unit desired_temperature() override;
    void set_desired_temperature(const Temperature_unit& t) override;
    double desired_pressure() override;
    void set_desired_pressure(double p) override;
    bool has_thermostat() override { return true; }
    bool has_barostat() override { return true; }
    bool thermostat_enabled() override;
    bool barostat_enabled() override;
    void set_thermostat_enabled(bool on) override;
    void set_barostat_enabled(bool on) override;
    void add_start_command(Command* c) override;
    void add_step_command(Command* c) override;
    void add_finish_command(Command* c) override;
    void remove_start_command(Command* c) override;
    void remove_step_command(Command* c) override;
    void remove_finish_command(Command* c) override;
    void model_changed() override {}
    // Resets the monitors, then runs; Flaw when no tune made a subject.
    void execute() override;

    void run_step_commands_once() override;
    MD& md() override { return *run_; }
    MD_method& method() override { return *method_; }
    const char* method_name() override;
    void set_method(const char* class_name) override;
    MD_subject* subject() override { return subject_.get(); }
    const Barostat& barostat() const override { return *barostat_; }
    Barostat& barostat() override { return *barostat_; }
    const Thermostat& thermostat() const override { return *thermostat_; }
    Thermostat& thermostat() override { return *thermostat_; }
    void set_thermostat(const char* name) override;
    // "Berendsen" is the only barostat; another name is told to the user and changes nothing.
    void make_barostat(const Text& name);
    // The large-force switch of the subjects of this simulator's runs, the present one's included
    // (Model_as_md_subject::set_cut_large_forces). Off at start; the performance panel sets it.
    void set_cut_large_forces(bool on);
    bool cut_large_forces() const { return cut_large_forces_; }

private:
    void check_complete() const;

    std::unique_ptr<MD_method> method_;
    std::unique_ptr<MD_subject> subject_;
    std::unique_ptr<Thermostat> thermostat_;
    std::unique_ptr<Barostat> barostat_;
    std::unique_ptr<MD> run_;
    bool cut_large_forces_ = false;
};

} // namespace CX
