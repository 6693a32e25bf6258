// Stopwatch: elapsed seconds on the high-resolution counter, with which loops rate-limit
// their work and runs are timed.
#pragma once

#include "core/performance_counter.h"

#include <cstdint>

namespace CX
{

// Counts elapsed seconds from its construction or its last restart.
class Stopwatch
{
public:
    Stopwatch() : start(0), frequency(Performance_counter::ticks_per_second()) { restart(); }
    void restart() { start = Performance_counter::read(); }
    double seconds() const
    {
        return static_cast<double>(Performance_counter::read() - start) / static_cast<double>(frequency);
    }

    std::int64_t start;     // counter reading at the start
    std::int64_t frequency; // counter ticks per second
};

} // namespace CX
