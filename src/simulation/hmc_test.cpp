// Hybrid Monte Carlo on a harmonic system of three particles: the potential energy follows the
// exact canonical distribution with one and with several chances and with partial refresh,
// ⟨exp(−βΔH)⟩ = 1, one chance is plain Metropolis, fixed seeds repeat; the adaptive-temperature
// scheme samples its two-temperature mixture, and plain HMC when both temperatures agree.
#include "simulation/hmc.h"

#include "core/system_of_units.h"
#include "core/unit.h"
#include "forcefield/force_field.h"
#include "forcefield/test_support/molecule_builder.h"
#include "simulation/md.h"
#include "simulation/md_simulator.h"
#include "simulation/test_support/md_fixtures.h"
#include "simulation/thermostat.h"
#include "testing/expected_flaw.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

namespace CX
{

namespace
{
Temperature_unit kelvin(double T)
{
    Temperature_unit unit;
    AKMA_units().set_temperature(unit, T);
    return unit;
}

// Point masses whose velocities are drawn from the Maxwell-Boltzmann distribution by their own
// generator; the centre of mass stays at rest.
class Thermal_particles : public Particle_system
{
public:
    Thermal_particles() : Particle_system(0, 1) {}

    void refresh_velocities(const Temperature_unit& T, double angle) override
    {
        const double RT = gas_constant() * AKMA_units().temperature(T);
        const double theta = angle * std::numbers::pi / 180;
        const double keep = angle == 90 ? 0.0 : std::cos(theta), mix = angle == 90 ? 1.0 : std::sin(theta);
        double momentum[3] = {0, 0, 0}, total = 0;
        for (int i = 0; i < size(); ++i) {
            const double sigma = std::sqrt(RT / mass[i]);
            for (int c = 0; c < 3; ++c) {
                double& v_c = v[3 * i + c];
                v_c = keep * v_c + mix * normals.gaussian(0, sigma);
                momentum[c] += mass[i] * v_c;
            }
            total += mass[i];
        }
        for (int i = 0; i < size(); ++i)
            for (int c = 0; c < 3; ++c)
                v[3 * i + c] -= momentum[c] / total;
    }

    Mersenne_twister normals{2718};
};

// Three particles, each pair joined by a spring of rest length 0: U is a quadratic form of
// rank 6, so U/kT follows the gamma distribution of shape 3.
void make_harmonic(Thermal_particles& system)
{
    system.add_particle(10, 0, 0, 0);
    system.add_particle(20, 1, 0, 0);
    system.add_particle(30, 0, 1, 0.5);
    system.add_spring(0, 1, 0.5, 0);
    system.add_spring(1, 2, 1.0, 0);
    system.add_spring(0, 2, 2.0, 0);
}

bool has_text(const Text& text, const char* part) { return std::strstr(text.c_str(), part) != nullptr; }

// P(U/kT < x) for the gamma distribution of shape 3.
double gamma_3_cdf(double x) { return 1 - std::exp(-x) * (1 + x + x * x / 2); }

class Fixed_temperature : public Thermostat
{
public:
    explicit Fixed_temperature(double T) : Thermostat(nullptr, nullptr, nullptr)
    {
        set_desired_temperature(kelvin(T));
        set_enabled(false);
    }
    const char* name() const override { return "Fixed"; }
    double response_constant() const override { return 0; }
    void set_response_constant(double) override {}
    void step() override {}
};

// Runs a function after every step of a run.
struct Step_probe : Command {
    explicit Step_probe(std::function<void()> f) : f(std::move(f)) {}
    void execute() override { f(); }
    std::function<void()> f;
};

// Records the reduced energy change x = β·ΔH and the probability of every one-level trial.
class Recording_HMC : public HMC
{
public:
    std::vector<double> x, P;

protected:
    bool accept(int k) override
    {
        x.push_back((H_ - H0_) / (gas_constant() * owner()->thermostat->desired_temperature_value()));
        P.push_back(P_);
        return HMC::accept(k);
    }
};

// Mean and its standard error from the means of 100 consecutive blocks.
struct Estimate {
    double mean = 0, error = 0;
};
Estimate block_estimate(const std::vector<double>& samples)
{
    const int blocks = 100, per_block = static_cast<int>(samples.size()) / blocks;
    double sum = 0, sum2 = 0;
    for (int b = 0; b < blocks; ++b) {
        double block = 0;
        for (int i = 0; i < per_block; ++i)
            block += samples[b * per_block + i];
        block /= per_block;
        sum += block;
        sum2 += block * block;
    }
    const double mean = sum / blocks;
    return {mean, std::sqrt((sum2 / blocks - mean * mean) / (blocks - 1))};
}

// Reduced potential energies U/kT after every step of an HMC run at T.
std::vector<double> sample(MD_method& method, double T, double dt, int steps, Thermal_particles& system)
{
    Fixed_temperature thermostat(T);
    MD run(&system, &method);
    run.thermostat = &thermostat;
    run.set_time_step(dt);
    run.steps = steps;
    std::vector<double> u;
    run.step_commands.add(new Step_probe([&] { u.push_back(system.U() / (gas_constant() * T)); }));
    Standard_output_capture status_lines;
    run.run();
    return u;
}

// The sampled reduced energies follow the gamma distribution of shape 3: its mean and its
// distribution function at four points, each within four standard errors.
void check_canonical(Test& test, const Text& what, const std::vector<double>& u, double expected_mean = 3)
{
    const Estimate mean = block_estimate(u);
    test.check(what + ": <U>/kT " + Text(mean.mean) + " ± " + Text(mean.error),
               std::fabs(mean.mean - expected_mean) < 4 * mean.error && mean.error < 0.08, "", __FILE__, __LINE__);
    if (expected_mean != 3)
        return;
    for (double x : {1.0, 2.0, 3.0, 5.0}) {
        std::vector<double> below;
        for (double value : u)
            below.push_back(value < x ? 1.0 : 0.0);
        const Estimate fraction = block_estimate(below);
        test.check(what + ": P(U/kT < " + Text(x) + ") " + Text(fraction.mean) + " ± " + Text(fraction.error) +
                       ", exact " + Text(gamma_3_cdf(x)),
                   std::fabs(fraction.mean - gamma_3_cdf(x)) < 4 * fraction.error + 1e-3, "", __FILE__, __LINE__);
    }
}
} // namespace

class HMC_test : public Test
{
public:
    HMC_test() : Test("correctness") {}

