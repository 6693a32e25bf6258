// Box edges and densities of models.
#include "simulation/boundary_settings.h"

#include "core/tolerances.h"
#include "forcefield/force_field.h"
#include "model/box.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/model_measures.h"

#include <algorithm>
#include <cmath>

namespace CX
{

Text box_edge_problem(double edge)
{
    // An edge that is not a number fails the comparison and is refused too.
    return edge > 0 ? Text("") : "A box edge must be longer than 0 Å (" + Text(edge, 6) + " Å given).";
}

void set_box_edge(Model& model, double edge)
{
    // Checked before the box is touched, so a refused edge leaves it as it was.
    const Text problem = box_edge_problem(edge);
    if (problem.size() > 0)
        throw problem;
    model.kit().boundary_conditions().box().set_lengths(edge, edge, edge);
}

void set_box_density(Model& model, double density)
{
    // Zero and negative densities end here too, ahead of the division by density below.
    if (density < cbrt_tolerance_double)
        return;
    Box& box = model.kit().boundary_conditions().box();
    const double edge = box.a_length();
    if (!(edge > 0))
        throw Text("The box has no volume to fill: give it an edge first.");
    // This sum only decides whether there is mass at all; the scaling takes its value from
    // Density.
    double mass = 0;
    for (int i = 0; i < model.atom_count(); ++i)
        mass += model.atom(i).own_mass();
    if (!(mass > 0))
        throw Text("The model has no mass to fill a box at a density.");
    if (!model.kit().boundary_conditions().is_box())
        throw Text("The model is in vacuum: choose a periodic box first.");
    // The refusals are all behind, so the box may change now. The cube must be set before Density
    // measures it; its edge is only a starting size, which the scaling corrects.
    box.set_lattice(edge, edge, edge, 90, 90, 90);
    // Density falls with the cube of the edge, hence the cube root: going from 0.5 to 4 g/cm³
    // gives f = cbrt(0.125) = 0.5, half the edge and an eighth of the volume.
    const double f = std::cbrt(Density(model).value() / density);
    box.scale_a(f);
    box.scale_b(f);
    box.scale_c(f);
}

Text box_density_caution(Model& model)
{
    if (model.atom_count() == 0 || !model.kit().boundary_conditions().is_box())
        return "";
    const double density = Density(model).value();
    const Text edge = Text(model.kit().boundary_conditions().box().a_length(), 6) + " Å";
    if (density > 5)
        return "At " + Text(density, 6) + " g/cm³ (an edge of " + edge +
               ") the atoms are squeezed together: no liquid or solid of molecules is denser than about 5 g/cm³.";
    // A density of exactly 0, from atoms without mass, gets no note.
    if (density > 0 && density < 0.001)
        return "At " + Text(density, 3) + " g/cm³ (an edge of " + edge +
               ") the box is all but empty: a gas at normal pressure holds about 0.001 g/cm³.";
    return "";
}

Text cutoff_problem(Model& model, double Rm)
{
    // Tested before the kind of boundary, so a negative radius is refused in vacuum as well.
    if (Rm < 0)
        return "A cut-off radius cannot be negative (" + Text(Rm, 6) + " Å given).";
    Boundary_conditions& conditions = model.kit().boundary_conditions();
    if (!conditions.is_box() || Rm >= no_cutoff)
        return "";
    const Box& box = conditions.box();
    // A rectangular box of 40, 30 and 20 Å gives 10 Å; a cut-off of exactly 10 Å still passes.
    const double half = 0.5 * std::min({box.lx(), box.ly(), box.lz()});
    if (Rm > half)
        return "A cut-off of " + Text(Rm, 6) + " Å reaches beyond half the periodic box (" + Text(half, 6) +
               " Å): make the box larger or the cut-off shorter.";
    return "";
}

// The radius is read at the call, so the question has to be asked again after the box or the force
// field's cut-off changes.
Text force_field_cutoff_problem(Model& model) { return cutoff_problem(model, model.kit().force_field().Rm); }

} // namespace CX
