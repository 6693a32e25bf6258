// Settings of molecular-dynamics runs shared by the dynamics panel and scripts.
#include "simulation/md_run_settings.h"

#include "core/system_of_units.h"
#include "interactions/composite_interaction.h"
#include "interactions/list_interactions.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "simulation/maxwell_boltzmann.h"
#include "simulation/md_simulator.h"
#include "simulation/mts.h"
#include "simulation/thermostat.h"

#include <climits>

namespace CX
{

namespace
{

// One pascal in atmospheres, as the panels show pressures.
constexpr double atm_per_pascal = 9.8692e-6;

// One pointer shared by the getter and the setter at the end of the file, reached through a
// reference so that both can use it. It is null until a simulator is set, and setting null clears
// it; the simulator is not owned here.
Simulator*& running()
{
    static Simulator* simulator = nullptr;
    return simulator;
}

Text number(double x) { return Text(x, 6); }

} // namespace

const std::vector<Integrator_choice>& integrator_choices()
{
    using R = Inner_steps_rows;
    // The first string of a row must equal a short name in the integrator registry, since
    // choose_integrator finds the class by it. Verlet and ATHMC are registered but have no row, so
    // they cannot be chosen through this list.
    static const std::vector<Integrator_choice> choices = {
        {"HMC", "HMC", R::unchanged, false},
        {"Shuffled", "Shuffled", R::unchanged, true},
        {"MTS", "Multiple time step", R::one, false},
        {"rRESPA 8", "rRESPA 8-level", R::unchanged, true},
        {"rRESPA 5", "rRESPA 5-level", R::four, false},
        {"rRESPA 4", "rRESPA 4-level", R::three, false},
        {"MTS VV", "Multiple time step", R::pair, false},
        {"MTS VP", "Multiple time step", R::pair, false},
        {"OPVL", "Optimized Position Verlet-Like", R::hidden, false},
        {"OVVL", "Optimized Velocity Verlet-Like", R::hidden, false},
        {"PEFRL", "Position Extended Forest-Ruth-Like", R::hidden, false},
        {"VEFRL", "Velocity Extended Forest-Ruth-Like", R::hidden, false},
        {"Position leapfrog", "", R::hidden, false},
        {"Velocity leapfrog", "", R::hidden, false},
        {"Position Verlet", "", R::hidden, false},
        {"Velocity Verlet", "", R::hidden, false},
        {"Euler", "Classic Euler", R::hidden, false},
        {"Euler-P", "Position Euler", R::hidden, false},
        {"Euler-V", "Velocity Euler", R::hidden, false},
    };
    return choices;
}

// The match is exact, case included. The result points into the static table, so it stays valid;
// null means that the item is not offered.
const Integrator_choice* integrator_choice(const Text& item)
{
    for (const Integrator_choice& choice : integrator_choices())
        if (item == choice.item)
            return &choice;
    return nullptr;
}

// Passes two gates: the item must be offered, then its short name is translated into the class
// name that the simulator takes, as "Euler-P" into "Position_Euler". On false the simulator has
// not been touched.
bool choose_integrator(MD_simulator& simulator, const Text& item)
{
    if (integrator_choice(item) == nullptr)
        return false;
    for (const MD_method_entry& entry : md_methods())
        if (item == entry.info.short_name) {
            simulator.set_method(entry.info.class_name);
            return true;
        }
    return false;
}

// Returns a pointer into the method itself, so writing through it changes the integrator directly,
// and it must not outlive the method. Null means that the method has no such row.
int* inner_steps_field(MD_method& method, int row)
{
    auto* mts = dynamic_cast<MTS*>(&method);
    auto* five = dynamic_cast<rRESPA_5*>(&method);
    auto* four = dynamic_cast<rRESPA_4*>(&method);
    switch (row) {
    case 1:
        return mts != nullptr ? &mts->c0 : nullptr;
    case 2:
        // The rRESPA casts are tried before the MTS one, so that a method passing both gives its
        // c2 rather than c0. Any other MTS method gives c0 here, the same field as in row 1.
        return five != nullptr ? &five->c2 : four != nullptr ? &four->c2 : mts != nullptr ? &mts->c0 : nullptr;
    case 3:
        return five != nullptr ? &five->c3 : four != nullptr ? &four->c3 : nullptr;
    case 4:
        return five != nullptr ? &five->c4 : nullptr;
    default:
        return nullptr;
    }
}

// Indices run from the inner radius outwards. The outermost level has no index, because its list
// is built whole: rRESPA_4 ends at index 2 with R3, rRESPA_5 at index 3 with R11.
double* radius_field(MD_method& method, int index)
{
    auto* mts = dynamic_cast<MTS*>(&method);
    auto* five = dynamic_cast<rRESPA_5*>(&method);
    auto* four = dynamic_cast<rRESPA_4*>(&method);
    switch (index) {
    case 1:
        return mts != nullptr ? &mts->R : nullptr;
    case 2:
        return five != nullptr ? &five->R10 : four != nullptr ? &four->R3 : nullptr;
    case 3:
        return five != nullptr ? &five->R11 : nullptr;
    default:
        return nullptr;
    }
}

// Row 1 is a field of the base class and so exists for every integrator; the outer rows exist only
// for rRESPA_4 and rRESPA_5. With the defaults of rRESPA_4, rows 1 to 3 give 4, 16 and 64 steps,
// and row 4 gives null.
int* list_period_field(MD_method& method, int row)
{
    auto* five = dynamic_cast<rRESPA_5*>(&method);
    auto* four = dynamic_cast<rRESPA_4*>(&method);
    switch (row) {
    case 1:
        return &method.list_period;
    case 2:
        return five != nullptr ? &five->list_period_10 : four != nullptr ? &four->list_period_3 : nullptr;
    case 3:
        return five != nullptr ? &five->list_period_11 : four != nullptr ? &four->list_period_4 : nullptr;
    case 4:
        return five != nullptr ? &five->list_period_12 : nullptr;
    default:
        return nullptr;
    }
}

// The rows match those of list_period_field, so a period and a skin of the same row belong to the
// same list. The two switches must be changed together.
double* skin_field(MD_method& method, int row)
{
    auto* five = dynamic_cast<rRESPA_5*>(&method);
    auto* four = dynamic_cast<rRESPA_4*>(&method);
    switch (row) {
    case 1:
        return &method.list_skin;
    case 2:
        return five != nullptr ? &five->skin_10 : four != nullptr ? &four->skin_3 : nullptr;
    case 3:
        return five != nullptr ? &five->skin_11 : four != nullptr ? &four->skin_4 : nullptr;
    case 4:
        return five != nullptr ? &five->skin_12 : nullptr;
    default:
        return nullptr;
    }
}

double* switching_field(MD_method& method)
{
    auto* mts = dynamic_cast<MTS*>(&method);
    return mts != nullptr ? &mts->S : nullptr;
}

int* switch_method_field(Model& model)
{
    // The cast gives null when the main interaction is of another kind, and then there is no
    // switching method to set.
    auto* lists = dynamic_cast<List_interactions*>(model.kit().interaction().main());
    return lists != nullptr ? &lists->switch_method : nullptr;
}

// An empty text means no objection, and 0 K itself passes. The "problem" functions describe input
// that cannot be used, while the "caution" functions only warn and say that the value is taken.
Text temperature_problem(double kelvin)
{
    return kelvin < 0 ? "A temperature cannot be below 0 K (" + number(kelvin) + " K given)." : Text("");
}

Text temperature_caution(double kelvin)
{
    // The limit itself still passes without a caution.
    if (kelvin <= highest_chemical_temperature)
        return "";
    return number(kelvin) + " K is far above what chemistry uses (up to " + number(highest_chemical_temperature) +
           " K): molecules fall apart there. The value is taken.";
}

Text pressure_caution(double atm)
{
    if (atm >= 0)
        return "";
    return "A negative pressure (" + number(atm) +
           " atm) stretches the box: a liquid under it boils or cavitates. The value is taken.";
}

Text time_step_problem(double femtoseconds)
{
    // Zero passes here, which is why duration_problem tests the step before dividing by it.
    return femtoseconds < 0 ? "A time step cannot be negative (" + number(femtoseconds) + " fs given)." : Text("");
}

Text duration_problem(double picoseconds, double femtoseconds)
{
    if (picoseconds < 0)
        return "A duration cannot be negative (" + number(picoseconds) + " ps given).";
    // The steps are counted in double, so the count cannot overflow before it is compared. The
    // 0.999 makes a started last step count almost whole. At 1 fs, 2,000,000 ps gives 2e9 steps
    // and passes; 3,000,000 ps gives 3e9, above INT_MAX (2147483647), and is refused.
    if (femtoseconds > 0 && picoseconds * 1000 / femtoseconds + 0.999 > INT_MAX)
        return "A run of " + number(picoseconds) + " ps in steps of " + number(femtoseconds) +
               " fs has more steps than a run can count (" + Text(INT_MAX) + ").";
    return "";
}

// Both simulators of the kit get the same value, so that they agree whichever one runs. The value
// is not checked here; temperature_problem is for the caller to ask first.
void set_desired_temperature(Model_kit& kit, double kelvin)
{
    Temperature_unit t;
    t.set(kelvin, Temperature_unit::name(Temperature_unit::K));
    kit.second_simulator().set_desired_temperature(t);
    kit.md_simulator().set_desired_temperature(t);
}

void set_desired_pressure(Model_kit& kit, double atm)
{
    Pressure_unit p;
    // Dividing by atmospheres per pascal gives pascals: 1 atm becomes about 101,325 Pa. The
    // simulators take the pressure in internal AKMA units, hence the second conversion.
    p.set(atm / atm_per_pascal, Pressure_unit::name(Pressure_unit::Pa));
    const double internal = AKMA_units().pressure(p);
    kit.second_simulator().set_desired_pressure(internal);
    kit.md_simulator().set_desired_pressure(internal);
}

// The reverse of set_desired_pressure, through the same constant, so a pressure set there reads
// back unchanged apart from rounding.
double desired_pressure_atm(Simulator& simulator)
{
    Pressure_unit p;
    AKMA_units().set_pressure(p, simulator.desired_pressure());
    return p.value(Pressure_unit::name(Pressure_unit::Pa)) * atm_per_pascal;
}

void set_run_length(Simulator& simulator, double picoseconds, double femtoseconds)
{
    Duration_unit d(picoseconds);
    // The duration keeps its time step in picoseconds: 2 fs is stored as 0.002, and time_step_fs
    // multiplies by 1000 to get 2 back. It is set before the duration is handed over, so that
    // length and step arrive together.
    d.time_step = femtoseconds / 1000;
    simulator.set_duration(d);
}

double time_step_fs(Simulator& simulator) { return simulator.duration().time_step * 1000; }

double duration_ps(Simulator& simulator) { return simulator.duration().value(Duration_unit::name(Duration_unit::ps)); }

void prepare_md_run(Model& model, MD_simulator& simulator, bool renew_velocities, double kelvin, bool remove_COM_motion)
{
    model.kit().strip(true);
    // Without renewal the run goes on from the present velocities and thermostat variable, and
    // kelvin is not used.
    if (renew_velocities) {
        Temperature_unit t;
        t.set(kelvin, Temperature_unit::name(Temperature_unit::K));
        set_random_velocities(model, t);
        // The Nosé-Hoover variable has built up along the old velocities; kept with fresh ones, it
        // would start the run with a friction that does not belong to them.
        model.kit().nose_hoover_variable = 0;
    }
    simulator.thermostat().set_removes_COM_motion(remove_COM_motion);
    // Tuning comes last, when the velocities and the thermostat are already as the run will start
    // with them.
    simulator.tune();
}

Simulator* running_simulator() { return running(); }
void set_running_simulator(Simulator* simulator) { running() = simulator; }

} // namespace CX
