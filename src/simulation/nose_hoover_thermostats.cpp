/*
 * Controls the temperature by scaling velocities, through a friction variable, by direct rescaling
 * or through chains of thermostat variables. In the friction scheme first_half updates the
 * friction and then scales, while second_half scales and then updates, so the two mirror each
 * other around the MD step. The friction persists between calls, in the model's kit or the
 * thermostat, and per atom in the atom's kit. The chain variant keeps its state in the atom kits
 * as well, and setup must draw its velocities before the first step.
 */
#include "simulation/nose_hoover_thermostats.h"

#include "core/tolerances.h"
#include "model/atom.h"
#include "model/atom_group.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/model_kit.h"

#include <cmath>

namespace CX
{

namespace
{
void components(const Vector_3D& v, double c[3])
{
    c[0] = v.x();
    c[1] = v.y();
    c[2] = v.z();
}
} // namespace

Nose_Hoover_thermostat::Nose_Hoover_thermostat(Model* model, Atom_group* group, MD* run)
    : Thermostat(model, group, run), tau_(internal_time(0.03))
{
}

// Returns a reference so that the half steps update the stored value in place. Thermostats of the
// same model therefore share one friction.
double& Nose_Hoover_thermostat::friction_variable()
{
    return model() ? model()->kit().nose_hoover_variable : own_friction_;
}

double Nose_Hoover_thermostat::friction() const
{
    return model() ? model()->kit().nose_hoover_variable : own_friction_;
}

// The friction's rate of change per relative temperature deviation is (dt/(n·τ))² per squared
// internal time unit, not 1/τ²: the thermostat responds within τ/dt internal time units
// (48.9 fs each), about 1.5 ps for the default τ at a 1 fs step. Stored response constants were
// chosen for this rule, and the ensemble is canonical for any of them.
double Nose_Hoover_thermostat::correction(double T) const
{
    // At a 1 fs step, τ = 0.03 ps and one sub-step, c is (1/30)² = 0.00111. A temperature of 330
    // against a target of 300 then adds 0.0102 · 0.00111 · 0.1, about 1.1e-6, to the friction. The
    // tolerance in the next line keeps a target of 0 from dividing by zero.
    const double c = std::pow(dt() / (substeps_ * tau_), 2);
    return half_substep() * c * (T / (T0() + sqrt_tolerance_double) - 1);
}

bool Nose_Hoover_thermostat::thermostatted(const Atom& atom) const
{
    return takes_part(atom) && !atom.kit().is_frozen();
}

void Nose_Hoover_thermostat::first_half()
{
    const double h = half_substep();
    double& xi = friction_variable();
    for (int k = 0; k < substeps_; ++k) {
        // The group temperature is read once per sub-step, before any atom is scaled, so the order
        // of the atoms does not matter.
        xi += correction(temperature(group()));
        const int n = group().atom_count();
        for (int i = 0; i < n; ++i) {
            Atom& atom = group().atom(i);
            if (!thermostatted(atom))
                continue;
            // A positive friction slows the atom and a negative one speeds it up. Per atom, the
            // atom's own variable replaces the group's friction, which is still updated.
            double s = 1 - xi * h;
            if (per_atom()) {
                const double xi_i =
                    atom.kit().thermostat_variable() + correction(atom_temperature(atom, atom_settings()));
                atom.kit().set_thermostat_variable(xi_i);
                s = 1 - xi_i * h;
            }
            atom.kit().scale_velocity(s);
        }
    }
}

void Nose_Hoover_thermostat::second_half()
{
    const double h = half_substep();
    double& xi = friction_variable();
    for (int k = 0; k < substeps_; ++k) {
        const int n = group().atom_count();
        for (int i = 0; i < n; ++i) {
            Atom& atom = group().atom(i);
            if (!thermostatted(atom))
                continue;
            Atom_kit& kit = atom.kit();
            // Scales with the friction as first_half left it; the new temperature may enter the
            // friction only afterwards, or the two halves would no longer mirror each other.
            kit.scale_velocity(1 - (per_atom() ? kit.thermostat_variable() : xi) * h);
            if (per_atom())
                kit.set_thermostat_variable(kit.thermostat_variable() +
                                            correction(atom_temperature(atom, atom_settings())));
        }
        xi += correction(temperature(group()));
    }
}

void Isokinetic_termostat::setup()
{
    constexpr double epsilon10 = tolerance_double;
    const int n = group().atom_count();
    if (per_atom()) {
        for (int i = 0; i < n; ++i) {
            Atom& atom = group().atom(i);
            const double g = atom.mass(atom_settings()) * atom.kit().velocity().squared_length();
            // An atom has 3 − 3/n degrees of freedom once the centre of mass is fixed. The extra
            // 0.000001 keeps the divisor above zero for a group of one atom.
            atom.kit().scale_velocity(std::sqrt(T0() / (g / ((3.000001 - 3.0 / n) * gas_constant()) + epsilon10)));
        }
        return;
    }
    // A group at 150 with a target of 600 gets s = 2, since temperature grows with the square of
    // the velocity. The tolerance covers a group at rest.
    const double s = std::sqrt(T0() / (temperature(group()) + epsilon10));
    for (int i = 0; i < n; ++i)
        group().atom(i).kit().scale_velocity(s);
}

void Isokinetic_termostat::step()
{
    if (!per_atom())
        return;
    constexpr double epsilon10 = tolerance_double;
    const int n = group().atom_count();
    // Each atom is held at ½·m·|v|² = (3/2)·R·T0·(1 − 1/N), the share of one atom at T0 once
    // the centre of mass is fixed, so that the group's temperature is T0.
    const double target = 3 * gas_constant() * T0() * (1 - 1.0 / n);
    for (int i = 0; i < n; ++i) {
        Atom& atom = group().atom(i);
        if (!takes_part(atom))
            continue;
        double g = atom.mass(atom_settings()) * atom.kit().velocity().squared_length();
        // An atom at rest would otherwise divide by zero in the next line.
        if (g <= 0)
            g = epsilon10;
        const double f = std::sqrt(target / g);
        // Atoms already within 0.00001 of the right speed are left untouched.
        if (std::fabs(f - 1) > 0.00001)
            atom.kit().scale_velocity(f);
    }
}

Nose_Hoover_chain_thermostat::Nose_Hoover_chain_thermostat(Model* model, Atom_group* group, MD* run)
    : Nose_Hoover_thermostat(model, group, run)
{
    generator_.seed();
    // Replaces the 0.03 ps set by the base constructor.
    set_response_constant(0.001);
    substeps_ = 10;
}

void Nose_Hoover_chain_thermostat::setup()
{
    // This is the thermal spread √(kT/Q) of a chain link of mass Q = (τ/dt)², so the chain starts
    // in equilibrium at T0. With τ equal to the time step it is √(R·T0).
    const double sigma = std::sqrt(gas_constant() * T0()) * dt() / tau_;
    for (int i = 0; i < group().atom_count(); ++i) {
        auto& velocities = group().atom(i).kit().thermostat_chain(0);
        for (Vector_3D_impl& v : velocities) {
            const double x = generator_.gaussian(0, 1);
            const double y = generator_.gaussian(0, 1);
            const double z = generator_.gaussian(0, 1);
            v = Vector_3D_impl(sigma * x, sigma * y, sigma * z);
        }
    }
}

// The part is ignored because both halves do the same work. The members set here are what
// propagate reads, so they must be refreshed before it runs; c_ must not be 0, since propagate
// divides by it.
void Nose_Hoover_chain_thermostat::chain_half(int)
{
    R_ = gas_constant();
    delta_ = dt();
    c_ = std::pow(delta_ / tau_, 2);
    for (int i = 0; i < group().atom_count(); ++i) {
        Atom& atom = group().atom(i);
        if (takes_part(atom))
            propagate(atom);
    }
}

// Treats x, y and z as three independent chains. The forces are computed afresh from the
// velocities on entry, so only the chain velocities carry over from the last call.
void Nose_Hoover_chain_thermostat::propagate(Atom& atom)
{
    const double kT = R_ * T0();
    const double m = atom.mass(atom_settings());
    const double d = delta_;
    auto& chain_velocities = atom.kit().thermostat_chain(0);
    auto& chain_forces = atom.kit().thermostat_chain(1);
    double xi[3][3], G[3][3];
    for (int k = 0; k < 3; ++k)
        components(chain_velocities[k], xi[k]);
    double v[3];
    components(atom.kit().velocity(), v);
    // A link of mass Q = 1/c feels the force (Q·v_ξ² − kT)/Q of the link below it.
    for (int c = 0; c < 3; ++c) {
        // The three chain velocities and forces of this direction.
        double x1 = xi[0][c], x2 = xi[1][c], x3 = xi[2][c];
        double g1 = (m * v[c] * v[c] - kT) * c_;
        double g2 = (x1 * x1 / c_ - kT) * c_;
        double g3 = (x2 * x2 / c_ - kT) * c_;
        for (int k = 0; k < substeps_; ++k) {
            // Each sub-step runs from the outermost link inwards to the atom's velocity and then
            // back out in reverse order, which keeps it symmetric in time.
            x3 += g3 * d / 4;
            double s = std::exp(-x3 * d / 8);
            // Half the decay, the kick, then the other half: (x2·s + g2·d/4)·s, written out.
            x2 = x2 * s * s + g2 * (d / 4) * s;
            s = std::exp(-x2 * d / 8);
            x1 = x1 * s * s + g1 * (d / 4) * s;
            // The exponential is positive for any x1, so the friction can never reverse the
            // velocity.
            v[c] *= std::exp(-x1 * d / 2);
            // Each force is renewed as soon as the velocity below it has changed, because the way
            // back out needs the new value.
            g1 = (m * v[c] * v[c] - kT) * c_;
            s = std::exp(-x2 * d / 8);
            x1 = x1 * s * s + g1 * (d / 4) * s;
            g2 = (x1 * x1 / c_ - kT) * c_;
            s = std::exp(-x3 * d / 8);
            x2 = x2 * s * s + g2 * (d / 4) * s;
            g3 = (x2 * x2 / c_ - kT) * c_;
            x3 += g3 * d / 4;
        }
        xi[0][c] = x1;
        xi[1][c] = x2;
        xi[2][c] = x3;
        G[0][c] = g1;
        G[1][c] = g2;
        G[2][c] = g3;
    }
    for (int k = 0; k < 3; ++k) {
        chain_velocities[k] = Vector_3D_impl(xi[k][0], xi[k][1], xi[k][2]);
        chain_forces[k] = Vector_3D_impl(G[k][0], G[k][1], G[k][2]);
    }
    atom.kit().set_velocity(v[0], v[1], v[2]);
}

} // namespace CX
