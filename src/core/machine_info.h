// What the machine offers for parallel work: processor cores and hardware threads counted
// once per process with hwloc, and whether the system is 64-bit.
#pragma once

namespace CX
{

struct Machine_info {
    Machine_info();
    // Processor cores; hardware threads (processing units).
    int cores;
    int processing_units;
    bool is_64bit_os;
};

// The one record of the process, built on first call.
const Machine_info& machine_info();

// Decided when the program is built: a 64-bit program runs on a 64-bit system.
bool is_64bit_system();

} // namespace CX
