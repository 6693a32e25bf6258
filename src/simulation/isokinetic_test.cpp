// The isokinetic propagator keeps the constrained kinetic energy: one degree of freedom with
// m·v² = kT keeps it through kicks of any length, on both sides of the switch to the series.
#include "simulation/isokinetic.h"
#include "testing/test.h"

#include <cmath>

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
