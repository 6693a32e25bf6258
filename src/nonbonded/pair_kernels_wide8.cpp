// The eight-lane block, record, energy and force-with-energy walks of the pair-list kernels, built for AVX-512 and
// chosen at run time on processors that have it.
#include "nonbonded/pair_kernel_walks.h"

namespace CX
{

namespace
{

bool has_eight_lanes()
{
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("fma");
}

} // namespace

Block_walk Pair_lanes::eight_lane_block_walk(Task task, Switch_group group, int mode)
{
    return has_eight_lanes() ? block_walk_of<v8d>(task, group, mode) : nullptr;
}

Record_walk Pair_lanes::eight_lane_record_walk(Switch_group group, int mode)
{
    return has_eight_lanes() ? record_walk_of<v8d>(group, mode) : nullptr;
}

Energy_walk Pair_lanes::eight_lane_energy_walk(int mode)
{
    if (!has_eight_lanes())
        return nullptr;
    return mode == no_image ? &walk_energies<v8d, no_image> : &walk_energies<v8d, nearest_rounded>;
}

Force_energy_walk Pair_lanes::eight_lane_force_energy_walk(int mode, bool induction)
{
    return has_eight_lanes() ? force_energy_walk_of<v8d>(mode, induction) : nullptr;
}

Sift_walk Pair_lanes::eight_lane_sift_walk(int mode) { return has_eight_lanes() ? sift_walk_of<v8d>(mode) : nullptr; }

} // namespace CX
