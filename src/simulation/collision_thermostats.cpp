/*
 * Applies random collisions to the velocities of a group, one atom or one pair at a time. Both
 * thermostats walk the group, let a uniform number decide whether an atom collides, and draw from
 * their own generator at the target temperature T0. Andersen's replaces an atom's whole velocity,
 * while Lowe's picks a partner and passes the pair to collide, which reads the range that step has
 * just set in reach_.
 */
#include "simulation/collision_thermostats.h"

#include "model/atom.h"
#include "model/atom_group.h"
#include "model/atom_kit.h"
#include "model/box.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "nonbonded/group_cache.h"

#include <cmath>

namespace CX
{

namespace
{
constexpr std::uint32_t collision_seed = 1966;

// A uniform number in [0, 1], both ends included.
double uniform(Mersenne_twister& g) { return g.next() * (1.0 / 4294967295.0); }

// Where the integrator has the atom: its record while the interaction set holds the positions
// (the atom's own coordinates are refreshed from it only now and then), else the atom.
Vector_3D_impl working_position(const Atom& atom)
{
    if (const Atom_record* r = record_of(atom))
        return Vector_3D_impl(r->x, r->y, r->z);
    return Vector_3D_impl(atom.x(), atom.y(), atom.z());
}
} // namespace

Andersen_thermostat::Andersen_thermostat(Model* model, Atom_group* group, MD* run)
    : Thermostat(model, group, run), generator_(collision_seed)
{
}

void Andersen_thermostat::step()
{
    const double kT = gas_constant() * T0();
    const int n = group().atom_count();
    for (int i = 0; i < n; ++i) {
        // The chance of a collision per step is dt · nu: 0.02 · 0.1 = 0.002, about one atom in
        // 500.
        if (dt() * nu_ <= uniform(generator_))
            continue;
        Atom& atom = group().atom(i);
        const double sigma = std::sqrt(kT / atom.mass(atom_settings()));
        const double x = sigma * generator_.gaussian(0, 1);
        const double y = sigma * generator_.gaussian(0, 1);
        const double z = sigma * generator_.gaussian(0, 1);
        atom.kit().set_velocity(x, y, z);
    }
}

Lowe_thermostat::Lowe_thermostat(Model* model, Atom_group* group, MD* run)
    : Thermostat(model, group, run), generator_(collision_seed)
{
}

void Lowe_thermostat::step()
{
    // Set anew each step, so a changed box is followed; an edge of 20 gives 20 · 20 / 4 = 100, a
    // range of 10.
    reach_ = Reach{};
    if (model() && model()->kit().boundary_conditions().is_box()) {
        const double edge = model()->kit().boundary_conditions().box().a_length();
        reach_ = Reach{edge, edge * edge / 4};
    }
    const double kT = gas_constant() * T0();
    const int n = group().atom_count();
    for (int i = 0; i < n; ++i) {
        if (uniform(generator_) >= gamma_ * dt())
            continue;
        Atom& a = group().atom(i);
        if (a.kit().is_frozen())
            continue;
        const int j = static_cast<int>(generator_.integer(static_cast<std::uint32_t>(n - 1)));
        // Drawing the atom itself or a frozen partner uses up the attempt; no other partner is
        // tried.
        if (j == i || group().atom(j).kit().is_frozen())
            continue;
        collide(a, group().atom(j), kT);
    }
}

void Lowe_thermostat::collide(Atom& a, Atom& b, double kT)
{
    Vector_3D_impl d = working_position(a);
    d -= working_position(b);
    // With L = 20 a difference of 18 becomes 18 − 20 · 1 = −2.
    if (const double L = reach_.edge; L > 0)
        d = Vector_3D_impl(d.x() - L * nearest_integer(d.x() / L), d.y() - L * nearest_integer(d.y() / L),
                           d.z() - L * nearest_integer(d.z() / L));
    const double r2 = d.squared_length();
    // Atoms at one place have no direction between them, and the division below would be by 0.
    if (r2 > reach_.cutoff_squared || r2 == 0)
        return;
    d *= 1 / std::sqrt(r2);
    const double ma = a.mass(atom_settings()), mb = b.mass(atom_settings());
    const double mu = ma * mb / (ma + mb);
    const double xi = generator_.gaussian(0, 1) * std::sqrt(kT / mu);
    Vector_3D_impl w = a.kit().velocity();
    w -= b.kit().velocity();
    const double along = d.x() * w.x() + d.y() * w.y() + d.z() * w.z();
    Vector_3D_impl delta = d;
    // Replaces the component along d by xi; the rest of the relative velocity stays.
    delta *= xi - along;
    Vector_3D_impl va = a.kit().velocity(), vb = b.kit().velocity();
    // The shares add up to 1 and the momentum changes cancel: for masses 12 and 1, mu is 0.923, so
    // a takes 0.077 of delta and b takes −0.923.
    va.add_scaled(mu / ma, delta);
    vb.add_scaled(-mu / mb, delta);
    a.kit().set_velocity(va);
    b.kit().set_velocity(vb);
}

} // namespace CX