    void run() override
    {
        canonical_energies();
        end_sub_test();
        metropolis_and_repetition();
        end_sub_test();
        adaptive_temperature();
        end_sub_test();
        nested_levels();
        end_sub_test();
    }

private:
    // One chance, four chances and partial refresh with reversal all sample the canonical
    // ensemble at 300 K.
    void canonical_energies()
    {
        struct Case {
            const char* name;
            int K;
            bool flip;
        };
        for (const Case& c :
             {Case{"one chance", 1, false}, Case{"four chances", 4, false}, Case{"partial refresh", 1, true}}) {
            Thermal_particles system;
            make_harmonic(system);
            HMC hmc;
            hmc.K = c.K;
            hmc.md_steps_per_trial = 3;
            hmc.to_flip_angle = c.flip;
            hmc.flip_angle = 60;
            const std::vector<double> u = sample(hmc, 300, 3.0, 10000, system);
            check_canonical(*this, c.name, u);
            const double rate = 100.0 * hmc.accepted(1) / (hmc.accepted(1) + hmc.rejected(1));
            // Extra chances raise the acceptance.
            CX_CHECK_MSG(Text(c.name) + ": " + Text(rate) + " % accepted", rate > 30 && (c.K > 1 || rate < 98));
            if (c.K > 1)
                CX_CHECK(hmc.k_max() <= c.K && hmc.k_total() > hmc.accept_calls());
        }
    }

