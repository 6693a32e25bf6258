// Machine information from hwloc, with the thread count of the standard library as fallback.
#include "core/machine_info.h"

#include <hwloc.h>
#include <thread>

namespace CX
{

namespace
{

// Objects of the type at its one depth; 0 when unknown, -1 when at several depths.
int count_of(hwloc_topology_t topology, hwloc_obj_type_t type)
{
    const int depth = hwloc_get_type_depth(topology, type);
    if (depth == HWLOC_TYPE_DEPTH_UNKNOWN)
        return 0;
    if (depth == HWLOC_TYPE_DEPTH_MULTIPLE)
        return -1;
    return static_cast<int>(hwloc_get_nbobjs_by_depth(topology, depth));
}

} // namespace

Machine_info::Machine_info() : cores(0), processing_units(0), is_64bit_os(is_64bit_system())
{
    hwloc_topology_t topology;
    if (hwloc_topology_init(&topology) == 0) {
        if (hwloc_topology_load(topology) == 0) {
            cores = count_of(topology, HWLOC_OBJ_CORE);
            processing_units = count_of(topology, HWLOC_OBJ_PU);
        }
        hwloc_topology_destroy(topology);
    }
    if (cores < 1) {
        const int threads = static_cast<int>(std::thread::hardware_concurrency());
        cores = processing_units = threads > 0 ? threads : 1;
    }
    if (processing_units < cores)
        processing_units = cores;
}

const Machine_info& machine_info()
{
    static const Machine_info info;
    return info;
}

bool is_64bit_system() { return sizeof(void*) == 8; }

} // namespace CX
