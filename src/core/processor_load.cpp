#include "core/processor_load.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include <unistd.h>

namespace CX
{

namespace
{

double clock_seconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

Processor_ticks read_ticks()
{
    std::FILE* file = std::fopen("/proc/stat", "r");
    if (!file)
        return {};
    char line[512];
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    return read ? processor_ticks(line) : Processor_ticks{};
}

} // namespace

Processor_ticks processor_ticks(std::string_view proc_stat)
{
    if (proc_stat.substr(0, 4) != "cpu ")
        return {};
    // user nice system idle iowait irq softirq steal: idle and waiting for input are not busy.
    unsigned long long field[8] = {};
    const std::string line(proc_stat.substr(0, proc_stat.find('\n')));
    const int n = std::sscanf(line.c_str() + 4, "%llu %llu %llu %llu %llu %llu %llu %llu", &field[0], &field[1],
                              &field[2], &field[3], &field[4], &field[5], &field[6], &field[7]);
    if (n < 4)
        return {};
    Processor_ticks ticks;
    for (int k = 0; k < n; ++k) {
        ticks.total += field[k];
        if (k != 3 && k != 4)
            ticks.busy += field[k];
    }
    return ticks;
}

Processor_load::Processor_load()
    : ticks_(read_ticks()), own_seconds_(clock_seconds(CLOCK_PROCESS_CPUTIME_ID)),
      wall_seconds_(clock_seconds(CLOCK_MONOTONIC))
{
    const long hz = sysconf(_SC_CLK_TCK);
    if (hz > 0)
        ticks_per_second_ = hz;
}

double Processor_load::others_busy()
{
    const Processor_ticks now = read_ticks();
    const double own = clock_seconds(CLOCK_PROCESS_CPUTIME_ID), wall = clock_seconds(CLOCK_MONOTONIC);
    const Processor_ticks before = ticks_;
    const double own_before = own_seconds_, wall_before = wall_seconds_;
    ticks_ = now, own_seconds_ = own, wall_seconds_ = wall;
    if (now.total == 0 || now.total <= before.total || wall <= wall_before)
        return -1;
    const double busy = static_cast<double>(now.busy - before.busy) / ticks_per_second_;
    return std::max(0.0, (busy - (own - own_before)) / (wall - wall_before));
}

} // namespace CX
