// MC_simulator: the Monte Carlo simulator registered under "MC". It keeps a length in steps and
// answers the queries of a simulator, but cannot run yet: preparing, running, temperatures,
// pressure, switches and hook commands throw Flaw "Fix me". (Hybrid Monte Carlo is an MD
// integrator, driven by an MD simulator.)
#pragma once

#include "simulation/simulator.h"

namespace CX
{

class MC_simulator : public Simulator_frame
{
public:
    // Without a model; 10000 steps of the default time step.
    MC_simulator();
    // A prototype: registered under "MC", used only through clone.
    explicit MC_simulator(Register_prototype);
    ~MC_simulator() override;

    Simulator* clone() override { return new MC_simulator(); }
    bool is_running() override;
    void stop() override;
    void tune() override;
    void execute() override;
    void idle_hook() override {}
    void read_settings(const Text&) override {}
    const Text& key() override;
    bool has_duration() override { return false; }
    // Always a default duration; the simulator's own length is not a duration.
    Duration_unit duration() override { return Duration_unit(); }
    void set_duration(Duration_unit d) override;
    int steps() override;
    void set_steps(int n) override;
    bool has_temperature() override { return true; }
    void set_temperature(const Temperature_unit& t) override;
    Temperature_unit desired_temperature() override;
    void set_desired_temperature(const Temperature_unit& t) override;
    double desired_pressure() override;
    void set_desired_pressure(double p) override;
    bool has_thermostat() override { return true; }
    bool has_barostat() override { return true; }
    bool thermostat_enabled() override { return false; }
    bool barostat_enabled() override { return false; }
    void set_thermostat_enabled(bool on) override;
    void set_barostat_enabled(bool on) override;
    void add_start_command(Command* c) override;
    void add_step_command(Command* c) override;
    void add_finish_command(Command* c) override;
    void remove_start_command(Command* c) override;
    void remove_step_command(Command* c) override;
    void remove_finish_command(Command* c) override;
    void model_changed() override;

private:
    Duration_unit length_;
    bool prototype_ = false;
};

} // namespace CX
