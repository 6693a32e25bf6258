// The high-resolution performance counter: a 64-bit tick count of the steady clock with its
// fixed frequency, and a process-wide lap timer in ticks that subtracts its own call cost.
#pragma once

#include <cstdint>

namespace CX::Performance_counter
{

using Ticks = std::int64_t;

// The current counter reading.
Ticks read();
// Ticks per second.
Ticks ticks_per_second();
// Measures the cost of one lap; run once before main.
void initialize();
// Ticks since the previous lap, less the cost of a lap (0 on the first call); can be
// negative for very short intervals.
Ticks lap_ticks();
// The current reading in seconds.
double now_seconds();

} // namespace CX::Performance_counter
