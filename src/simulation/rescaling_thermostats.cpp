/*
 * Controls temperature or total energy by multiplying atom velocities by a factor worked out at
 * each step. Four of the thermostats compare a measured temperature with T0(), for the whole group
 * or atom by atom when per_atom() is set; the ERESPA one instead follows the drift of the total
 * energy from a value stored by setup(), which must therefore run before step(). The stochastic
 * one draws its new temperature through the deviate functions, which share one source, so changing
 * the number or order of draws changes a seeded trajectory.
 */
#include "simulation/rescaling_thermostats.h"

#include "core/park_miller.h"
#include "core/tolerances.h"
#include "model/atom.h"
#include "model/atom_group.h"
#include "model/atom_kit.h"
#include "simulation/md.h"

#include <algorithm>
#include <cmath>

namespace CX
{

namespace
{
// Added to temperatures in denominators, so that motionless atoms do not cause a division by zero.
constexpr double eps = sqrt_tolerance_double;

// A square root that stops at 0 where rounding or a huge deviation makes the radicand negative.
double clamped_sqrt(double x) { return std::sqrt(std::max(0.0, x)); }

} // namespace

double uniform_deviate() { return thermostat_deviates().uniform(); }

double gaussian_deviate() { return thermostat_deviates().gaussian(); }

double gamma_deviate(int n)
{
    // For small n, the sum of n unit exponentials, taken as one logarithm of a product; n = 0
    // gives 0.
    if (n < 6) {
        double x = 1;
        for (int j = 0; j < n; ++j)
            x *= uniform_deviate();
        return -std::log(x);
    }
    // Rejection from a Lorentzian centred on am: w2 / w1 is the tangent of a random angle, found
    // without trigonometry.
    const double am = n - 1, s = std::sqrt(2 * am + 1);
    double x, y, e;
    do {
        do {
            double w1, w2;
            do {
                w1 = uniform_deviate();
                w2 = 2 * uniform_deviate() - 1;
            } while (w1 * w1 + w2 * w2 > 1);
            y = w2 / w1;
            x = s * y + am;
        } while (x <= 0);
        e = (1 + y * y) * std::exp(am * std::log(x / am) - s * y);
    } while (uniform_deviate() > e);
    return x;
}

double sum_noises(int m)
{
    if (m <= 0)
        return 0;
    if (m == 1) {
        const double g = gaussian_deviate();
        return g * g;
    }
    // A sum of m squared Gaussians is twice a gamma deviate of order m/2; an odd m adds one
    // explicit square, so m = 5 takes g² + 2·gamma(2).
    if (m % 2 == 0)
        return 2 * gamma_deviate(m / 2);
    const double g = gaussian_deviate();
    return g * g + 2 * gamma_deviate((m - 1) / 2);
}

double resample_temperature(double K, double K0, int f, double k)
{
    // The share of the old K that is remembered. Below 0.04 it would be under e^-25, so 0 is used,
    // which also avoids dividing by k = 0.
    const double a = k >= 0.04 ? std::exp(-1 / k) : 0;
    const double r = gaussian_deviate();
    const double S = sum_noises(f - 1);
    return K + (1 - a) * (K0 * (S + r * r) / f - K) + 2 * r * clamped_sqrt(K * K0 / f * (1 - a) * a);
}

Berendsen_thermostat::Berendsen_thermostat(Model* model, Atom_group* group, MD* run)
    : Thermostat(model, group, run), tau_(internal_time(0.4))
{
}

void Berendsen_thermostat::step()
{
    // Uses the deviation stored at the end of the previous step: with dt/tau 0.0025 and delta_
    // 0.1, lambda is sqrt(0.99975).
    const double lambda = clamped_sqrt(1 - dt() / tau_ * delta_);
    if (per_atom())
        for_taking_part([this](Atom& atom) {
            atom.kit().scale_velocity(
                clamped_sqrt(1 - (atom_temperature(atom, atom_settings()) / (T0() + eps) - 1) * dt() / tau_));
        });
    else
        scale_velocities(lambda);
    delta_ = temperature(group()) / (T0() + eps) - 1;
}

void Velocity_rescaling_termostat::step()
{
    const double s = std::sqrt(T0() / (eps + temperature(group())));
    if (per_atom())
        // Each atom to its share of T0, (3/2)·R·T0.
        for_taking_part([this](Atom& atom) {
            atom.kit().scale_velocity(std::sqrt(T0() / (atom_temperature(atom, atom_settings()) + eps)));
        });
    else
        scale_velocities(s);
}

Gaussian_isokinetic_termostat::Gaussian_isokinetic_termostat(Model* model, Atom_group* group, MD* run)
    : Velocity_rescaling_termostat(model, group, run)
{
    set_per_atom(true);
}

void Bussi_Donadio_Parrinello_termostat::step()
{
    const int n = group().atom_count();
    // With 3n - 3 degrees of freedom, a single atom has none left to rescale as a group.
    if (n < 2 && !per_atom())
        return;
    const double T = temperature(group());
    const double s = std::sqrt(resample_temperature(T, T0(), 3 * n - 3, k_) / (eps + T));
    if (!per_atom()) {
        scale_velocities(s);
        return;
    }
    // Each atom draws its own deviates, in atom order.
    for (int i = 0; i < n; ++i) {
        Atom& atom = group().atom(i);
        if (!takes_part(atom))
            continue;
        const double Ti = atom_temperature(atom, atom_settings());
        atom.kit().scale_velocity(std::sqrt(resample_temperature(Ti, T0(), 3, k_) / (eps + Ti)));
    }
}

ERESPA_thermostat::ERESPA_thermostat(Model* model, Atom_group* group, MD* run)
    : Thermostat(model, group, run), tau_(internal_time(0.4))
{
}

void ERESPA_thermostat::setup()
{
    double K;
    H0_ = total_energy(K);
}

double ERESPA_thermostat::total_energy(double& K)
{
    K = 0;
    for (int i = 0; i < group().atom_count(); ++i) {
        const Atom& atom = group().atom(i);
        if (!atom.kit().is_frozen())
            K += 0.5 * atom.mass(atom_settings()) * atom.kit().velocity().squared_length();
    }
    return run() && run()->subject() ? run()->U() + K : K;
}

void ERESPA_thermostat::step()
{
    double K;
    const double H = total_energy(K);
    // Scaling K by s² removes a tenth of the drift: K = 100 and H - H0_ = 20 leave K = 98. Without
    // kinetic energy there is nothing to scale.
    const double s = K > 0 ? clamped_sqrt(1 - 0.1 * (H - H0_) / K) : 1;
    for (int i = 0; i < group().atom_count(); ++i) {
        Atom_kit& kit = group().atom(i).kit();
        if (kit.is_frozen())
            kit.set_velocity(0, 0, 0);
        kit.scale_velocity(s);
    }
}

} // namespace CX
