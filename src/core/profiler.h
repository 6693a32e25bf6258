// The process-wide Profiler: books the wall time of the phases of a force evaluation into
// named accumulators (seconds) and writes a timing table to the log.
#pragma once

#include "core/array.h"
#include "core/command.h"
#include "core/performance_counter.h"
#include "core/text.h"

#include <cstdint>

namespace CX
{

class Profiler
{
public:
    // Takes the first mark; prefer the process-wide profiler().
    Profiler();

    // Adds the time since the mark to the accumulator and takes a new mark after the
    // bookkeeping, which is so charged to the next phase. Does nothing while not enabled, not
    // even take a mark: the first lap after enabling books the whole disabled interval.
    void lap(double& accumulator)
    {
        if (!enabled)
            return;
        accumulator += static_cast<double>(Performance_counter::read() - mark) / static_cast<double>(frequency);
        mark = Performance_counter::read();
    }
    void add_to_other() { lap(other); }
    void lap_make_list_2() { lap(make_list_2); }
    void lap_add_long_force() { lap(add_long_force); }
    void lap_add_switching_force() { lap(add_switching_force); }
    void lap_add_switching_force_2() { lap(add_switching_force_2); }
    void add_to_hidden_section() { lap(hidden_3); }
    void add_to_full_nonbonded_force() { lap(add_full_nonbonded_force); }

    // Every accumulator to 0; count, mark and enabled stay.
    void clear();
    // Count and accumulators to 0, and a new mark.
    void reset();
    // The timing table of the last cycle, with the total over all cycles since reset.
    Text report_text() const;
    // Writes the timing table to the log in one record.
    void report() const;

    std::int64_t mark;      // counter reading at the end of the last lap or reset
    std::int64_t frequency; // counter ticks per second
    bool enabled;
    // Run by the MD cycle after every step, whether or not the profiler is enabled.
    Array_of_own<Command> commands;
    int count; // measured cycles since the last reset

    // Seconds spent in each phase.
    double outer;
    double make_list;
    double make_list_2;
    double calc_nonbonded_force;
    double add_atom_force;
    double add_bond_force;
    double add_full_nonbonded_force;
    double add_long_force;
    double add_switching_force;
    double add_switching_force_2;
    double flush_force;
    double other;
    // Phases that the report leaves out: the MD subjects' kick, drift and update (1, 2, 4)
    // and the end of the interaction locks (3).
    double hidden_1;
    double hidden_2;
    double hidden_3;
    double hidden_4;
    // Phases of the force evaluation on the GPU.
    double CUDA_outer;
    double set_atom_force;
    double atom_force_to_device;
    double nonbonded_force;
    double atom_force_from_device;
    double get_atom_force;
    double free;
};

// The process-wide profiler, created on first use; inside a Worker_context, the context's.
Profiler& profiler();

} // namespace CX
