// The progress of a long run as a user without a window reads it: a line at most every few
// seconds with the step, the simulated time, the speed (ns of simulated time a day) and the time
// left.
#pragma once

#include "core/stopwatch.h"
#include "core/text.h"

namespace CX
{

class Run_progress
{
public:
    // A run of `steps` steps of `step_ps` picoseconds, named in the line (`name`, "Stage 2 of 3"),
    // with at least `period` seconds between two lines.
    Run_progress(const Text& name, long steps, double step_ps, double period = 5);
    // Counts a step; the line when one is due, else empty.
    Text after_step();
    // "Stage 2 of 3: step 1200 of 3334 (3.6 of 10 ps), 12.3 ns/day, 1 min 20 s left" after `done`
    // steps in `seconds` of wall time.
    Text line(long done, double seconds) const;

private:
    Text name_;
    long steps_;
    double step_ps_;
    double period_;
    long done_ = 0;
    double last_line_ = 0;
    Stopwatch clock_;
};

// "2 h 5 min", "1 min 20 s", "12 s".
Text wall_time_text(double seconds);

} // namespace CX
