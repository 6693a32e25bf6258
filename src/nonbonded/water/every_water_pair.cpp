#include "nonbonded/water/every_water_pair.h"

#include "core/thread_team.h"

#include <algorithm>

namespace CX
{

namespace
{

// Partners laid out for one walk: enough that the walk's shares keep the threads busy, few enough
// to stay small beside the model.
constexpr long partners_per_walk = 1L << 23;

} // namespace

void every_water_pair_terms(std::span<const Site> positions, const std::vector<double>& charges,
                            const std::vector<int>& parts, const std::vector<Water_block>& oxygens,
                            const Water_parameters& parameters, Water_energy* energy, std::span<Site> forces,
                            Water_virial* virial, int widest_lanes, int threads, std::vector<Water_block>& scratch)
{
    const int m = static_cast<int>(oxygens.size());
    for (int first = 0; first + 1 < m;) {
        // Block k pairs with the m − 1 − k later oxygens.
        int end = first;
        for (long partners = 0; end + 1 < m && (end == first || partners + (m - 1 - end) <= partners_per_walk); ++end)
            partners += m - 1 - end;
        scratch.resize(end - first);
        for_each_index(end - first, threads, [&](int b) {
            Water_block& block = scratch[b];
            block.atom = oxygens[first + b].atom;
            block.partners.resize(m - 1 - (first + b));
            for (int k = first + b + 1; k < m; ++k)
                block.partners[k - (first + b + 1)] = oxygens[k].atom;
        });
        water_water_terms(positions, charges, parts, scratch, parameters, energy, forces, virial, widest_lanes,
                          threads);
        first = end;
    }
}

} // namespace CX
