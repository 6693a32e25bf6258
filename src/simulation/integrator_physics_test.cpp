// Physics of every deterministic integrator on three diatomic molecules in vacuum (springs
// within, Lennard-Jones between them, every pair listed): the energy stays bounded over 10,000
// steps, its error falls with the scheme's order as the time step halves, and the symmetric
// schemes retrace their path when the velocities are reversed.
#include "core/own.h"
#include "simulation/md.h"
#include "simulation/md_method.h"
#include "simulation/mts.h"
#include "simulation/test_support/md_fixtures.h"
#include "testing/test.h"

#include <cmath>
#include <functional>

namespace CX
{

namespace
{
constexpr double femtosecond = MD::default_time_step;

Particle_system three_molecules()
{
    Particle_system system(0.2, 3.0);
    const double centres[3][2] = {{0, 0}, {4, 0}, {2, 3.46}};
    for (const auto& c : centres) {
        const int a = system.add_particle(12, c[0], c[1], -0.6);
        const int b = system.add_particle(14, c[0], c[1], 0.65);
        system.add_spring(a, b, 50, 1.2);
    }
    // Fixed velocities of a few tens of kelvin, without centre-of-mass motion.
    double momentum[3] = {0, 0, 0}, total_mass = 0;
    for (int i = 0; i < system.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            system.v[3 * i + c] = 0.08 * std::sin(1.7 * i + 2.3 * c + 0.4);
            momentum[c] += system.mass[i] * system.v[3 * i + c];
        }
    for (double m : system.mass)
        total_mass += m;
    for (int i = 0; i < system.size(); ++i)
        for (int c = 0; c < 3; ++c)
            system.v[3 * i + c] -= momentum[c] / total_mass;
    return system;
}

using Setting = std::function<void(MD_method&)>;

// Deviations of the total energy from its start value (kcal/mol) at the ends of `runs` runs
// of `steps` steps each; every run ends with the integrator's finish, which brings positions
// and velocities to the same time.
std::vector<double> energy_errors(const Text& method_name, double dt, int runs, int steps, const Setting& setting = {})
{
    Particle_system system = three_molecules();
    const double H0 = system.H();
    Own<MD_method> method(make_md_method(method_name));
    if (setting)
        setting(method());
    MD md(&system, &method());
    md.set_time_step(dt);
    md.steps = steps;
    std::vector<double> errors;
    for (int k = 0; k < runs; ++k) {
        md.run();
        errors.push_back(system.H() - H0);
    }
    return errors;
}

double largest_magnitude(const std::vector<double>& values, int count)
{
    double largest = 0;
    for (int k = 0; k < count; ++k)
        largest = std::max(largest, std::fabs(values[k]));
    return largest;
}

double largest_energy_error(const Text& method_name, double dt, int runs, int steps, const Setting& setting = {})
{
    const std::vector<double> errors = energy_errors(method_name, dt, runs, steps, setting);
    return largest_magnitude(errors, runs);
}

// The largest change of a coordinate or velocity component after n steps forward, a reversal
// of the velocities, n steps more and a second reversal.
double return_error(const Text& method_name, int n)
{
    Particle_system system = three_molecules();
    const std::vector<double> r0 = system.r, v0 = system.v;
    Own<MD_method> method(make_md_method(method_name));
    MD md(&system, &method());
    md.set_time_step(femtosecond);
    md.steps = n;
    md.run();
    system.reverse_velocities();
    md.run();
    system.reverse_velocities();
    double largest = 0;
    for (std::size_t k = 0; k < r0.size(); ++k)
        largest = std::max({largest, std::fabs(system.r[k] - r0[k]), std::fabs(system.v[k] - v0[k])});
    return largest;
}

bool is_symplectic(const MD_method_info& info) { return Text(info.class_name) != "Classic_Euler"; }
} // namespace

class Integrator_energy_test : public Test
{
public:
    Integrator_energy_test() : Test("correctness") {}

