/*
 * Gives a group of atoms thermal velocities, either replacing the old ones or blending new ones
 * into them. Both ways end in one helper that passes over the atoms twice: first to set each
 * velocity while summing momentum and mass, then to subtract the mean velocity those sums give.
 * The Model overloads only supply the model's own atom settings.
 */
#include "simulation/maxwell_boltzmann.h"

#include "core/mersenne_twister.h"
#include "core/system_of_units.h"
#include "core/unit.h"
#include "model/atom.h"
#include "model/atom_group.h"
#include "model/atom_kit.h"
#include "model/atom_settings.h"
#include "model/model.h"
#include "model/model_kit.h"

#include <cmath>

namespace CX
{

namespace
{
// v := v·keep + σ·(z1, z2, z3)·fresh for every atom, then the mass-weighted mean velocity
// is taken out.
void mix_in_random_velocities(Atom_group& group, const Atom_settings& settings, const Temperature_unit& T, double keep,
                              double fresh)
{
    const AKMA_System_of_Units& akma = AKMA_units();
    const double kT = akma.gas_constant() * akma.temperature(T);
    double momentum[3] = {0, 0, 0}, total_mass = 0;
    for (int i = 0; i < group.atom_count(); ++i) {
        Atom& atom = group.atom(i);
        const double m = atom.mass(settings);
        // The spread falls with mass: an atom four times as heavy gets half the sigma. At 0 K only
        // the kept part is left.
        const double sigma = fresh * std::sqrt(kT / m);
        const Vector_3D_impl& v = atom.kit().velocity();
        // Deviates are drawn even when fresh is 0, so a refresh by 0° still advances the generator
        // by three per atom.
        const double x = keep * v.x() + sigma * standard_normal();
        const double y = keep * v.y() + sigma * standard_normal();
        const double z = keep * v.z() + sigma * standard_normal();
        atom.kit().set_velocity(x, y, z);
        momentum[0] += m * x, momentum[1] += m * y, momentum[2] += m * z;
        total_mass += m;
    }
    // An empty group ends here, before a division by zero mass.
    if (total_mass <= 0)
        return;
    for (int i = 0; i < group.atom_count(); ++i) {
        const Vector_3D_impl& v = group.atom(i).kit().velocity();
        // Masses 1 and 3 with x velocities 4 and 0 have momentum 4 and mass 4; each loses 1, and
        // 1·3 + 3·(-1) is 0.
        group.atom(i).kit().set_velocity(v.x() - momentum[0] / total_mass, v.y() - momentum[1] / total_mass,
                                         v.z() - momentum[2] / total_mass);
    }
}
} // namespace

void set_random_velocities(Atom_group& group, const Atom_settings& settings, const Temperature_unit& T)
{
    mix_in_random_velocities(group, settings, T, 0, 1);
}

void set_random_velocities(Model& model, const Temperature_unit& T)
{
    set_random_velocities(model, model.kit().atom_settings, T);
}

void refresh_velocities(Atom_group& group, const Atom_settings& settings, const Temperature_unit& T, double angle)
{
    // In floating point cos 90° is about 6e-17, not 0, and would leave a trace of the old
    // velocities.
    if (angle == 90) {
        set_random_velocities(group, settings, T);
        return;
    }
    // The squares of cosine and sine add up to 1, which keeps the variance: at 60° a quarter comes
    // from the old velocities and three quarters from the draw.
    const double theta = angle * 0.017453292519943295;
    mix_in_random_velocities(group, settings, T, std::cos(theta), std::sin(theta));
}

void refresh_velocities(Model& model, const Temperature_unit& T, double angle)
{
    refresh_velocities(model, model.kit().atom_settings, T, angle);
}

} // namespace CX
