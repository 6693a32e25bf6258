// The profiler's report layout and its lap accounting.
#include "core/profiler.h"
#include "testing/test.h"

namespace CX
{

// Each case works on a Profiler of its own, so the shared one keeps its times, its mark and its
// enabled state.
class Profiler_test : public Test
{
public:
    Profiler_test() : Test("correctness") {}

    void run() override
    {
        report_after_reset();
        end_sub_test();
        report_of_phases();
        end_sub_test();
        laps_while_disabled();
        end_sub_test();
    }

private:
    void report_after_reset()
    {
        Profiler p;
        // Values other than 0, so that the table shows whether reset() cleared both the
        // accumulator and the count.
        p.outer = 1;
        p.count = 5;
        p.reset();
        // With no phase to print, the "..." of the GPU heading still stands in front of the
        // closing lines.
        CX_CHECK(p.report_text() == "\nList_interactions 0\nCUDA_interactions\n... \n0 Sum\n \n\n");
    }

    void report_of_phases()
    {
        Profiler p;
        p.count = 2;
        // The times are sums of powers of two, which a double holds exactly, so the text can be
        // compared whole: they add up to 10.9375, and two cycles make 21.875.
        p.outer = 0.5;
        p.make_list = 0.25;
        p.make_list_2 = 0.125;
        p.add_switching_force = 1;
        p.add_switching_force_2 = 2;
        p.nonbonded_force = 3;
        p.free = 4;
        p.flush_force = 0.0625;
        p.hidden_3 = 100; // left out of the table and of the sum
        CX_CHECK(p.report_text() == "\nList_interactions 2\n"
                                    "0.5 outer\n0.25 make_list\n0.125 make_list\n"
                                    "1 add_switching_force\n2 add_switching_force\n"
                                    "CUDA_interactions\n...3 nonbonded_force\n...4 free\n"
                                    "0.0625 flush_force\n"
                                    " \n21.875 Sum\n \n\n");
    }

    void laps_while_disabled()
    {
        Profiler p;
        // Going back by one second's worth of ticks stands in for a lap of a second, without
        // waiting.
        const std::int64_t second_ago = Performance_counter::read() - p.frequency;
        p.mark = second_ago;
        p.lap(p.add_atom_force);
        p.add_to_other();
        CX_CHECK_MSG("a disabled lap books nothing and takes no mark",
                     p.mark == second_ago && p.add_atom_force == 0 && p.other == 0);

        p.enabled = true;
        p.lap(p.add_atom_force);
        // At least 1 because the steady clock never runs backwards; the wide upper bound leaves
        // room for a slow machine.
        CX_CHECK_MSG("the first lap after enabling books the whole disabled interval",
                     p.add_atom_force >= 1 && p.add_atom_force < 60);
        CX_CHECK(p.mark > second_ago);

        // The lap before took a new mark, so it is set back again for another second.
        p.mark = Performance_counter::read() - p.frequency;
        p.lap_make_list_2();
        CX_CHECK_MSG("a named lap books into its own accumulator",
                     p.make_list_2 >= 1 && p.make_list == 0 && p.other == 0);

        p.clear();
        CX_CHECK(p.add_atom_force == 0 && p.make_list_2 == 0 && p.enabled);
    }
};

static Profiler_test profiler_test;

} // namespace CX
