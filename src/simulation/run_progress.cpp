/*
 * Counts the steps of a run and, when enough wall time has passed, words its progress as text for
 * the caller to print. The counting call passes its count and clock reading to the formatter,
 * which changes no state and so also serves any other pair of values.
 */
#include "simulation/run_progress.h"

#include <algorithm>
#include <cmath>

namespace CX
{

Run_progress::Run_progress(const Text& name, long steps, double step_ps, double period)
    : name_(name), steps_(steps), step_ps_(step_ps), period_(period)
{
}

Text Run_progress::after_step()
{
    ++done_;
    // The clock is read once in a few steps: a step may take a few microseconds.
    if (done_ % 16 != 0)
        return "";
    const double seconds = clock_.seconds();
    if (seconds - last_line_ < period_)
        return "";
    // Counted from this reading, not from when the line fell due, so a late line isn't followed by
    // a burst.
    last_line_ = seconds;
    return line(done_, seconds);
}

namespace
{
// Three significant digits, without an exponent below a million: "0.0123", "4.56", "4560".
Text readable(double x) { return std::fabs(x) >= 1000 && std::fabs(x) < 1e6 ? Text(std::round(x), 6) : Text(x, 3); }
} // namespace

Text Run_progress::line(long done, double seconds) const
{
    const double simulated = done * step_ps_;
    Text text = name_ + ": step " + Text(done) + " of " + Text(steps_) + " (" + Text(simulated, 6) + " of " +
                Text(steps_ * step_ps_, 6) + " ps)";
    // Without elapsed time or steps the divisions below have no meaning; the negated test also
    // catches NaN.
    if (!(seconds > 0) || done <= 0)
        return text;
    // 50 ps in 30 s: 0.05 ns / 30 × 86400 = 144 ns/day.
    const double ns_a_day = simulated * 1e-3 / seconds * 86400;
    // Assumes the mean pace so far holds: 30 s for 25000 steps leaves 90 s for 75000.
    const double left = seconds / done * (steps_ - done);
    return text + ", " + readable(ns_a_day) + " ns/day, " + wall_time_text(left) + " left";
}

Text wall_time_text(double seconds)
{
    // Rounded before the split, so 59.7 s gives "1 min 0 s", not "60 s"; a negative time, from
    // steps beyond the planned number, counts as 0.
    const long whole = std::lround(std::max(0.0, seconds));
    const long hours = whole / 3600, minutes = whole / 60 % 60, rest = whole % 60;
    if (hours > 0)
        return Text(hours) + " h " + Text(minutes) + " min";
    if (minutes > 0)
        return Text(minutes) + " min " + Text(rest) + " s";
    return Text(rest) + " s";
}

} // namespace CX
