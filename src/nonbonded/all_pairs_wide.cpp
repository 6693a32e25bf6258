// The four-lane rows of the all-pairs walk, built for AVX2 and FMA and chosen at run time on
// processors that have them.
#include "nonbonded/all_pairs_rows.h"

namespace CX
{

All_pairs_lanes::Row_walk All_pairs_lanes::four_lane_row_walk(Row_kind kind)
{
    const bool lanes = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return lanes ? row_walk_of<v4d>(kind) : nullptr;
}

} // namespace CX
