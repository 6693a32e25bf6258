// The protocol stage that runs a simulator (a clone of the registered "MD" or "MC" one) for a
// length at a temperature and pressure; the lines "Setup_initial_conditions", "Equilibration",
// "Production", "Heating" and "Cooling" make one.
#pragma once

#include "core/own.h"
#include "simulation/protocol_stage.h"
#include "simulation/simulator.h"

namespace CX
{

class Simulation_stage : public Conditions_stage
{
public:
    // Words: kind, method, length, temperature, pressure, then the comment, which the
    // simulator also reads for its settings (a thermostat name, for example).
    Simulation_stage(Protocol* protocol, const Text& line);

    void run() override;
    void stop() override { simulator_().stop(); }
    // Sets the simulator's model, duration (the time step first, so that a length in steps
    // means steps of that time step), temperature, pressure and switches, then tunes it.
    void prepare() override;
    void start() override { simulator_().start(); }
    void set_step_command(Command* command) override { simulator_().add_step_command(command); }
    Text get(const Text& key) override;
    void set(const Text& key, const Text& value) override;
    void option(int i, Text& key, Text& default_text) override;
    int option_count() override { return 5; }
    const Monitor& monitor(int i) const override { return simulator_().monitor(i); }
    Monitor& monitor(int i) override { return simulator_().monitor(i); }
    int monitor_count() const override { return simulator_().monitor_count(); }
    void model_changed() override;
    void idle_hook() override { simulator_().idle_hook(); }

    Simulator& simulator() { return simulator_(); }

private:
    void set_method(const Text& method);
    void set_step_length(double step);
    void prepare_duration();
    void prepare_temperature();
    void prepare_pressure();

    Own<Simulator> simulator_;
};

} // namespace CX
