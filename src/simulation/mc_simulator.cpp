/*
 * Keeps the length of a Monte Carlo run and manages the simulator's entry in the registry. The
 * length is stored as a time and turned into a step count, or back, with the time step that
 * length_ carries. The prototype flag pairs the registration in one constructor with the removal
 * in the destructor.
 */
#include "simulation/mc_simulator.h"

#include <cmath>

namespace CX
{

MC_simulator::MC_simulator() : Simulator_frame(nullptr)
{
    length_.set(length_.time_step * 10000, Duration_unit::name(Duration_unit::ps));
    length_.current_unit = Duration_unit::name(Duration_unit::steps);
}

MC_simulator::MC_simulator(Register_prototype) : Simulator_frame(nullptr), prototype_(true)
{
    // Here the virtual key() resolves to this class's own version, as construction has got no
    // further than this class.
    add_simulator(key(), this);
}

MC_simulator::~MC_simulator()
{
    // Clones share the key but never registered, so their destruction must leave the prototype's
    // entry alone.
    if (prototype_)
        remove_simulator(key(), this);
}

const Text& MC_simulator::key()
{
    // Built at the first call, at the latest inside the prototype's constructor, so it outlives a
    // static prototype, whose destructor needs it again.
    static const Text k("MC");
    return k;
}

int MC_simulator::steps()
{
    const double dt = length_.time_step;
    // A part of a step is dropped: 0.0105 ps at 0.002 ps a step is 5.25, giving 5. A time step of
    // zero or less gives 0 instead of a division.
    return dt > 0 ? static_cast<int>(std::trunc(length_.value(Duration_unit::name(Duration_unit::ps)) / dt)) : 0;
}

void MC_simulator::set_steps(int n) { length_.set(n * length_.time_step, Duration_unit::name(Duration_unit::ps)); }

// CX_FLAW throws, which is why the functions with a result have no return statement.
bool MC_simulator::is_running() { CX_FLAW("Fix me"); }
void MC_simulator::stop() { CX_FLAW("Fix me"); }
void MC_simulator::tune() { CX_FLAW("Fix me"); }
void MC_simulator::execute() { CX_FLAW("Fix me"); }
void MC_simulator::set_duration(Duration_unit) { CX_FLAW("Fix me"); }
void MC_simulator::set_temperature(const Temperature_unit&) { CX_FLAW("Fix me"); }
Temperature_unit MC_simulator::desired_temperature() { CX_FLAW("Fix me"); }
void MC_simulator::set_desired_temperature(const Temperature_unit&) { CX_FLAW("Fix me"); }
double MC_simulator::desired_pressure() { CX_FLAW("Fix me"); }
void MC_simulator::set_desired_pressure(double) { CX_FLAW("Fix me"); }
void MC_simulator::set_thermostat_enabled(bool) { CX_FLAW("Fix me"); }
void MC_simulator::set_barostat_enabled(bool) { CX_FLAW("Fix me"); }
void MC_simulator::add_start_command(Command*) { CX_FLAW("Fix me"); }
void MC_simulator::add_step_command(Command*) { CX_FLAW("Fix me"); }
void MC_simulator::add_finish_command(Command*) { CX_FLAW("Fix me"); }
void MC_simulator::remove_start_command(Command*) { CX_FLAW("Fix me"); }
void MC_simulator::remove_step_command(Command*) { CX_FLAW("Fix me"); }
void MC_simulator::remove_finish_command(Command*) { CX_FLAW("Fix me"); }
void MC_simulator::model_changed() { CX_FLAW("Fix me"); }

} // namespace CX
