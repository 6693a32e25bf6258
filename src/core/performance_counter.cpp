// Performance counter on the steady clock.
#include "core/performance_counter.h"

#include <chrono>

namespace CX::Performance_counter
{

namespace
{

using Clock = std::chrono::steady_clock;
static_assert(Clock::period::num == 1, "the counter's tick is a fraction of a second");

Ticks overhead = 0;
Ticks previous = 0;
Ticks current = 0;
Ticks last_lap = 0;
Ticks now = 0;

struct Initializer {
    Initializer() { initialize(); }
} initializer;

} // namespace

Ticks read() { return Clock::now().time_since_epoch().count(); }

Ticks ticks_per_second() { return Clock::period::den; }

void initialize()
{
    lap_ticks();
    overhead = lap_ticks();
}

Ticks lap_ticks()
{
    current = read();
    if (previous != 0)
        last_lap = current - overhead - previous;
    // The call's own work after the first reading is not counted in the next lap.
    current = read();
    previous = current;
    return last_lap;
}

double now_seconds()
{
    now = read();
    return static_cast<double>(now) / static_cast<double>(ticks_per_second());
}

} // namespace CX::Performance_counter