    void run() override
    {
        bounded_energy();
        error_falls_with_order();
        classic_euler_gains_energy();
    }

private:
    // 10,000 steps of 1 fs: the error of the last 9 ps stays within twice that of the first
    // picosecond, and within a bound that tightens with the order.
    void bounded_energy()
    {
        for (const MD_method_entry& entry : md_methods()) {
            if (entry.info.stochastic || !is_symplectic(entry.info))
                continue;
            const std::vector<double> errors = energy_errors(entry.info.class_name, femtosecond, 100, 100);
            const double first = largest_magnitude(errors, 10), all = largest_magnitude(errors, 100);
            const double bound = entry.info.order == 1 ? 0.05 : entry.info.order == 2 ? 1e-3 : 1e-7;
            CX_CHECK_MSG(Text(entry.info.class_name) + " energy error " + Text(all), all < bound);
            CX_CHECK_MSG(Text(entry.info.class_name) + " bounded: " + Text(all) + " after 10 ps, " + Text(first) +
                             " after 1 ps",
                         all <= 2 * first);
        }
        end_sub_test();
    }

    // Halving the time step divides the energy error by 2 to the order of the scheme.
    void error_falls_with_order()
    {
        auto check_order = [&](const Text& name, int order, const Setting& setting) {
            const double coarse = largest_energy_error(name, 2 * femtosecond, 10, 50, setting);
            const double fine = largest_energy_error(name, femtosecond, 10, 100, setting);
            const double expected = std::pow(2.0, order);
            CX_CHECK_MSG(name + " error ratio " + Text(coarse / fine) + " for order " + Text(order),
                         coarse / fine > 0.7 * expected && coarse / fine < 1.3 * expected);
        };
        for (const MD_method_entry& entry : md_methods())
            if (!entry.info.stochastic && is_symplectic(entry.info))
                check_order(entry.info.class_name, entry.info.order, {});
        // Levels that the defaults leave empty or single, split at radii that share the
        // intermolecular pairs (4 to 4.4 Å apart) among them.
        check_order("Shuffled", 2, [](MD_method& m) {
            static_cast<Shuffled&>(m).R = 2.5;
            static_cast<Shuffled&>(m).R3 = 5.0;
        });
        check_order("rRESPA_4", 2, [](MD_method& m) {
            rRESPA_4& r = static_cast<rRESPA_4&>(m);
            r.c2 = 2;
            r.R = 4.2;
            r.R3 = 5.5;
        });
        check_order("rRESPA_8", 2, [](MD_method& m) {
            rRESPA_8& r = static_cast<rRESPA_8&>(m);
            r.R = 3.5;
            r.radii = {0, 0, 0, 4.0, 4.5, 5.0, 5.5, 6.0};
            r.c = {0, 0, 2, 2, 1, 2, 1, 1};
        });
        end_sub_test();
    }

    // Explicit Euler is not symplectic: the energy grows, and keeps growing.
    void classic_euler_gains_energy()
    {
        const std::vector<double> errors = energy_errors("Classic_Euler", femtosecond, 3, 100);
        CX_CHECK(errors[0] > 0 && errors[1] > errors[0] && errors[2] > errors[1]);
        end_sub_test();
    }
};

class Integrator_reversibility_test : public Test
{
public:
    Integrator_reversibility_test() : Test("correctness") {}

    // The symmetric schemes return to the start within rounding; the Euler forms, which are
    // not symmetric, do not.
    void run() override
    {
        for (const MD_method_entry& entry : md_methods()) {
            if (entry.info.stochastic)
                continue;
            const double error = return_error(entry.info.class_name, 200);
            const Text name = entry.info.class_name;
            if (Text(entry.info.family) == "Euler")
                CX_CHECK_MSG(name + " does not return: " + Text(error), error > 1e-6);
            else
                CX_CHECK_MSG(name + " returns: " + Text(error), error < 1e-9);
        }
        end_sub_test();
    }
};

namespace
{
Integrator_energy_test integrator_energy_test;
Integrator_reversibility_test integrator_reversibility_test;
} // namespace

} // namespace CX
