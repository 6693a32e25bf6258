// The four-lane evaluation and the four-lane block, record, energy and force-with-energy walks of the pair-list
// kernels, built for AVX2 and FMA and chosen at run time on processors that have them.
#include "nonbonded/pair_kernel_walks.h"

#include <algorithm>
#include <array>
#include <utility>

namespace CX
{

namespace
{

template <Task T, Switch_group S, int mode>
void evaluate_four(Batch& b, const Constants& c, const Axes& axes)
{
    evaluate<v4d, T, S, mode>(b, c, axes);
}

// Expands the modes 0 to image_modes − 1 into one instantiation each, so an entry's index is its
// mode.
template <Task T, Switch_group S, int... modes>
constexpr std::array<Evaluate, image_modes> table(std::integer_sequence<int, modes...>)
{
    return {&evaluate_four<T, S, modes>...};
}

template <Task T, Switch_group S>
constexpr auto evaluations = table<T, S>(std::make_integer_sequence<int, image_modes>{});

// Turns the run-time group into a template argument. The mode indexes the table unchecked, so it
// must lie in 0 to image_modes − 1.
template <Task T>
Evaluate of_group(Switch_group group, int mode)
{
    switch (group) {
    case Switch_group::cutoff:
        return evaluations<T, Switch_group::cutoff>[mode];
    case Switch_group::cubic:
        return evaluations<T, Switch_group::cubic>[mode];
    // Leaves the switch for the return below it, so that every path returns a kernel.
    case Switch_group::degree_11:
        break;
    }
    return evaluations<T, Switch_group::degree_11>[mode];
}

// Both features are tested because a processor reports them separately; one without the other
// gives false, and the functions below then return null.
bool has_wide_lanes() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }

} // namespace

Record_walk Pair_lanes::wide_record_walk(Switch_group group, int mode)
{
    return has_wide_lanes() ? record_walk_of<v4d>(group, mode) : nullptr;
}

Block_walk Pair_lanes::wide_block_walk(Task task, Switch_group group, int mode)
{
    return has_wide_lanes() ? block_walk_of<v4d>(task, group, mode) : nullptr;
}

// Any mode other than no_image gets the nearest_rounded walk.
Energy_walk Pair_lanes::wide_energy_walk(int mode)
{
    if (!has_wide_lanes())
        return nullptr;
    return mode == no_image ? &walk_energies<v4d, no_image> : &walk_energies<v4d, nearest_rounded>;
}

// Picks the kernel in three steps: the task here, the group in of_group, then the mode as an index
// into that pair's table. The processor test comes first, so a caller gets null rather than a
// kernel the processor cannot run.
Evaluate Pair_lanes::wide_evaluate(Task task, Switch_group group, int mode)
{
    if (!has_wide_lanes())
        return nullptr;
    switch (task) {
    case Task::long_force:
        return of_group<Task::long_force>(group, mode);
    case Task::switched_blocks:
        return of_group<Task::switched_blocks>(group, mode);
    case Task::switched_records:
        break;
    }
    return of_group<Task::switched_records>(group, mode);
}

Force_energy_walk Pair_lanes::wide_force_energy_walk(int mode, bool induction)
{
    return has_wide_lanes() ? force_energy_walk_of<v4d>(mode, induction) : nullptr;
}

Sift_walk Pair_lanes::wide_sift_walk(int mode) { return has_wide_lanes() ? sift_walk_of<v4d>(mode) : nullptr; }

} // namespace CX
