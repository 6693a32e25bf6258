// The isokinetic propagator and kicks keep the constrained kinetic energy: one degree of
// freedom with m·v² = kT keeps it through kicks of any length, on both sides of the switch to
// the series; each kick form keeps its own constraint.
#include "model/atom_group.h"
#include "model/atom_impl.h"
#include "model/atom_kit.h"
#include "model/atom_settings.h"
#include "model/element.h"
#include "simulation/isokinetic.h"
#include "simulation/level_forces.h"
#include "testing/test.h"

#include <cmath>
#include <memory>
#include <vector>

namespace CX
{

class Isokinetic_factors_test : public Test
{
public:
    Isokinetic_factors_test() : Test("correctness") {}

    void run() override
    {
        double s = 0, s_dot = 0;
        isokinetic_factors(0.7, 0, 0, s, s_dot);
        CX_CHECK(s == 0.7 && s_dot == 1);
        end_sub_test();

        const double m = 12, kT = 0.6;
        const double v0 = std::sqrt(kT / m);
        const struct {
            double force, dt;
        } table[] = {{5.0, 0.02}, {-40.0, 0.5}, {1e-4, 0.02}, {3e-6, 0.1}, {200.0, 2.0}};
        for (const auto& row : table) {
            const double b = row.force * row.force / (m * kT), a = row.force * v0 / kT;
            isokinetic_factors(row.dt, b, a, s, s_dot);
            const double v = (v0 + s * row.force / m) / s_dot;
            CX_CHECK_MSG(Text(row.force) + " " + Text(row.dt) + ": " + Text(m * v * v / kT - 1),
                         std::fabs(m * v * v - kT) < 1e-9 * kT);
        }
        // The two forms agree where they meet, to the rounding of cosh x − 1 at x = 1e-5.
        double s1, s_dot1, s2, s_dot2;
        const double dt = 0.01, b_at_switch = std::pow(1e-5 / dt, 2);
        isokinetic_factors(dt, b_at_switch * 1.0001, 3.0, s1, s_dot1);
        isokinetic_factors(dt, b_at_switch * 0.9999, 3.0, s2, s_dot2);
        CX_CHECK_MSG(Text(s1 - s2) + " " + Text(s_dot1 - s_dot2),
                     std::fabs(s1 / s2 - 1) < 1e-7 && std::fabs(s_dot1 / s_dot2 - 1) < 1e-8);
        end_sub_test();
    }
};

namespace
{
Isokinetic_factors_test isokinetic_factors_test;
}

} // namespace CX

namespace CX
{

// Each form holds its kinetic energy through a kick with the forces of a level; frozen atoms
// stay as they are.
class Isokinetic_kick_test : public Test
{
public:
    Isokinetic_kick_test() : Test("correctness") {}

    void run() override
    {
        const double kT = 0.6;
        Molecules m;
        m.atoms[4]->kit().set_frozen(true);
        m.atoms[4]->kit().set_velocity(0.1, 0.2, 0.3);

        // One constraint: Σ m·|v|² of the free atoms at (3·4 − 3)·kT.
        m.scale_free_to(9 * kT);
        isokinetic_kick(m.group, m.settings, m.levels, all_levels, 0.3, kT);
        CX_CHECK_MSG(Text(m.free_twice_K()), std::fabs(m.free_twice_K() / (9 * kT) - 1) < 1e-12);
        CX_CHECK(m.atoms[4]->kit().velocity().x() == 0.1);
        end_sub_test();

        // Per atom: m·|v|² at 3·kT·(1 − 1/5) for each.
        const double share = 3 * kT * 0.8;
        for (int i = 0; i < 4; ++i)
            m.atoms[i]->kit().scale_velocity(std::sqrt(share / m.twice_K(i)));
        isokinetic_kick_per_atom(m.group, m.settings, m.levels, bonded_level, 0.3, kT);
        for (int i = 0; i < 4; ++i)
            CX_CHECK_MSG(Text(i), std::fabs(m.twice_K(i) / share - 1) < 1e-12);
        end_sub_test();

        // Per degree: m·v_c² at kT; the chain velocity shrinks by the same factor.
        for (int i = 0; i < 4; ++i) {
            const double speed = std::sqrt(kT / m.atoms[i]->own_mass());
            m.atoms[i]->kit().set_velocity(speed, -speed, speed);
            m.atoms[i]->kit().thermostat_chain(0)[0] = Vector_3D_impl(1, 1, 1);
        }
        isokinetic_kick_per_degree(m.group, m.settings, m.levels, level_4, 0.3, kT, true);
        const Vector_3D_impl& v = m.atoms[2]->kit().velocity();
        CX_CHECK(std::fabs(m.atoms[2]->own_mass() * v.y() * v.y() / kT - 1) < 1e-12);
        CX_CHECK(m.atoms[2]->kit().thermostat_chain(0)[0].x() != 1);
        end_sub_test();

        // A level outside 0 to 5 and 13 is refused before anything moves.
        const double before = m.atoms[0]->kit().velocity().x();
        bool refused = false;
        try {
            isokinetic_kick(m.group, m.settings, m.levels, level_6, 0.3, kT);
        } catch (const Flaw&) {
            refused = true;
        }
        CX_CHECK(refused && m.atoms[0]->kit().velocity().x() == before);
        // The Gaussian form holds the kinetic energy to first order.
        const double K0 = m.free_twice_K();
        Gaussian_isokinetic_kick(m.group, m.settings, m.levels, 1e-4);
        CX_CHECK_MSG(Text(m.free_twice_K() / K0 - 1), std::fabs(m.free_twice_K() / K0 - 1) < 1e-6);
        end_sub_test();
    }

private:
    // Five carbon atoms with bonded (B0) and pair (B4) forces.
    struct Molecules {
        Molecules()
        {
            for (int i = 0; i < 5; ++i) {
                atoms.push_back(std::make_unique<Atom_impl>(Element("C")));
                group.add(*atoms.back());
                atoms.back()->kit().set_velocity(0.1 * std::sin(i + 1.0), 0.1 * std::cos(2.0 * i), 0.05 * i - 0.1);
            }
            Level_buffer& b0 = levels.refill(Level_forces::B0, 5);
            Level_buffer& b4 = levels.refill(Level_forces::B4, 5);
            for (int i = 0; i < 5; ++i) {
                b0.set(i, 3.0 * i - 4, 2.0 - i, 1.5 * i);
                b4.set(i, -1.0 * i, 0.5 * i + 1, 2.0);
            }
        }
        double twice_K(int i) const { return atoms[i]->own_mass() * atoms[i]->kit().velocity().squared_length(); }
        double free_twice_K() const
        {
            double sum = 0;
            for (int i = 0; i < 5; ++i)
                if (!atoms[i]->kit().is_frozen())
                    sum += twice_K(i);
            return sum;
        }
        void scale_free_to(double target)
        {
            const double f = std::sqrt(target / free_twice_K());
            for (int i = 0; i < 5; ++i)
                if (!atoms[i]->kit().is_frozen())
                    atoms[i]->kit().scale_velocity(f);
        }

        std::vector<std::unique_ptr<Atom_impl>> atoms;
        Arbitrary_atom_group group;
        Atom_settings settings;
        Level_forces levels;
    };
};

namespace
{
Isokinetic_kick_test isokinetic_kick_test;
}

} // namespace CX
