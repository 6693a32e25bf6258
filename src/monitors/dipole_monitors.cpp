/*
 * Samples the dipole moment of a group and, for a model in a periodic box, turns its fluctuation
 * into a permittivity. Both monitors start from dipole_of, which works in e·Å: the dipole monitor
 * scales the result to debye, while the permittivity monitor keeps e·Å because its constants
 * expect it. A permittivity sample first adds to running sums, so the value returned is the
 * estimate over all box samples since the last reset() and not a property of one frame.
 */
#include "monitors/dipole_monitors.h"

#include "model/atom.h"
#include "model/atom_settings.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "monitors/run_settings.h"

#include <cmath>

namespace CX
{

namespace
{
constexpr double debye_per_e_angstrom = 4.803204203929619;
// e² in C².
constexpr double elementary_charge_squared = 2.566404e-38;
// 3 ε0 (F/m) times 1e-10 m/Å: with e² over it, e²·Å² / Å³ comes out in J.
constexpr double three_epsilon0_per_angstrom = 2.6561999999999996e-21;
constexpr double boltzmann = 1.38054e-23;
} // namespace

// Charges +1 at the origin and -1 at x = 1 Å give (-1, 0, 0) e·Å, which value() reports as Mx =
// -4.803 debye. With a net charge the sum depends on where the origin lies.
Vector_3D_impl dipole_of(const Atom_group& group)
{
    const Atom_settings& settings = atom_settings_of(&group);
    Vector_3D_impl m;
    for (int i = 0; i < group.atom_count(); ++i) {
        const Atom& atom = group.atom(i);
        Vector_3D_impl r(atom.x(), atom.y(), atom.z());
        r *= atom.charge(settings);
        m += r;
    }
    return m;
}

Collect_dipole_moment::Collect_dipole_moment(Atom_group& model, const Text& name) : Collect_scalar(&model, name)
{
    set_output_file("mon_Dipole_moment.xls");
}

// The tag selects a constructor that sets no output file, so a derived monitor names its own table
// without the dipole table being set first.
Collect_dipole_moment::Collect_dipole_moment(Atom_group& model, const Text& name, No_table)
    : Collect_scalar(&model, name)
{
}

Monitor* Collect_dipole_moment::create(Atom_group* target, const Text&, const Text& name)
{
    return new Collect_dipole_moment(*target, name);
}

double Collect_dipole_moment::value()
{
    Vector_3D_impl m = dipole_of(*group());
    m *= debye_per_e_angstrom;
    Mx = m.x();
    My = m.y();
    Mz = m.z();
    return m.length();
}

Collect_dielectric_permittivity::Collect_dielectric_permittivity(Atom_group& model, const Text& name, bool isotropic)
    : Collect_dipole_moment(model, name, No_table()), isotropic(isotropic)
{
    set_output_file("mon_Dielectric_permittivity.xls");
}

Monitor* Collect_dielectric_permittivity::create(Atom_group* target, const Text&, const Text& name)
{
    return new Collect_dielectric_permittivity(*target, name, isotropic);
}

Text Collect_dielectric_permittivity::title() const
{
    return isotropic ? "Dielectric permittivity (isotropic)" : "Dielectric permittivity";
}

// temperature_ needs no clearing, since value() sets it again before each use.
void Collect_dielectric_permittivity::reset()
{
    Collect_dipole_moment::reset();
    square_sum_ = volume_sum_ = sum_x_ = sum_y_ = sum_z_ = 0;
    count_ = 0;
}

// Fills the inherited Mx, My and Mz in e·Å, where the base class value() leaves debye.
double Collect_dielectric_permittivity::dipole_components()
{
    const Vector_3D_impl m = dipole_of(*group());
    Mx = m.x();
    My = m.y();
    Mz = m.z();
    return m.length();
}

// count_ is the divisor of every mean, so this must run exactly once per summed sample and before
// permittivity(), which would otherwise divide by zero.
void Collect_dielectric_permittivity::add_volume(double volume)
{
    volume_sum_ += volume;
    ++count_;
}

// Expects the fluctuation in (e·Å)² and uses the mean volume, so a changing box is averaged. A
// fluctuation of 1 at 8000 Å³ and 250 K gives 1 + 0.35 = 1.35.
double Collect_dielectric_permittivity::permittivity(double fluctuation) const
{
    const double mean_volume = volume_sum_ / count_;
    return 1 + fluctuation * elementary_charge_squared /
                   (mean_volume * three_epsilon0_per_angstrom * boltzmann * temperature_);
}

double Collect_dielectric_permittivity::value()
{
    // The cast throws std::bad_cast when the group is not a whole model.
    Model& model = dynamic_cast<Model&>(*group());
    const Boundary_conditions& conditions = model.kit().boundary_conditions();
    if (!conditions.is_box())
        return 0;
    // Checked before anything is summed: a failed sample leaves the sums as they were.
    temperature_ = desired_temperature(model);
    // Written as a negation so that NaN is refused along with zero and negative temperatures.
    if (!(temperature_ > 0))
        throw Text("The dielectric permittivity needs a desired temperature above 0 K.");
    add_volume(conditions.box().volume());
    if (isotropic)
        return isotropic_permittivity();
    const double m = dipole_components();
    sum_x_ += Mx;
    sum_y_ += My;
    sum_z_ += Mz;
    square_sum_ += m * m;
    const double n = count_;
    const double mean_square = square_sum_ / n;
    const double mean_x = sum_x_ / n, mean_y = sum_y_ / n, mean_z = sum_z_ / n;
    // A constant dipole of 1 e·Å gives 1 - 1 = 0 and so ε = 1; one that flips between +1 and -1
    // gives 1 - 0 = 1 after an even number of samples.
    return permittivity(mean_square - (mean_x * mean_x + mean_y * mean_y + mean_z * mean_z));
}

// Relies on value() having set the temperature and added the volume. The component sums are not
// updated here, so changing isotropic during a run calls for a reset().
double Collect_dielectric_permittivity::isotropic_permittivity()
{
    const double m = dipole_components();
    square_sum_ += m * m;
    return permittivity(square_sum_ / count_);
}

} // namespace CX
