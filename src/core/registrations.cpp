// Ordered registration lists.
#include "core/registrations.h"

#include "core/dbc.h"
#include "core/id.h"
#include "core/logger.h"
#include "core/prototype_repository.h"

namespace CX
{

void Ordered_registrations::add(int place, const Text& what, Step step)
{
    // The multimap keeps both steps when a place is taken twice, so that run() can name the two in
    // its message.
    steps_.emplace(place, std::make_pair(what, step));
}

void Ordered_registrations::run() const
{
    // Equal places lie side by side in the map, so comparing neighbours is enough: with places 1,
    // 2, 2 the second and third clash. The whole list is checked before the first step runs, so a
    // clash leaves nothing half registered.
    for (auto step = steps_.begin(); step != steps_.end(); ++step) {
        const auto next = std::next(step);
        CX_REQUIRE(next == steps_.end() || next->first != step->first, "Registrations " + step->second.first + " and " +
                                                                           next->second.first + " share place " +
                                                                           Text(step->first) + ".");
    }
    for (const auto& [place, step] : steps_)
        step.second();
}

std::vector<std::pair<int, Text>> Ordered_registrations::steps() const
{
    std::vector<std::pair<int, Text>> listed;
    for (const auto& [place, step] : steps_)
        listed.emplace_back(place, step.first);
    return listed;
}

// The list is made on the first call, so it is there whichever start-up code asks first.
Ordered_registrations& core_prototype_registrations()
{
    static Ordered_registrations list;
    return list;
}

Ordered_registrations& console_registrations()
{
    static Ordered_registrations list;
    return list;
}

Ordered_registrations& graphic_registrations()
{
    static Ordered_registrations list;
    return list;
}

// Rows of one table may go to different lists. Adding the same table twice would put two steps at
// each of its places, which run() rejects.
void add_start_steps(std::span<const Start_step> steps)
{
    for (const Start_step& row : steps)
        row.list().add(row.place, row.what, row.step);
}

void start_core()
{
    add_std_streams_module();
    // The table holds functions only: the Default_id is made when the list runs, not here.
    static const Start_step steps[] = {
        // Every atom and bond takes its identity from this prototype, so it comes first.
        {core_prototype_registrations, Start_place::identity, "identity", [] { adopt_prototype<ID>(new Default_id); }},
    };
    add_start_steps(steps);
}

} // namespace CX
