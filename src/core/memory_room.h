// How much more memory this process can take before the machine or its own limits refuse it,
// so that work that knows its size beforehand can refuse to start instead of being killed.
// Bytes.
#pragma once

#include "core/text.h"

namespace CX
{

struct Memory_room {
    // The machine's available memory (MemAvailable of /proc/meminfo); infinite when unknown.
    double available;
    // The room under the process's limit on its address space (RLIMIT_AS less its VmSize) and on
    // its data (RLIMIT_DATA less its VmData); infinite without a limit.
    double address_space;
    double data;

    double least() const;
    // What sets the least: "the machine's available memory", "the process's limit on its address
    // space (RLIMIT_AS)", "the process's limit on its data (RLIMIT_DATA)".
    Text bound() const;
};

Memory_room memory_room();

} // namespace CX
