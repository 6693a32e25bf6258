// The settings of a molecular-dynamics run as the dynamics panel, scripts and console modes
// set them on a model's simulators: the integrators offered with what each shows, checks of
// typed values, the desired temperature and pressure (into both simulators of the kit), the
// run length, the inner steps and radii of multiple-time-step integrators by row, the
// preparation of a run, and the simulator of the run in progress.
// Temperatures in K, pressures in atm, time steps in fs, durations in ps, radii in Å.
#pragma once

#include "core/text.h"

#include <vector>

namespace CX
{

class MD_method;
class MD_simulator;
class Model;
class Model_kit;
class Simulator;

// Which rows of inner steps (and radii) an integrator has: none (hidden), row 1, the pair of
// inputs of row 2 without its label (MTS VV, MTS VP), rows 1 to 3, rows 1 to 4; or, for the
// integrators that have no such table, the rows shown before stay as they are.
enum class Inner_steps_rows { unchanged, hidden, one, pair, three, four };

struct Integrator_choice {
    const char* item;  // the integrator's short name, as offered
    const char* label; // the description shown beside the choice
    Inner_steps_rows rows;
    bool developer_only;
};
// The integrators in the order they are offered; "HMC" is the Monte Carlo panel's.
const std::vector<Integrator_choice>& integrator_choices();
// The choice of the item; null for another text.
const Integrator_choice* integrator_choice(const Text& item);
// Gives the simulator a new integrator of the item (inner steps and radii at its defaults);
// false, and nothing changed, for another text.
bool choose_integrator(MD_simulator& simulator, const Text& item);

// The integrator's field of inner steps of a row (1 to 4) or of a radius (1 to 3, Å); null
// when the integrator has no such field.
int* inner_steps_field(MD_method& method, int row);
double* radius_field(MD_method& method, int index);

// The update period (steps) and skin (Å) of the integrator's pair list of a row (1 to 4: the
// innermost list first), and its switching distance (Å); null when it has no such list.
int* list_period_field(MD_method& method, int row);
double* skin_field(MD_method& method, int row);
double* switching_field(MD_method& method);
// The switching function of the model's pair-list interaction, a Switch_kind; null when its main
// interaction has no pair lists.
int* switch_method_field(Model& model);

// Why a typed value cannot be taken, or an empty text when it can.
Text temperature_problem(double kelvin);
Text time_step_problem(double femtoseconds);
// A duration must not be negative and give at most 2^31 - 1 steps of the time step.
Text duration_problem(double picoseconds, double femtoseconds);
// What to say of a value that is legal but far outside what chemistry uses, or an empty text:
// a temperature above 5000 K; a negative pressure (atm), which pulls the box in on itself.
Text temperature_caution(double kelvin);
Text pressure_caution(double atm);
// Temperatures above this (K) no chemistry uses: molecules fall apart long before.
constexpr double highest_chemical_temperature = 5000;

// Into the second simulator, then the MD simulator, of the kit.
void set_desired_temperature(Model_kit& kit, double kelvin);
void set_desired_pressure(Model_kit& kit, double atm);
double desired_pressure_atm(Simulator& simulator);
// The run's time step and duration; the step count is the duration over the step plus 0.999,
// cut to an integer (0 without a positive step).
void set_run_length(Simulator& simulator, double picoseconds, double femtoseconds);
double time_step_fs(Simulator& simulator);
double duration_ps(Simulator& simulator);

// Prepares a run of the simulator on the model: strips it quietly, gives every atom new
// Maxwell-Boltzmann velocities for the temperature and clears the kit's Nose-Hoover friction
// when asked, sets the thermostat's removal of the centre-of-mass motion, and tunes.
void prepare_md_run(Model& model, MD_simulator& simulator, bool renew_velocities, double kelvin,
                    bool remove_COM_motion);

// The simulator of the run in progress started from a run panel, or null.
Simulator* running_simulator();
void set_running_simulator(Simulator* simulator);

} // namespace CX
