#include "simulation/simulation.h"

#include "core/paths.h"

#include <cmath>
#include <limits>

namespace CX
{

Simulation::Simulation() : algorithm_log_(report_prefix() + "algorithm.log", "w") {}

void Simulation::run()
{
    running_ = true;
    try {
        if (step_count() >= 0) {
            start();
            cycle();
            finish();
        }
    } catch (...) {
        running_ = false;
        throw;
    }
    running_ = false;
}

int steps_of_duration(double length, double time_step)
{
    if (!(time_step > 0))
        return 0;
    const double steps = std::trunc(length / time_step + 0.999);
    if (!(steps >= 0 && steps <= std::numeric_limits<int>::max()))
        throw Text("A run of ") + Text(length) + " with a time step of " + Text(time_step) + " makes " + Text(steps) +
            " steps; give a shorter run or a longer time step (at most " + Text(std::numeric_limits<int>::max()) +
            " steps).";
    return static_cast<int>(steps);
}

} // namespace CX
