// The water pair terms in packed lanes: the choice of the widest walk the processor allows, and the
// two-lane walk every x86-64 processor runs.
#include "solvation/water_lanes.h"

#include "core/dbc.h"

namespace CX
{

void water_water_terms(std::span<const Site> positions, const std::vector<double>& charges,
                       const std::vector<int>& parts, const std::vector<Water_block>& blocks,
                       const Water_parameters& parameters, Water_energy* energy, std::span<Site> forces,
                       Water_virial* virial, int widest_lanes)
{
    const bool with_forces = !forces.empty();
    CX_REQUIRE(!with_forces || virial, "The water pair forces need a virial to add to.");
    if (!energy && !with_forces)
        return;
    const Walk walk{positions.data(), charges.data(), parts.data(),  blocks.data(), static_cast<long>(blocks.size()),
                    &parameters,      energy,         forces.data(), virial};
    Walk_function chosen = nullptr;
    if (widest_lanes >= 8)
        chosen = eight_lane_walk(parameters.box, energy, with_forces);
    if (!chosen && widest_lanes >= 4)
        chosen = four_lane_walk(parameters.box, energy, with_forces);
    if (!chosen)
        chosen = water_walk_of<v2d>(parameters.box, energy, with_forces);
    chosen(walk);
}

} // namespace CX
