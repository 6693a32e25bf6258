/*
 * Estimates the bytes of stored pair lists from the mean number of pairs within the radius, and
 * turns that into a choice that holds until forget().
 */
#include "nonbonded/list_memory.h"

#include "core/allocation.h"
#include "core/memory_room.h"
#include "core/text.h"
#include "core/user.h"

#include <algorithm>
#include <numbers>
#include <utility>

namespace CX
{

List_memory list_memory(double atoms, const double edge[3], double radius, double room)
{
    const double volume = edge[0] * edge[1] * edge[2];
    // Capped at 1 for a sphere larger than the box; radius 18 in a 40 Å cube gives 24429 / 64000,
    // about 0.38.
    const double share = std::min(1.0, 4 * std::numbers::pi * radius * radius * radius / (3 * volume));
    List_memory m;
    m.stored = stored_bytes_per_pair * share * atoms * std::max(0.0, atoms - 1) / 2;
    m.walked = walked_bytes_per_atom * atoms;
    m.walk = m.stored > room / 2;
    return m;
}

bool Box_walk_choice::walks(int atoms, const double edge[3], double radius, double room)
{
    // told_ outlasts forget(), and a choice to store resets it, so a later turn to walking is told
    // again.
    if (walk_ < 0) {
        const List_memory memory = list_memory(atoms, edge, radius, room < 0 ? memory_room().least() : room);
        walk_ = memory.walk;
        // Said once while the choice stays from start to start.
        if (std::exchange(told_, memory.walk) != memory.walk && memory.walk)
            user().info("The pair lists of the " + Text(atoms) + " atoms would take about " +
                        byte_size_text(memory.stored) + "; their pairs are walked at every step instead.");
    }
    return walk_ > 0;
}

} // namespace CX
