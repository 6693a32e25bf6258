/*
 * Estimates how many processors other work keeps busy from the difference between two snapshots,
 * each made of busy ticks from /proc/stat, this process's own processor time and the wall time.
 * The constructor settles which processors count and takes the first snapshot; each others_busy()
 * takes the next, answers for the interval between them and keeps the new one as the start of the
 * following interval. Parsing is kept apart from reading files, so the functions that take text
 * work on any text given to them. The time a single thread has waited to run is found separately,
 * from its schedstat file.
 */
#include "core/processor_load.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include <sched.h>
#include <sys/syscall.h>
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

// The processors the calling thread may run on, in the system's numbers.
std::vector<int> allowed_processors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> allowed;
    // Process number 0 stands for the calling thread. On failure the list stays empty, which
    // processor_ticks() takes as the whole machine.
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return allowed;
    for (int p = 0; p < CPU_SETSIZE; ++p)
        if (CPU_ISSET(p, &set))
            allowed.push_back(p);
    return allowed;
}

// user nice system idle iowait irq softirq steal of one "cpu" line's numbers: idle and waiting for
// input are not busy.
bool add_line(std::string_view numbers, Processor_ticks& ticks)
{
    unsigned long long field[8] = {};
    const std::string line(numbers);
    const int n = std::sscanf(line.c_str(), "%llu %llu %llu %llu %llu %llu %llu %llu", &field[0], &field[1], &field[2],
                              &field[3], &field[4], &field[5], &field[6], &field[7]);
    // The idle time is the fourth number, so a line with fewer cannot be split into busy and idle.
    // Later numbers may be absent.
    if (n < 4)
        return false;
    for (int k = 0; k < n; ++k) {
        ticks.total += field[k];
        // Numbers 3 and 4, idle and iowait, count in the total only: "10 0 5 80 5" adds 100 to
        // total and 15 to busy.
        if (k != 3 && k != 4)
            ticks.busy += field[k];
    }
    return true;
}

// The first line of a small file of the system's; empty where it cannot be read.
std::string first_line(const char* path)
{
    std::FILE* file = std::fopen(path, "r");
    if (!file)
        return {};
    char line[256];
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    return read ? std::string(line) : std::string();
}

} // namespace

// The second number is the wait: "5000000000 250000000 12" gives 0.25 s. Both numbers must be
// there, so an empty text gives -1.
double run_delay_seconds(std::string_view schedstat)
{
    unsigned long long ran = 0, waited = 0;
    const std::string text(schedstat.substr(0, schedstat.find('\n')));
    if (std::sscanf(text.c_str(), "%llu %llu", &ran, &waited) != 2)
        return -1;
    return 1e-9 * static_cast<double>(waited);
}

// A thread that has ended has no such file; the empty text then gives -1.
double run_delay_seconds(int id)
{
    return run_delay_seconds(first_line(("/proc/self/task/" + std::to_string(id) + "/schedstat").c_str()));
}

int thread_id() { return static_cast<int>(syscall(SYS_gettid)); }

// Reads lines only as long as they start with "cpu". The line named just "cpu" is the machine's
// sum and is used when no processors are given; otherwise the numbered lines are added up, "cpu3"
// for processor 3. A counted line that cannot be read gives zeros, not a partial sum.
Processor_ticks processor_ticks(std::string_view proc_stat, const std::vector<int>& processors)
{
    Processor_ticks ticks;
    while (proc_stat.substr(0, 3) == "cpu") {
        const std::string_view line = proc_stat.substr(0, proc_stat.find('\n'));
        // The last line may lack its newline, and then the length plus one would go past the end.
        proc_stat.remove_prefix(std::min(proc_stat.size(), line.size() + 1));
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos)
            continue;
        const std::string_view name = line.substr(3, space - 3);
        bool counted = false;
        if (processors.empty())
            counted = name.empty();
        else if (!name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos)
            counted = std::find(processors.begin(), processors.end(), std::stoi(std::string(name))) != processors.end();
        if (counted && !add_line(line.substr(space), ticks))
            return {};
    }
    return ticks;
}

Processor_load::Processor_load()
    : allowed_(allowed_processors()), own_seconds_(clock_seconds(CLOCK_PROCESS_CPUTIME_ID)),
      wall_seconds_(clock_seconds(CLOCK_MONOTONIC))
{
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // Counted before allowed_ may be cleared below, since an empty list no longer tells the
    // number.
    processor_count_ = allowed_.empty() ? static_cast<int>(std::max(1L, online)) : static_cast<int>(allowed_.size());
    // The whole machine's line is one to read where every processor is allowed.
    if (online > 0 && static_cast<long>(allowed_.size()) >= online)
        allowed_.clear();
    ticks_ = read_ticks();
    const long hz = sysconf(_SC_CLK_TCK);
    if (hz > 0)
        ticks_per_second_ = hz;
}

Processor_ticks Processor_load::read_ticks() const
{
    std::FILE* file = std::fopen("/proc/stat", "r");
    if (!file)
        return {};
    // The processors' lines come first; the lines after them can be long.
    std::string text;
    char line[512];
    while (std::fgets(line, sizeof line, file) && std::string_view(line).substr(0, 3) == "cpu")
        text += line;
    std::fclose(file);
    return processor_ticks(text, allowed_);
}

double Processor_load::others_busy()
{
    const Processor_ticks now = read_ticks();
    const double own = clock_seconds(CLOCK_PROCESS_CPUTIME_ID), wall = clock_seconds(CLOCK_MONOTONIC);
    const Processor_ticks before = ticks_;
    const double own_before = own_seconds_, wall_before = wall_seconds_;
    // Stored before the checks, so a call that returns -1 also starts a new interval.
    ticks_ = now, own_seconds_ = own, wall_seconds_ = wall;
    // Without progress in both ticks and wall time there is nothing to divide, and the unsigned
    // differences could wrap.
    if (now.total == 0 || now.total <= before.total || wall <= wall_before)
        return -1;
    const double busy = static_cast<double>(now.busy - before.busy) / ticks_per_second_;
    // With 6 s busy, 2 s of them this process's own, over 2 s of wall time, others kept (6 - 2) /
    // 2 = 2 processors busy. Ticks are coarser than the clocks, so the difference can fall
    // slightly below 0 and is cut off there.
    return std::max(0.0, (busy - (own - own_before)) / (wall - wall_before));
}

} // namespace CX
