#include "simulation/simulation.h"

#include "core/logger.h"
#include "core/paths.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace CX
{

namespace
{
// The trace file holds no line; a report folder that cannot take it is told in the log, and
// neither making a simulator nor its run fails for it.
void empty_algorithm_log()
{
    const Text name = report_prefix() + "algorithm.log";
    if (std::FILE* file = std::fopen(name.c_str(), "w"))
        std::fclose(file);
    else
        Logger::instance() << Text("Can not open file ") + name + "\n";
}
} // namespace

void Simulation::run()
{
    empty_algorithm_log();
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

Text blown_up_message(int step, const Text& quantity, double value)
{
    return Text("The run is stopped at step ") + Text(step) + ": " + quantity + " became " + Text(value) +
           " (the model blew up: a too long time step, overlapping atoms or missing parameters).";
}

int steps_of_duration(double length, double time_step)
{
    if (!(time_step > 0))
        return 0;
    const double steps = std::trunc(length / time_step + 0.999);
    if (!(steps >= 0 && steps <= std::numeric_limits<int>::max()))
        throw Text("A run of ") + Text(length, 15) + " ps with a time step of " + Text(time_step) + " ps makes " +
            Text(steps, 15) + " steps; give a shorter run or a longer time step (at most " +
            Text(std::numeric_limits<int>::max()) + " steps).";
    return static_cast<int>(steps);
}

} // namespace CX
