// The switched water walks in four lanes, built for AVX2 and FMA and chosen at run time on
// processors that have them.
#include "solvation/switched_water_lanes.h"

namespace CX
{

Switched_water_lanes::Walk_function Switched_water_lanes::four_lane_walk(Switch_group group, int mode)
{
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma"))
        return nullptr;
    return switched_water_walk_of<v4d>(group, mode);
}

} // namespace CX
