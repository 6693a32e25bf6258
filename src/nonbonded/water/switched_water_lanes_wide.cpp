// The switched water walks and the sift of water partners in four lanes, built for AVX2 and FMA
// and chosen at run time on processors that have them.
#include "nonbonded/water/switched_water_lanes.h"

namespace CX
{

namespace
{

bool has_four_lanes() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }

} // namespace

Switched_water_lanes::Walk_function Switched_water_lanes::four_lane_walk(Switch_group group, int mode)
{
    return has_four_lanes() ? switched_water_walk_of<v4d>(group, mode) : nullptr;
}

Switched_water_lanes::Near_function Switched_water_lanes::four_lane_near()
{
    return has_four_lanes() ? &near_oxygens<v4d> : nullptr;
}

} // namespace CX
