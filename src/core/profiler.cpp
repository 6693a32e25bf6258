/*
 * Turns the seconds booked in a profiler's accumulators into a timing table and sets them back to
 * zero. Callers book time through the laps; the tables of phases here decide which accumulators
 * are printed, in what order and under what label, and report_text() walks them once for both the
 * lines and the sum. An accumulator in none of the tables, such as the hidden ones, is cleared
 * with the others but appears in neither. Code that runs inside a worker context gets that
 * context's profiler, other code the shared one.
 */
#include "core/profiler.h"

#include "core/logger.h"
#include "core/worker_context.h"

#include <initializer_list>

namespace CX
{

namespace
{

// Points to a member, not to a value, so one constant table serves every Profiler. The label
// brings its own line end.
struct Phase {
    double Profiler::*accumulator;
    const char* label;
};

// Phases of the processor and of the GPU, in the order of the report.
const Phase processor_phases[] = {
    {&Profiler::outer, " outer\n"},
    {&Profiler::other, " other\n"},
    {&Profiler::make_list, " make_list\n"},
    {&Profiler::make_list_2, " make_list\n"},
    {&Profiler::calc_nonbonded_force, " calc_nonbonded_force\n"},
    {&Profiler::add_atom_force, " add_atom_force\n"},
    {&Profiler::add_bond_force, " add_bond_force\n"},
    {&Profiler::add_full_nonbonded_force, " add_full_nonbonded_force\n"},
    {&Profiler::add_long_force, " add_long_force\n"},
    {&Profiler::add_switching_force, " add_switching_force\n"},
    {&Profiler::add_switching_force_2, " add_switching_force\n"},
};
// Each label but the last ends in "...", which opens the line of the next GPU phase that took
// time; the first "..." comes from the heading in report_text().
const Phase GPU_phases[] = {
    {&Profiler::CUDA_outer, " outer\n..."},
    {&Profiler::set_atom_force, " set_atom_force\n..."},
    {&Profiler::atom_force_to_device, " atom_force_to_device\n..."},
    {&Profiler::nonbonded_force, " nonbonded_force\n..."},
    {&Profiler::atom_force_from_device, " atom_force_from_device\n..."},
    {&Profiler::get_atom_force, " get_atom_force\n..."},
    {&Profiler::free, " free\n"},
};
const Phase flush_phase = {&Profiler::flush_force, " flush_force\n"};

// The line of a phase that took time; none for a phase that took none.
Text phase_line(const Profiler& profiler, const Phase& phase)
{
    // The comparison with exactly 0 is sound because clear() stores 0 and an unused phase has
    // nothing added to it.
    const double seconds = profiler.*phase.accumulator;
    return seconds == 0 ? Text() : Text(seconds) + phase.label;
}

} // namespace

Profiler::Profiler()
    : mark(Performance_counter::read()), frequency(Performance_counter::ticks_per_second()), enabled(false), count(0)
{
    clear();
}

void Profiler::clear()
{
    // The constructor relies on this list for the first values, as the accumulators have no
    // initializers: a new accumulator has to be added here as well as to a table of phases.
    for (double* accumulator : {&outer,
                                &make_list,
                                &make_list_2,
                                &calc_nonbonded_force,
                                &add_atom_force,
                                &add_bond_force,
                                &add_full_nonbonded_force,
                                &add_long_force,
                                &add_switching_force,
                                &add_switching_force_2,
                                &flush_force,
                                &other,
                                &hidden_1,
                                &hidden_2,
                                &hidden_3,
                                &hidden_4,
                                &CUDA_outer,
                                &set_atom_force,
                                &atom_force_to_device,
                                &nonbonded_force,
                                &atom_force_from_device,
                                &get_atom_force,
                                &free})
        *accumulator = 0;
}

void Profiler::reset()
{
    count = 0;
    clear();
    // Taken last, so that the clearing itself is not booked to the first phase.
    mark = Performance_counter::read();
}

Text Profiler::report_text() const
{
    Text text = Text("\n") + "List_interactions " + Text(count) + "\n";
    double cycle = 0;
    for (const Phase& phase : processor_phases) {
        text += phase_line(*this, phase);
        cycle += this->*phase.accumulator;
    }
    text += "CUDA_interactions\n...";
    for (const Phase& phase : GPU_phases) {
        text += phase_line(*this, phase);
        cycle += this->*phase.accumulator;
    }
    text += phase_line(*this, flush_phase);
    cycle += flush_force;
    // The accumulators are taken as one cycle's seconds and multiplied by the number of cycles:
    // 10.9375 s and a count of 2 give 21.875. Right after reset() the count is 0, and so is the
    // sum.
    return text + " \n" + Text(cycle * count) + " Sum\n" + " \n" + "\n";
}

void Profiler::report() const { Logger::instance() << report_text(); }

Profiler& profiler()
{
    if (Worker_context* worker = worker_context())
        return worker->profiler();
    static Profiler instance;
    return instance;
}

} // namespace CX
