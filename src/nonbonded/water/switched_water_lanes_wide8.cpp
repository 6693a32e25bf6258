// The switched water walks and the sift of water partners in eight lanes, built for AVX-512 and
// chosen at run time on processors that have it.
#include "nonbonded/water/switched_water_lanes.h"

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

Switched_water_lanes::Walk_function Switched_water_lanes::eight_lane_walk(Switch_group group, int mode)
{
    return has_eight_lanes() ? switched_water_walk_of<v8d>(group, mode) : nullptr;
}

Switched_water_lanes::Near_function Switched_water_lanes::eight_lane_near()
{
    return has_eight_lanes() ? &near_oxygens<v8d> : nullptr;
}

} // namespace CX
