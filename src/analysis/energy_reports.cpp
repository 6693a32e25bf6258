/*
 * Each measurement first has the model stripped and its force-field coverage reported, then
 * evaluates the interaction set under a stopwatch, and sends the result to the user as well as
 * returning it; the Lennard-Jones correction alone skips that preparation. The two gradient
 * measurements share the profiler: a cycle is opened before the first evaluation and closed after
 * the last. Both gather a sum of squared force components over the atoms that are not frozen and
 * pass it to the same normalisation and message, so their results can be compared directly.
 */
#include "analysis/energy_reports.h"

#include "analysis/model_analysis.h"
#include "core/profiler.h"
#include "core/stopwatch.h"
#include "core/tolerances.h"
#include "core/user.h"
#include "forcefield/force_field_coverage.h"
#include "interactions/common_interactions.h"
#include "interactions/composite_interaction.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/vector_3d.h"

#include <cmath>

namespace CX
{

namespace
{

Text seconds_text(double seconds) { return "   " + Text(seconds, 2) + " sec   "; }

// Stripping can remove atoms, so it has to come before the interaction set is evaluated and before
// a caller reads the atom count. The coverage report follows it and therefore speaks of the atoms
// that are really measured. Callers start their stopwatch after this returns, which keeps the
// preparation out of the times shown.
Composite_interaction& measured_interaction(Model& model)
{
    strip_and_tell(model);
    report_force_field_coverage(model, "The energy", "is computed");
    return model.kit().interaction();
}

// The profiler starts one cycle that the gradient commands time.
void start_profiled_cycle()
{
    // The time since the previous mark goes into outer before mark is overwritten; with the two
    // lines swapped, outer would be close to zero.
    Profiler& p = profiler();
    p.reset();
    p.clear();
    p.outer = double(Performance_counter::read() - p.mark) / double(p.frequency);
    p.mark = Performance_counter::read();
    ++p.count;
}

void end_profiled_cycle()
{
    Profiler& p = profiler();
    p.add_to_other();
    execute_all(p.commands);
    p.report();
}

// sqrt(S) / 3N, or 0 with a message for a model without atoms.
double relative_gradient(double squared_sum, int atom_count)
{
    if (atom_count == 0) {
        user().info("The model has no atoms.");
        return 0;
    }
    // The root is taken of the whole sum and then divided by 3N, so this is not a root mean
    // square: 12 atoms with a squared sum of 1296 give 36 / 36 = 1.
    return std::sqrt(squared_sum) / (3.0 * atom_count);
}

void gradient_message(double g, double seconds)
{
    // The status line gets the value alone; the information repeats it with the time added.
    const Text text = "gradient " + Text(g);
    user().status(text);
    user().info(text + " &nbsp;&nbsp;&nbsp; time " + Text(seconds, 2) + " sec   ");
}

// The atom's energy derivatives along x, y and z by forward differences, with the sign of a
// force; the atom returns exactly to its place after each axis (a shift back by −h could round
// elsewhere) and no view hears of the moves.
void add_numerical_force(Atom& atom, Interaction& interaction, double E0, double& squared_sum)
{
    const double h = sqrt_tolerance_double;
    const Vector_3D_impl steps[3] = {{h, 0, 0}, {0, h, 0}, {0, 0, h}};
    // A copy of the coordinates, not a reference to the atom's position, so it still holds the
    // starting place after the shift.
    const Point_3D_impl place(atom.position());
    for (const Vector_3D_impl& step : steps) {
        atom.shift(step, true);
        const double E = interaction.potential();
        atom.set_position(place, true);
        // An energy that rises along the axis gives a negative component, as a force would be. The
        // error of a one-sided difference shrinks in proportion to h, and E0 serves all axes of
        // all atoms, so a single extra evaluation is enough.
        const double component = (E0 - E) / h;
        squared_sum += component * component;
    }
}

} // namespace

Text energy_units_text(const Text& head, double E)
{
    const Text gap = ", &nbsp;&nbsp;&nbsp; ";
    return head + Text(E) + " kcal/mol" + gap + Text(E * 4.184) + " kJ/mol" + gap + Text(E * 0.001593601) +
           " Hartrees" + gap + Text(E * 503.222717) + " K ";
}

double energy_report(Model& model)
{
    Composite_interaction& interaction = measured_interaction(model);
    const Stopwatch clock;
    const double E = interaction.potential();
    // Read before the terms are put into text, so the time is that of the evaluation alone.
    const double seconds = clock.seconds();
    Text terms;
    interaction.print(terms);
    user().info(terms + seconds_text(seconds));
    user().info(energy_units_text("Energy ", E));
    return E;
}

double intermolecular_energy_report(Model& model)
{
    Composite_interaction& interaction = measured_interaction(model);
    const Stopwatch clock;
    // The total is not needed here; the call is made so that the parts between molecules, read
    // from the main interaction below, belong to the present positions.
    interaction.potential();
    const double seconds = clock.seconds();
    Common_interactions* main = interaction.main();
    if (main == nullptr) {
        user().error("The model has no force-field interaction.");
        // This 0 looks the same to a caller as a true zero, such as that of a single molecule;
        // only the error message tells them apart.
        return 0;
    }
    user().info(seconds_text(seconds) + "\nintermolecular Van der Waals " + Text(main->intermolecular_part(1)) +
                "\nintermolecular electrostatic " + Text(main->intermolecular_part(2)) +
                "\nintermolecular induction " + Text(main->intermolecular_part(3)));
    const double E = main->intermolecular_energy();
    user().info(energy_units_text(" ", E));
    return E;
}

double gradient_report(Model& model)
{
    Composite_interaction& interaction = measured_interaction(model);
    const Stopwatch clock;
    start_profiled_cycle();
    interaction.force();
    end_profiled_cycle();
    const double seconds = clock.seconds();
    double S = 0;
    for (int i = 0; i < model.atom_count(); ++i) {
        const Atom_kit& kit = model.atom(i).kit();
        // Frozen atoms are left out of the sum but stay in N below, so freezing part of a model
        // lowers the result.
        if (!kit.is_frozen())
            S += kit.force().squared_length();
    }
    const double g = relative_gradient(S, model.atom_count());
    gradient_message(g, seconds);
    return g;
}

double numerical_gradient_report(Model& model, const std::function<bool()>& stop_requested)
{
    Composite_interaction& interaction = measured_interaction(model);
    const Stopwatch clock;
    Stopwatch since_status;
    start_profiled_cycle();
    const double E0 = interaction.potential();
    double S = 0;
    // Read after the stripping, so the loop and the division by 3N use the atoms that remain.
    const int n = model.atom_count();
    for (int i = 0; i < n; ++i) {
        Atom& atom = model.atom(i);
        if (!atom.kit().is_frozen())
            add_numerical_force(atom, interaction, E0, S);
        // At most one progress message every half second, however fast the atoms go by.
        if (since_status.seconds() > 0.5) {
            user().status("Numerical gradient: atom " + Text(i + 1) + " of " + Text(n));
            since_status.restart();
        }
        user().clock();
        // The function may be empty, and calling an empty std::function throws, hence the first
        // test. The question comes after each atom, frozen or not, when that atom is already back
        // in its place, so stopping leaves no atom displaced. A finished gradient is never
        // negative, which leaves -1 free to mean stopped.
        if (stop_requested && stop_requested()) {
            user().status("Numerical gradient stopped at atom " + Text(i + 1) + " of " + Text(n) + ".");
            return -1;
        }
    }
    end_profiled_cycle();
    const double g = relative_gradient(S, n);
    gradient_message(g, clock.seconds());
    return g;
}

double lj_corrections_report(Model& model)
{
    // Both are filled in by the call below; only the energy is returned.
    double energy = 0, pressure = 0;
    model.kit().interaction().LJ_correction(energy, pressure);
    user().info("Ecorr " + Text(energy) + " kcal/mol,    " + "Pcorr " + Text(pressure) + " atm          ");
    return energy;
}

} // namespace CX
