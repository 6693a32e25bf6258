/*
 * Computes scalar measures of a model on demand. Each value() walks the atoms or molecules afresh
 * through a stored model pointer and caches nothing, so a reading reflects the state at the call.
 * Temperature and Pressure take their kinetic sums from the helpers in the unnamed namespace, and
 * Density and Pressure give 0 outside a box, where there is no volume to divide by. Mass works the
 * other way round: it copies the inverse masses once, when it is built.
 */
#include "model/model_measures.h"

#include <cmath>

#include "core/system_of_units.h"
#include "core/triple.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/molecule.h"

namespace CX
{

namespace
{

constexpr double grams_per_amu = 1.6605402e-27 * 1e3;
constexpr double cubic_centimetres_per_cubic_angstrom = 1e-24;

bool in_box(Model& model) { return model.kit().boundary_conditions().is_box(); }

double box_volume(Model& model) { return model.kit().boundary_conditions().box().volume(); }

// Σ m v² over the atoms that are not frozen, which it counts; m v² is in kcal/mol.
double twice_kinetic_energy(Model& model, int* frozen)
{
    const Atom_settings& settings = model.kit().atom_settings;
    double sum = 0;
    for (int i = 0; i < model.atom_count(); ++i) {
        Atom& atom = model.atom(i);
        if (atom.kit().is_frozen()) {
            // The count is only incremented, so the caller must pass it in as 0.
            ++*frozen;
            continue;
        }
        sum += atom.mass(settings) * atom.kit().velocity().squared_length();
    }
    return sum;
}

// Σ M |V|² over the molecules' mass centres, an atom outside any molecule a centre of its own.
double twice_centre_kinetic_energy(Model& model)
{
    const Atom_settings& settings = model.kit().atom_settings;
    double sum = 0;
    for (int m = 0; m < model.molecule_count(); ++m) {
        const Molecule& molecule = model.molecule(m);
        double mass = 0;
        Triple momentum;
        for (int i = 0; i < molecule.atom_count(); ++i) {
            const Atom& atom = molecule.atom(i);
            const Vector_3D& v = atom.kit().velocity();
            mass += atom.mass(settings);
            momentum += atom.mass(settings) * Triple{v.x(), v.y(), v.z()};
        }
        // Guards the division: a molecule without atoms has mass 0 and adds nothing.
        if (mass > 0)
            sum += momentum.squared_length() / mass;
    }
    for (int i = 0; i < model.atom_count(); ++i) {
        const Atom& atom = model.atom(i);
        // Atoms in a molecule were summed above; comparing addresses with the shared none() object
        // picks out the rest, so no atom counts twice.
        if (&Molecule::of(atom) == &Molecule::none())
            sum += atom.mass(settings) * atom.kit().velocity().squared_length();
    }
    return sum;
}

} // namespace

double Density::value()
{
    if (model_->kit().boundary_conditions().type() != Text("Box"))
        return 0;
    double mass = 0;
    for (int i = 0; i < model_->atom_count(); ++i)
        mass += model_->atom(i).own_mass();
    return mass * grams_per_amu / (box_volume(*model_) * cubic_centimetres_per_cubic_angstrom);
}

double Temperature::value()
{
    const int n = model_->atom_count();
    if (n == 0)
        return 0;
    int frozen = 0;
    const double s = twice_kinetic_energy(*model_, &frozen);
    const double r = AKMA_units().gas_constant();
    // A lone atom keeps its three degrees of freedom, since subtracting the centre's motion would
    // leave it nothing.
    if (n == 1)
        return s / (3 * r);
    // Three per unfrozen atom, less three for the centre: 10 atoms with 2 frozen give 3 * 8 - 3 =
    // 21.
    const int freedom = 3 * (n - frozen) - 3;
    if (freedom <= 0)
        return 0;
    Point_3D_impl centre;
    double total_mass = 0;
    Vector_3D_impl velocity;
    Mass_centre(*model_, model_->kit().atom_settings).compute(centre, &total_mass, &velocity);
    // Taking M V² of the centre from Σ m v² leaves the motion about the centre. No factor ½
    // appears because s is already twice the kinetic energy.
    return (s - total_mass * velocity.squared_length()) / (freedom * r);
}

double Pressure::value()
{
    if (!in_box(*model_))
        return 0;
    const double s = twice_centre_kinetic_energy(*model_);
    const double w = model_->kit().parts().molecular_virial();
    return (w + s) / (3 * box_volume(*model_)) + correction();
}

double Pressure::correction()
{
    const double rc = model_->kit().parts().cutoff_radius();
    return coefficient_ / (rc * rc * rc);
}

void Pressure::set_correction(double x)
{
    const double rc = model_->kit().parts().cutoff_radius();
    // Storing x * Rc³ frees the value from the cutoff: 8 set at Rc = 10 is kept as 8000 and reads
    // back as 1 at Rc = 20.
    coefficient_ = rc * rc * rc * x;
}

double RMS_gradient::value()
{
    const int n = model_->atom_count();
    if (n == 0)
        return 0;
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += model_->atom(i).kit().force().squared_length();
    // The mean is over the 3 n force components, not over the n atoms.
    return std::sqrt(sum / (3 * n));
}

Mass::Mass(Model& model)
{
    const Atom_settings& settings = model.kit().atom_settings;
    inverse.reserve(model.atom_count());
    for (int i = 0; i < model.atom_count(); ++i)
        inverse.push_back(1 / model.atom(i).mass(settings));
}

} // namespace CX
