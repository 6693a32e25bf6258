#include "nonbonded/pair_list.h"

#include <cmath>
#include <cstdlib>

namespace CX
{

namespace
{

int lanes_asked()
{
    const char* asked = std::getenv("TIDEWELL_KERNEL_LANES");
    const int lanes = asked ? std::atoi(asked) : 8;
    return lanes == 2 || lanes == 4 ? lanes : 8;
}

} // namespace

Pair_list_settings& pair_list_settings()
{
    static Pair_list_settings settings = [] {
        Pair_list_settings made;
        made.widest_kernel_lanes = lanes_asked();
        return made;
    }();
    return settings;
}

bool avx512_lanes_allowed()
{
    static const bool avx512 = __builtin_cpu_supports("avx512f");
    return avx512 && pair_list_settings().widest_kernel_lanes >= 8;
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

double anint(double x) { return x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5); }

} // namespace CX
