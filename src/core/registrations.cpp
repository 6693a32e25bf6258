// Ordered registration lists.
#include "core/registrations.h"

#include "core/dbc.h"

namespace CX
{

void Ordered_registrations::add(int place, const Text& what, Step step)
{
    steps_.emplace(place, std::make_pair(what, step));
}

void Ordered_registrations::run() const
{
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

} // namespace CX
