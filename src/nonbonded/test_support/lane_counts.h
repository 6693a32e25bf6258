// The lane counts a kernel test asks for, kept to those this processor runs: the kernels take
// fewer lanes where the processor lacks the instructions of more, and a case of eight lanes that
// ran four would pass unseen. Each count left out is said to be skipped, with the reason.
#pragma once

#include "testing/test.h"

#include <initializer_list>
#include <vector>

namespace CX
{

// Why the kernels of that many lanes cannot run on this processor; null where they can.
inline const char* lanes_missing_here(int lanes)
{
    if (lanes >= 8 && !(__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("fma")))
        return "eight lanes: the processor has no AVX-512";
    if (lanes >= 4 && !(__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")))
        return "four lanes: the processor has no AVX2 and FMA";
    return nullptr;
}

inline std::vector<int> lanes_here(Test& test, std::initializer_list<int> asked)
{
    std::vector<int> kept;
    for (int lanes : asked)
        if (const char* why = lanes_missing_here(lanes))
            test.skip(why);
        else
            kept.push_back(lanes);
    return kept;
}

} // namespace CX
