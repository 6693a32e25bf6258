/*
 * Fills blank pair blocks and records with slots marked empty by a negative A, and settles once
 * per process which lane widths the environment and processor allow.
 */
#include "nonbonded/pair_list.h"

#include <cmath>
#include <cstdlib>

namespace CX
{

int kernel_lanes_of_environment()
{
    static const int lanes = [] {
        const char* asked = std::getenv("TIDEWELL_KERNEL_LANES");
        // Text that is not a number reads as 0 and so gives 8, as does 16; 4 stays 4.
        const int read = asked ? std::atoi(asked) : 8;
        return read == 2 || read == 4 ? read : 8;
    }();
    return lanes;
}

bool avx512_lanes_allowed()
{
    static const bool avx512 = __builtin_cpu_supports("avx512f");
    return avx512 && kernel_lanes_of_environment() >= 8;
}

Pair_block::Pair_block(int atom) : atom(atom)
{
    for (Pair_entry& entry : entries)
        entry = {atom, -1.0f, 0.0f};
}

void Pair_block::clear()
{
    atom = -1;
    for (Pair_entry& entry : entries)
        entry = {-1, -1.0f, 0.0f};
}

Pair_record::Pair_record(int atom)
    : atom(atom), partner_1(atom), A1(-1.0f), B1(0.0f), partner_2(atom), A2(-1.0f), B2(0.0f)
{
}

// For −2.5 it truncates −3.0, giving −3.
double anint(double x) { return x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5); }

} // namespace CX
