#include "nonbonded/list_memory.h"

#include <algorithm>
#include <numbers>

namespace CX
{

List_memory list_memory(double atoms, const double edge[3], double radius, double room)
{
    const double volume = edge[0] * edge[1] * edge[2];
    const double share = std::min(1.0, 4 * std::numbers::pi * radius * radius * radius / (3 * volume));
    List_memory m;
    m.stored = stored_bytes_per_pair * share * atoms * std::max(0.0, atoms - 1) / 2;
    m.walked = walked_bytes_per_atom * atoms;
    m.walk = m.stored > room / 2;
    return m;
}

} // namespace CX
