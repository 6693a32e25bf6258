// How many of the processors this process may run on other work keeps busy: measured from the
// system's processor times (/proc/stat) less this process's own, so that a team of threads can
// leave those processors to it.
#pragma once

#include <string_view>
#include <vector>

namespace CX
{

// The processor time of the given processors together (the system's numbers; every processor
// where none are given), busy and in all, in the system's ticks, from the text of /proc/stat; both
// 0 when the text holds none of their lines.
struct Processor_ticks {
    unsigned long long busy = 0, total = 0;
};
Processor_ticks processor_ticks(std::string_view proc_stat, const std::vector<int>& processors = {});

// The time a thread has waited to run while it could, in seconds, from the text of its schedstat
// file (time run, time waited, in nanoseconds, and times run); -1 when the text does not tell.
double run_delay_seconds(std::string_view schedstat);
// The same of thread `id` of this process (its system number).
double run_delay_seconds(int id);
// The calling thread's system number.
int thread_id();

class Processor_load
{
public:
    // Starts a measure now, of the processors the calling thread may run on.
    Processor_load();
    // How many processors the measure covers.
    int processors() const { return processor_count_; }
    // The processors (a fraction of them counts) that other processes kept busy since the last
    // call (or the start), at least 0; -1 when the system does not tell.
    double others_busy();

private:
    Processor_ticks read_ticks() const;

    // Empty where the process may run on every processor.
    std::vector<int> allowed_;
    int processor_count_ = 1;
    Processor_ticks ticks_;
    double own_seconds_ = 0;
    double wall_seconds_ = 0;
    long ticks_per_second_ = 100;
};

} // namespace CX
