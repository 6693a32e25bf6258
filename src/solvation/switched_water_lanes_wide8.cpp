// The switched water walks in eight lanes, built for AVX-512 and chosen at run time on processors
// that have it.
#include "solvation/switched_water_lanes.h"

namespace CX
{

Switched_water_lanes::Walk_function Switched_water_lanes::eight_lane_walk(Switch_group group, int mode)
{
    if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512dq") ||
        !__builtin_cpu_supports("avx512vl") || !__builtin_cpu_supports("fma"))
        return nullptr;
    return switched_water_walk_of<v8d>(group, mode);
}

} // namespace CX
