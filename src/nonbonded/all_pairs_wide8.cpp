// The eight-lane rows of the all-pairs walk, built for AVX-512 and chosen at run time on processors
// that have it.
#include "nonbonded/all_pairs_rows.h"

namespace CX
{

All_pairs_lanes::Row_walk All_pairs_lanes::eight_lane_row_walk(Row_kind kind)
{
    const bool lanes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                       __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("fma");
    return lanes ? row_walk_of<v8d>(kind) : nullptr;
}

} // namespace CX
