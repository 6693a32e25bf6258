// The switched short-range forces of an inner multiple-time-step level between three-site waters
// (the oxygen at o, its hydrogens at o + 1 and o + 2), one molecule pair to a lane: for each of the
// nine site pairs the force of the switched record walks of the pair-list kernels (pair_kernels.h),
// with A and B held in single precision as pair records hold them. Lengths in Å, forces in
// kcal/(mol·Å), charges in e.
#pragma once

#include "nonbonded/pair_kernels.h"
#include "nonbonded/water/water_pairs.h"

#include <limits>
#include <span>
#include <vector>

namespace CX
{

struct Switched_water_setup {
    // Cut-off, dielectric, box, image mode, threads and widest lanes, as for the pair kernels.
    Kernel_setup kernel;
    Switch_group group = Switch_group::cubic;
    double R = 0, w = 0; // the switch's outer radius and width, Å
    // No hydrogen of the blocks' molecules lies farther from its oxygen (Å, nearest image), nor
    // without images (infinite where not known).
    double reach = 0, unimaged_reach = std::numeric_limits<double>::infinity();
    // Whether every molecule of the blocks has the charges of sites 0, 1 and 2 below (e).
    bool same_charges = false;
    double charges[3] = {0, 0, 0};
    // A/r¹² − B/r⁶ of site a of one molecule with site b of another (0 the oxygen).
    float A[3][3] = {}, B[3][3] = {};
};

// Adds the forces of the molecule pairs of the blocks to forces, leaving out those beyond the
// bound R + 2r. On setup.kernel.threads threads, in shares summed in share order. Blocks that
// name a molecule beyond the positions throw a Flaw. With near, the walks keep their runs there
// between calls: the forces are those without to rounding (README.md, invariant 4).
void add_switched_water_forces(const Switched_water_setup& setup, std::span<const Site> positions,
                               const std::vector<double>& charges, const std::vector<Water_block>& blocks,
                               std::span<Site> forces, Near_waters* near = nullptr);

// Whether one walk of the water pairs with these parameters can give the switched forces of
// inner alongside (water_terms_with_switched): in a box, at the nearest image, with R clearly
// inside both cut-offs.
bool switched_fits_water_walk(const Switched_water_setup& inner, const Water_parameters& parameters);

// The water pair forces of water_water_terms over blocks (with their virial, no energies) and,
// from the same walk, the forces add_switched_water_forces gives with inner, added to
// inner_forces: equal to both to rounding where blocks hold every molecule pair with a site pair
// within inner.R that the inner level's blocks hold. Returns false, adding nothing, where one walk
// cannot give both: under the plain cut-off, without a box, an image convention other than the
// nearest image, another box, or a radius R not clearly inside both cut-offs.
bool water_terms_with_switched(std::span<const Site> positions, const std::vector<double>& charges,
                               const std::vector<int>& parts, const std::vector<Water_block>& blocks,
                               const Water_parameters& parameters, std::span<Site> forces,
                               Water_virial* virial, const Switched_water_setup& inner, std::span<Site> inner_forces,
                               int widest_lanes = 8, int threads = 1, Near_waters* near = nullptr);

// Writes the partners[0 .. count) of the oxygen at o (places of their oxygens; negative ones are
// skipped) whose oxygens lie within bound2 (squared, Å²) of it, at the nearest image along axes
// of these edges and their inverses (both 0 without a box), to out in order; returns how many. out
// has room for count and eight more.
using Near_water_sift = int (*)(const Site* x, int o, const int* partners, int count, double bound2, const double edge[3],
                                const double inverse[3], int* out);

// That sift in the widest lanes that the processor and `widest` allow.
Near_water_sift near_water_sift_of(int widest);

} // namespace CX
