/*
 * Measures elapsed time as the difference of two counter readings divided by the counter's
 * frequency. The constructor, reset() and value() each store a new reading, so calling value() has
 * a side effect: it starts the next interval.
 */
#include "monitors/performance_monitor.h"

namespace CX
{

Collect_performance::Collect_performance(Atom_group& model, const Text& name)
    : Collect_scalar(&model, name), last_(Performance_counter::read()),
      frequency_(Performance_counter::ticks_per_second())
{
    set_output_file("mon_Performance.xls");
}

Monitor* Collect_performance::create(Atom_group* target, const Text&, const Text& name)
{
    return new Collect_performance(*target, name);
}

void Collect_performance::reset()
{
    Collect_scalar::reset();
    last_ = Performance_counter::read();
}

double Collect_performance::value()
{
    const Performance_counter::Ticks now = Performance_counter::read();
    const double seconds = static_cast<double>(now - last_) / static_cast<double>(frequency_);
    last_ = now;
    return seconds;
}

} // namespace CX
