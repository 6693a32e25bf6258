// How many of the machine's processors other work keeps busy: measured from the system's processor
// times (/proc/stat) less this process's own, so that a team of threads can leave those processors
// to it.
#pragma once

#include <string_view>

namespace CX
{

// The processor time of every processor together, busy and in all, in the system's ticks, from the
// text of /proc/stat; both 0 when the text holds no "cpu" line.
struct Processor_ticks {
    unsigned long long busy = 0, total = 0;
};
Processor_ticks processor_ticks(std::string_view proc_stat);

class Processor_load
{
public:
    // Starts a measure now.
    Processor_load();
    // The processors (a fraction of them counts) that other processes kept busy since the last
    // call (or the start), at least 0; -1 when the system does not tell.
    double others_busy();

private:
    Processor_ticks ticks_;
    double own_seconds_ = 0;
    double wall_seconds_ = 0;
    long ticks_per_second_ = 100;
};

} // namespace CX
