/*
 * Velocity kicks that hold a kinetic energy fixed while a force acts. Each kick runs over the free
 * atoms with the kick force of a level, forms a and b from forces, velocities and masses, turns
 * them into s and ṡ, and rewrites the velocities. The forms differ in how many atoms or axes share
 * one a and b. Where a whole group shares them, one pass sums and a second moves, since the sums
 * must come from velocities not yet kicked.
 */
#include "simulation/isokinetic.h"

#include "core/dbc.h"
#include "model/atom.h"
#include "model/atom_group.h"
#include "model/atom_kit.h"
#include "simulation/level_forces.h"

#include <cmath>

namespace CX
{

void isokinetic_factors(double dt, double b, double a, double& s, double& s_dot)
{
    const double root_b = std::sqrt(b);
    const double x = root_b * dt;
    // The closed form divides by b and √b, so b = 0 must go to the series. Small x goes there too:
    // at x = 1e-5, cosh x − 1 is about 5e-11 and has lost most of its digits to rounding.
    if (x > 1e-5) {
        s = (a / b) * (std::cosh(x) - 1) + std::sinh(x) / root_b;
        s_dot = std::cosh(x) + (a / root_b) * std::sinh(x);
    } else {
        const double dt2 = dt * dt;
        // Expanding cosh and sinh cancels every division by b. The line for ṡ is the exact
        // derivative of this one, so the two must change together.
        s = dt + (a / 2) * dt2 + (b / 6) * dt2 * dt + (a * b / 24) * dt2 * dt2;
        s_dot = 1 + a * dt + (b / 2) * dt2 + (a * b / 6) * dt2 * dt;
    }
}

namespace
{
void check_hint(Force_level h)
{
    // Level 6 is refused here although level_table has a kick for it.
    if (!((h >= 0 && h <= 5) || h == all_levels))
        CX_FLAW("Unknown hint");
}

// Calls f(atom, F) for every free atom with its kick force of level h.
template <class F>
void for_each_free_atom(Atom_group& atoms, const Level_forces& levels, Force_level h, F f)
{
    // The thread count stays at its default of 1, which lets callers add to plain captured sums in
    // f. Frozen atoms are skipped before f, so they enter neither the sums nor the count of free
    // atoms.
    levels.for_each_kick_force(h, atoms.atom_count(), [&](int i, double x, double y, double z) {
        Atom& atom = atoms.atom(i);
        if (!atom.kit().is_frozen())
            f(atom, Vector_3D_impl(x, y, z));
    });
}

double dot(const Vector_3D& a, const Vector_3D& b) { return a.x() * b.x() + a.y() * b.y() + a.z() * b.z(); }

// v := (v + s·F/m) / ṡ.
void propagate(Atom& atom, double mass, const Vector_3D& force, double s, double s_dot)
{
    const Vector_3D_impl& v = atom.kit().velocity();
    const double f = s / mass;
    atom.kit().set_velocity((v.x() + f * force.x()) / s_dot, (v.y() + f * force.y()) / s_dot,
                            (v.z() + f * force.z()) / s_dot);
}
} // namespace

void isokinetic_kick(Atom_group& atoms, const Atom_settings& settings, const Level_forces& levels, Force_level h,
                     double dt, double kT)
{
    check_hint(h);
    double sum_b = 0, sum_a = 0;
    int free_atoms = 0;
    for_each_free_atom(atoms, levels, h, [&](Atom& atom, const Vector_3D& force) {
        sum_b += force.squared_length() / atom.mass(settings);
        sum_a += dot(force, atom.kit().velocity());
        ++free_atoms;
    });
    // Three degrees go to the fixed centre of mass: four free atoms at kT = 0.6 give L = 9 · 0.6 =
    // 5.4. One free atom gives 0 and none gives −3·kT, so both keep s = dt and ṡ = 1, the plain v
    // + dt·F/m.
    const double L = (3.0 * free_atoms - 3) * kT;
    double s = dt, s_dot = 1;
    if (L > 0)
        isokinetic_factors(dt, sum_b / L, sum_a / L, s, s_dot);
    for_each_free_atom(atoms, levels, h, [&](Atom& atom, const Vector_3D& force) {
        propagate(atom, atom.mass(settings), force, s, s_dot);
    });
}

void isokinetic_kick_per_atom(Atom_group& atoms, const Atom_settings& settings, const Level_forces& levels,
                              Force_level h, double dt, double kT)
{
    check_hint(h);
    // N counts the whole group, frozen atoms included: five atoms at kT = 0.6 hold m·|v|² at 1.8 ·
    // 0.8 = 1.44 each.
    const double q = 1 / (3 * kT * (1 - 1.0 / atoms.atom_count()));
    for_each_free_atom(atoms, levels, h, [&](Atom& atom, const Vector_3D& force) {
        double s, s_dot;
        isokinetic_factors(dt, q * force.squared_length() / atom.mass(settings), q * dot(force, atom.kit().velocity()),
                           s, s_dot);
        propagate(atom, atom.mass(settings), force, s, s_dot);
    });
}

void isokinetic_kick_per_degree(Atom_group& atoms, const Atom_settings& settings, const Level_forces& levels,
                                Force_level h, double dt, double kT, bool with_chain_velocities)
{
    check_hint(h);
    for_each_free_atom(atoms, levels, h, [&](Atom& atom, const Vector_3D& force) {
        const Vector_3D_impl& v = atom.kit().velocity();
        const double m = atom.mass(settings);
        const double F[3] = {force.x(), force.y(), force.z()};
        // Each axis is solved alone from its own force and velocity; the three ṡ are kept because
        // the chain velocity needs them after the loop.
        double w[3] = {v.x(), v.y(), v.z()}, s_dots[3];
        for (int c = 0; c < 3; ++c) {
            double s;
            isokinetic_factors(dt, F[c] * F[c] / (m * kT), F[c] * w[c] / kT, s, s_dots[c]);
            w[c] = (s * F[c] / m + w[c]) / s_dots[c];
        }
        atom.kit().set_velocity(w[0], w[1], w[2]);
        if (with_chain_velocities) {
            Vector_3D_impl& chain = atom.kit().thermostat_chain(0)[0];
            chain = Vector_3D_impl(chain.x() / s_dots[0], chain.y() / s_dots[1], chain.z() / s_dots[2]);
        }
    });
}

void Gaussian_isokinetic_kick(Atom_group& atoms, const Atom_settings& settings, const Level_forces& levels, double dt)
{
    double power = 0, twice_K = 0;
    for_each_free_atom(atoms, levels, all_levels, [&](Atom& atom, const Vector_3D& force) {
        power += dot(force, atom.kit().velocity());
        twice_K += atom.mass(settings) * atom.kit().velocity().squared_length();
    });
    // With this α the first-order change of Σ m·|v|², 2·dt·(ΣF·v − α·Σ m·|v|²), cancels; an error
    // of order dt² remains. The 1e-10 keeps the division defined when every free atom is at rest.
    const double alpha = power / (1e-10 + twice_K);
    for_each_free_atom(atoms, levels, all_levels, [&](Atom& atom, const Vector_3D& force) {
        const Vector_3D_impl& v = atom.kit().velocity();
        const double f = dt / atom.mass(settings);
        atom.kit().set_velocity(v.x() + f * force.x() - dt * alpha * v.x(), v.y() + f * force.y() - dt * alpha * v.y(),
                                v.z() + f * force.z() - dt * alpha * v.z());
    });
}

} // namespace CX
