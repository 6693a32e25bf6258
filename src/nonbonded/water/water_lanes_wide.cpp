// The water pair walks in four lanes, built for AVX2 and FMA and chosen at run time on processors
// that have them.
#include "nonbonded/water/water_lanes.h"

namespace CX
{

Water_lanes::Walk_function Water_lanes::four_lane_walk(bool box, bool energy, bool forces, Switch_group inner)
{
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma"))
        return nullptr;
    return water_walk_of<v4d>(box, energy, forces, inner);
}

} // namespace CX
