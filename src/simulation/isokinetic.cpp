#include "simulation/isokinetic.h"

#include <cmath>

namespace CX
{

void isokinetic_factors(double dt, double b, double a, double& s, double& s_dot)
{
    const double root_b = std::sqrt(b);
    const double x = root_b * dt;
    if (x > 1e-5) {
        s = (a / b) * (std::cosh(x) - 1) + std::sinh(x) / root_b;
        s_dot = std::cosh(x) + (a / root_b) * std::sinh(x);
    } else {
        const double dt2 = dt * dt;
        s = dt + (a / 2) * dt2 + (b / 6) * dt2 * dt + (a * b / 24) * dt2 * dt2;
        s_dot = 1 + a * dt + (b / 2) * dt2 + (a * b / 6) * dt2 * dt;
    }
}

} // namespace CX
