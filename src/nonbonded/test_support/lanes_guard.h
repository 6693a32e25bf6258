// Restores the process-wide lane limit of the pair kernels when a test that changes it leaves.
#pragma once

#include "nonbonded/pair_list.h"

namespace CX
{

struct Lanes_guard {
    int lanes = pair_list_settings().widest_kernel_lanes;
    ~Lanes_guard() { pair_list_settings().widest_kernel_lanes = lanes; }
};

} // namespace CX