    void metropolis_and_repetition()
    {
        // With one chance P = min(1, e^−βΔH), and ⟨e^−βΔH⟩ = 1 at equilibrium.
        Thermal_particles system;
        make_harmonic(system);
        Recording_HMC hmc;
        hmc.K = 1;
        hmc.md_steps_per_trial = 3;
        sample(hmc, 300, 3.0, 10000, system);
        double worst = 0;
        std::vector<double> boltzmann;
        for (std::size_t i = 0; i < hmc.x.size(); ++i) {
            worst = std::max(worst, std::fabs(hmc.P[i] - std::min(1.0, std::exp(-hmc.x[i]))));
            boltzmann.push_back(std::exp(-hmc.x[i]));
        }
        CX_CHECK_MSG("P against min(1, exp(-x)): " + Text(worst), worst < 1e-12);
        const Estimate e = block_estimate(boltzmann);
        CX_CHECK_MSG("<exp(-beta dH)> = " + Text(e.mean) + " ± " + Text(e.error),
                     std::fabs(e.mean - 1) < 4 * e.error && e.error < 0.02);

        // Two fresh integrators on equal systems make the same decisions.
        Thermal_particles a, b;
        make_harmonic(a);
        make_harmonic(b);
        HMC first, second;
        first.md_steps_per_trial = second.md_steps_per_trial = 3;
        const std::vector<double> ua = sample(first, 300, 3.0, 200, a);
        const std::vector<double> ub = sample(second, 300, 3.0, 200, b);
        CX_CHECK(ua == ub && first.accepted(1) == second.accepted(1));

        // A trial far up in energy (a time step that blows the springs apart) is rejected.
        Thermal_particles hot;
        make_harmonic(hot);
        const std::vector<double> start = hot.r;
        HMC wild;
        wild.K = 1;
        wild.md_steps_per_trial = 3;
        Standard_output_capture errors;
        sample(wild, 300, 60.0, 5, hot);
        CX_CHECK(wild.rejected(1) == 5 && wild.P() == 0 && hot.r == start);
    }

    // With equal temperatures the adaptive scheme is plain HMC; with an upper temperature and a
    // fixed reference energy c it samples the mixture of the two canonical distributions, whose
    // weights are e^(c/kT)·T³ for this system, each of mean 3kT.
    void adaptive_temperature()
    {
        struct Case {
            const char* name;
            double T1;
        };
        for (const Case& c : {Case{"ATHMC at one temperature", 300}, Case{"ATHMC at 300 and 450 K", 450}}) {
            Thermal_particles system;
            make_harmonic(system);
            ATHMC athmc;
            athmc.md_steps_per_trial = 3;
            athmc.upper_temperature = c.T1;
            athmc.c_auto = false;
            athmc.c = 0.01;
            const std::vector<double> u = sample(athmc, 300, 3.0, 10000, system);
            double weights = 0, mean = 0;
            for (double T : {300.0, c.T1}) {
                const double weight = std::exp(0.01 / (gas_constant() * T)) * T * T * T;
                weights += weight;
                mean += weight * 3 * T / 300;
            }
            check_canonical(*this, c.name, u, mean / weights);
            CX_CHECK(athmc.c == 0.01);
        }
    }

    // The nested schemes test each level the number of times its counts say, change the
    // cut-off of the run's own model only while the run lasts, and need a model to change.
    void nested_levels()
    {
        Simulation_test_models models;
        struct Case {
            const char* levels;
            int tests[4]; // per step, at levels 1 to 4
        };
        for (const Case& c : {Case{HMC::two_levels, {2, 1, 0, 0}}, Case{HMC::four_levels, {24, 12, 3, 1}}}) {
            Model_impl model;
            model.kit().set_force_field("AMBER94");
            for (int m = 0; m < 2; ++m)
                add_molecule(model, {{"C", "CT", 9.0 * m, 0, 0, 0}, {"C", "CT", 9.0 * m + 1.6, 0.1, 0, 0}}, {{0, 1}});
            model.kit().force_field().Rm = 17;
            MD_simulator_impl& S = model.kit().md_simulator();
            S.set_method("HMC");
            HMC& hmc = dynamic_cast<HMC&>(S.method());
            hmc.levels = c.levels;
            hmc.md_steps_per_trial = 3;
            hmc.mc_steps_per_trial = 2;
            hmc.mc_steps_per_trial_2 = 4;
            hmc.mc_steps_per_trial_3 = 3;
            S.set_thermostat_enabled(false);
            S.tune();
            S.md().steps = 4;
            double during = 0;
            S.md().step_commands.add(new Step_probe([&] { during = model.kit().force_field().Rm; }));
            {
                Standard_output_capture status_lines;
                S.md().run();
            }
            CX_CHECK(during == hmc.full_Rm && model.kit().force_field().Rm == 17);
            for (int L = 1; L <= 4; ++L)
                CX_CHECK_MSG(Text(c.levels) + " level " + Text(L),
                             hmc.accepted(L) + hmc.rejected(L) == 4 * c.tests[L - 1]);
        }
        Thermal_particles system;
        make_harmonic(system);
        HMC hmc;
        hmc.levels = HMC::two_levels;
        CX_CHECK(has_text(flaw_message([&] { sample(hmc, 300, 3.0, 1, system); }), "this run has none"));
    }
};

namespace
{
HMC_test hmc_test;
} // namespace

} // namespace CX
