// The water pair walks in eight lanes, built for AVX-512 and chosen at run time on processors that
// have it.
#include "nonbonded/water/water_lanes.h"

namespace CX
{

Water_lanes::Walk_function Water_lanes::eight_lane_walk(bool box, bool energy, bool forces, Switch_group inner)
{
    if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512dq") ||
        !__builtin_cpu_supports("avx512vl") || !__builtin_cpu_supports("fma"))
        return nullptr;
    return water_walk_of<v8d>(box, energy, forces, inner);
}

} // namespace CX
