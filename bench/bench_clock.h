// The benchmarks' clocks: the process's processor time and the wall clock, in seconds; and the
// machine's load (the last minute's average of `uptime`).
#pragma once

#include <chrono>
#include <cstdlib>
#include <ctime>

namespace bench
{

inline double processor_seconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

inline double wall_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double load_average()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

} // namespace bench
