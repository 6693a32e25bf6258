// The thermostats against statistical mechanics on Lennard-Jones argon: the canonical ones give
// the target mean temperature within its statistical error and the canonical kinetic-energy
// fluctuation Var(K)/⟨K⟩² = 2/f, f = 3·N − 3 (3·N − 6 for Lowe's collisions, which keep a
// cluster's angular momentum at 0); the others hold the mean temperature at the target. Most
// run on a cluster of 14 atoms in vacuum; the Nose-Hoover thermostats, whose deterministic
// frictions sample the canonical fluctuation only where the dynamics mixes well, also on a
// liquid of 32 atoms in a periodic box, with one friction, a friction per atom or a chain per
// atom. The system is
// integrated by velocity Verlet; the thermostat acts on atoms that mirror its positions and
// velocities.
#include "core/mersenne_twister.h"
#include "model/atom_group.h"
#include "model/atom_impl.h"
#include "model/atom_kit.h"
#include "model/box.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "simulation/collision_thermostats.h"
#include "simulation/md.h"
#include "simulation/md_method.h"
#include "simulation/nose_hoover_thermostats.h"
#include "simulation/rescaling_thermostats.h"
#include "simulation/test_support/md_fixtures.h"
#include "testing/seeded_streams.h"
#include "testing/test.h"

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace CX
{

namespace
{
constexpr double argon_mass = 39.948;

// A Lennard-Jones argon sample (ε = 0.238 kcal/mol, σ = 3.4 Å) at the target temperature.
struct Argon_sample {
    int atom_count;
    double T;         // K
    double box_edge;  // Å; 0 in vacuum
    double time_step; // in MD::default_time_step
};

// The first 14 atoms of a 3 x 3 x 3 lattice at 40 K in vacuum.
const Argon_sample cluster{14, 40.0, 0, 4};
// Face-centred cubic 2 x 2 x 2 cells at ρσ³ = 0.8 and kT = ε (120 K): a dense liquid.
const Argon_sample liquid{32, 120.0, 3.4 * std::cbrt(32 / 0.8), 10};

// Lets a thermostat act on the atoms while the integrator moves the particle system: the
// velocities are copied to the atoms before the thermostat and back after it. After the first
// `skipped` steps it samples the thermostat's temperature every 10 steps.
class Mirrored_thermostat : public No_thermostat
{
public:
    Mirrored_thermostat(Particle_system& system, Atom_group& atoms, Thermostat& inner, int skipped)
        : system_(system), atoms_(atoms), inner_(inner), skipped_(skipped)
    {
    }
    void setup() override
    {
        to_atoms();
        inner_.setup();
        from_atoms();
    }
    void apply() override
    {
        to_atoms();
        inner_.apply();
        from_atoms();
        if (++steps_ > skipped_ && steps_ % 10 == 0)
            samples.push_back(inner_.temperature());
    }

    std::vector<double> samples;

private:
    void to_atoms()
    {
        for (int i = 0; i < atoms_.atom_count(); ++i) {
            atoms_.atom(i).set_position_raw(system_.r[3 * i], system_.r[3 * i + 1], system_.r[3 * i + 2]);
            atoms_.atom(i).kit().set_velocity(system_.v[3 * i], system_.v[3 * i + 1], system_.v[3 * i + 2]);
        }
    }
    void from_atoms()
    {
        for (int i = 0; i < atoms_.atom_count(); ++i) {
            const Vector_3D& v = atoms_.atom(i).kit().velocity();
            system_.v[3 * i] = v.x();
            system_.v[3 * i + 1] = v.y();
            system_.v[3 * i + 2] = v.z();
        }
    }

    Particle_system& system_;
    Atom_group& atoms_;
    Thermostat& inner_;
    int skipped_;
    int steps_ = 0;
};

// Mean, variance and the standard error of the mean by blocks of 20 samples.
struct Series_statistics {
    double mean = 0, variance = 0, error = 0;
};

Series_statistics statistics(const std::vector<double>& x)
{
    Series_statistics s;
    const int n = static_cast<int>(x.size());
    for (double v : x)
        s.mean += v / n;
    for (double v : x)
        s.variance += (v - s.mean) * (v - s.mean) / (n - 1);
    const int blocks = 20, size = n / blocks;
    double spread = 0;
    for (int b = 0; b < blocks; ++b) {
        double m = 0;
        for (int k = b * size; k < (b + 1) * size; ++k)
            m += x[k] / size;
        spread += (m - s.mean) * (m - s.mean) / (blocks - 1);
    }
    s.error = std::sqrt(spread / blocks);
    return s;
}

class Argon_system
{
public:
    // At rest, or with velocities at about the target without centre-of-mass motion.
    // The atoms that mirror the particles form a model, in the sample's periodic box if it has one.
    Argon_system(const Argon_sample& sample, bool at_rest) : system(0.238, 3.4), sample_(sample)
    {
        system.box_edge = sample.box_edge;
        for (int n = 0; n < sample.atom_count; ++n) {
            const std::array<double, 3> p = site(n);
            system.add_particle(argon_mass, p[0], p[1], p[2]);
            model.add_atom(new Atom_impl(Element("Ar")));
        }
        if (sample.box_edge > 0) {
            model.kit().boundary_conditions().set_type("Box");
            model.kit().boundary_conditions().box().set_lattice(sample.box_edge, sample.box_edge, sample.box_edge, 90, 90, 90);
        }
        if (!at_rest)
            draw_velocities();
    }

    // The temperatures every 10 steps of a run of the given length after an equilibration of
    // 2000 steps, the thermostat made for the run by make. One run: a thermostat's state (the
    // Nose-Hoover friction) starts afresh with every run.
    std::vector<double> temperatures(const std::function<Thermostat*(MD&)>& make, int steps)
    {
        constexpr int equilibration = 2000;
        Own<MD_method> method(make_md_method("Velocity_verlet"));
        MD md(&system, &method());
        md.set_time_step(sample_.time_step * MD::default_time_step);
        Own<Thermostat> inner(make(md));
        Mirrored_thermostat mirror(system, model, inner(), equilibration);
        md.thermostat = &mirror;
        md.steps = equilibration + steps;
        md.run();
        return mirror.samples;
    }

    Particle_system system;
    Model_impl model;

private:
    // A simple cubic lattice in vacuum, a face-centred one filling the box.
    std::array<double, 3> site(int n) const
    {
        if (sample_.box_edge == 0) {
            const double spacing = 3.9;
            return {spacing * (n % 3), spacing * (n / 3 % 3), spacing * (n / 9)};
        }
        static const double basis[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
        const int cell = n / 4, cells = 2;
        const double a = sample_.box_edge / cells;
        const double* b = basis[n % 4];
        return {a * (cell % cells + b[0]), a * (cell / cells % cells + b[1]), a * (cell / (cells * cells) + b[2])};
    }

    void draw_velocities()
    {
        Mersenne_twister generator(2024);
        const double sigma = std::sqrt(gas_constant() * sample_.T / argon_mass);
        double p[3] = {0, 0, 0};
        for (int i = 0; i < system.size(); ++i)
            for (int c = 0; c < 3; ++c) {
                system.v[3 * i + c] = generator.gaussian(0, sigma);
                p[c] += system.v[3 * i + c];
            }
        for (int i = 0; i < system.size(); ++i)
            for (int c = 0; c < 3; ++c)
                system.v[3 * i + c] -= p[c] / system.size();
    }

    const Argon_sample& sample_;
};

// The mean temperature and, for the canonical thermostats, the relative variance of the
// kinetic energy over a run of the sample with the thermostat that make gives.
class Thermostat_statistics_test : public Test
{
public:
    Thermostat_statistics_test(const Argon_sample& sample, bool canonical, int steps)
        : Test("correctness"), sample_(sample), canonical_(canonical), steps_(steps)
    {
    }

    // The thermostat of the sample's atoms, which form a model.
    virtual Thermostat* make(Model& atoms, MD& md) const = 0;
    // The mean temperature the thermostat holds.
    virtual double expected_temperature() const { return sample_.T; }
    // The degrees of freedom the thermostat exchanges energy with; a thermostat that keeps the
    // angular momentum starts from rest, where it is 0.
    virtual int degrees_of_freedom() const { return 3 * atom_count() - 3; }
    bool keeps_angular_momentum() const { return degrees_of_freedom() == 3 * atom_count() - 6; }

    void run() override
    {
        // The thermostats' noise, the same alone and in a run of the whole suite.
        const Seeded_streams streams(1871);
        const int f = degrees_of_freedom();
        Argon_system argon(sample_, keeps_angular_momentum());
        const auto T = argon.temperatures([&](MD& md) { return targeted(make(argon.model, md)); }, steps_);
        const Series_statistics s = statistics(T);
        const Text label = name() + ": <T> = " + Text(s.mean) + " +- " + Text(s.error) +
                           " K, Var(K)/<K>^2 = " + Text(s.variance / (s.mean * s.mean)) + " for 2/f = " + Text(2.0 / f);
        CX_CHECK_MSG(label, std::fabs(s.mean - expected_temperature()) < 3 * s.error + 0.002 * sample_.T);
        if (canonical_)
            CX_CHECK_MSG(label, std::fabs(s.variance / (s.mean * s.mean) / (2.0 / f) - 1) < 0.1);
        end_sub_test();
    }

protected:
    int atom_count() const { return sample_.atom_count; }
    double target() const { return sample_.T; }

private:
    Thermostat* targeted(Thermostat* t) const
    {
        Temperature_unit u;
        u.set(sample_.T, "K");
        t->set_desired_temperature(u);
        return t;
    }

    const Argon_sample& sample_;
    bool canonical_;
    int steps_;
};

} // namespace

#define CX_THERMOSTAT_STATISTICS_TEST(Name, sample, canonical, steps, body)                                            \
    class Name : public Thermostat_statistics_test                                                                     \
    {                                                                                                                  \
    public:                                                                                                            \
        Name() : Thermostat_statistics_test(sample, canonical, steps) {}                                               \
        Thermostat* make(Model& g, MD& md) const override body                                                    \
    };                                                                                                                 \
    static Name instance_of_##Name;

CX_THERMOSTAT_STATISTICS_TEST(Bussi_Donadio_Parrinello_statistics_test, cluster, true, 40000,
                              { return new Bussi_Donadio_Parrinello_termostat(nullptr, &g, &md); })
CX_THERMOSTAT_STATISTICS_TEST(Andersen_statistics_test, cluster, true, 40000, {
    Thermostat* t = new Andersen_thermostat(nullptr, &g, &md);
    t->set_response_constant(0.02 / md.time_step());
    return t;
})
// A single Nose-Hoover friction on so small a cluster does not sample the canonical
// fluctuation (the dynamics is not ergodic enough); it holds the mean temperature.
CX_THERMOSTAT_STATISTICS_TEST(Nose_Hoover_statistics_test, cluster, false, 40000, {
    Thermostat* t = new Nose_Hoover_thermostat(nullptr, &g, &md);
    t->set_response_constant(0.05);
    return t;
})
// The chain links' masses equal the atom's share when the response time is the time step. On the
// cluster a run of seconds does not pin the fluctuation down to 10 %; the mean temperature it
// holds.
CX_THERMOSTAT_STATISTICS_TEST(Nose_Hoover_chain_statistics_test, cluster, false, 10000, {
    auto* t = new Nose_Hoover_chain_thermostat(nullptr, &g, &md);
    t->seed(1992);
    t->set_response_constant(0.004);
    return t;
})
// In the liquid the dynamics mixes well enough for one friction, as for a friction per atom, to
// sample the canonical ensemble.
CX_THERMOSTAT_STATISTICS_TEST(Nose_Hoover_liquid_statistics_test, liquid, true, 30000, {
    Thermostat* t = new Nose_Hoover_thermostat(nullptr, &g, &md);
    t->set_response_constant(0.03);
    return t;
})
CX_THERMOSTAT_STATISTICS_TEST(Nose_Hoover_per_atom_liquid_statistics_test, liquid, true, 20000, {
    Thermostat* t = new Nose_Hoover_thermostat(nullptr, &g, &md);
    t->set_response_constant(0.03);
    t->set_per_atom(true);
    return t;
})
CX_THERMOSTAT_STATISTICS_TEST(Nose_Hoover_chain_liquid_statistics_test, liquid, true, 10000, {
    auto* t = new Nose_Hoover_chain_thermostat(nullptr, &g, &md);
    t->seed(1992);
    t->set_response_constant(0.01);
    return t;
})
CX_THERMOSTAT_STATISTICS_TEST(Berendsen_statistics_test, cluster, false, 10000,
                              { return new Berendsen_thermostat(nullptr, &g, &md); })
CX_THERMOSTAT_STATISTICS_TEST(Velocity_rescaling_statistics_test, cluster, false, 10000,
                              { return new Velocity_rescaling_termostat(nullptr, &g, &md); })
CX_THERMOSTAT_STATISTICS_TEST(Gaussian_isokinetic_statistics_test, cluster, false, 10000,
                              { return new Gaussian_isokinetic_termostat(nullptr, &g, &md); })

// Every atom held at its share of T0 leaves the centre of mass a random velocity: the
// temperature without it is T0·(1 − 1/N).
class Isokinetic_statistics_test : public Thermostat_statistics_test
{
public:
    Isokinetic_statistics_test() : Thermostat_statistics_test(cluster, false, 10000) {}
    Thermostat* make(Model& g, MD& md) const override
    {
        Thermostat* t = new Isokinetic_termostat(nullptr, &g, &md);
        t->set_per_atom(true);
        return t;
    }
    double expected_temperature() const override { return target() * (1 - 1.0 / atom_count()); }
};

static Isokinetic_statistics_test isokinetic_statistics_test;

// Measured over 3·N − 3 degrees of freedom, the temperature of the 3·N − 6 that exchange energy
// is T0·(3·N − 6)/(3·N − 3).
class Lowe_statistics_test : public Thermostat_statistics_test
{
public:
    Lowe_statistics_test() : Thermostat_statistics_test(cluster, true, 40000) {}
    Thermostat* make(Model& g, MD& md) const override
    {
        Thermostat* t = new Lowe_thermostat(nullptr, &g, &md);
        t->set_response_constant(0.05 / md.time_step());
        return t;
    }
    int degrees_of_freedom() const override { return 3 * atom_count() - 6; }
    double expected_temperature() const override
    {
        return target() * (3.0 * atom_count() - 6) / (3 * atom_count() - 3);
    }
};

static Lowe_statistics_test lowe_statistics_test;

// In the periodic liquid Lowe's collisions reach across the box's faces (minimum image, up to half
// the edge) and keep only the total momentum: canonical over 3·N − 3 degrees of freedom.
CX_THERMOSTAT_STATISTICS_TEST(Lowe_liquid_statistics_test, liquid, true, 40000, {
    Thermostat* t = new Lowe_thermostat(&g, &g, &md);
    t->set_response_constant(0.2 / md.time_step());
    return t;
})

} // namespace CX
