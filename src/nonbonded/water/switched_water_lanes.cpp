// The switched water walk: the choice of the widest walk the processor allows, the two-lane walk
// every x86-64 processor runs, and the runs of blocks on several threads; the same choice for the
// sift of water partners.
#include "nonbonded/water/switched_water.h"

#include "core/dbc.h"
#include "core/thread_team.h"
#include "nonbonded/water/near_waters_kept.h"
#include "nonbonded/water/switched_water_lanes.h"
#include "nonbonded/water/thread_site_forces.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace CX
{

namespace
{

using Switched_water_lanes::Walk;
using Switched_water_lanes::Walk_function;
using Kept = Near_waters::Kept;

// The kept runs serve a walk unless they are stale (Near_waters::Kept::stale); else the walk sifts
// share t into them again, widened by the margin.
void keep_runs(Kept& kept, Walk& own, bool sift, int t)
{
    Kept_runs& runs = kept.runs[t];
    if (!sift) {
        own.kept = &runs;
        return;
    }
    own.sift_into = &runs;
    own.margin = kept.margin;
    kept.mark(kept.sifted_at, own.x, t);
}

// The walk over the blocks on several threads in shares (walk_shares), each over a run of whole
// blocks with forces of its own, summed afterwards in share order. The runs hold about the same
// number of partners. With kept, the moves of the shares of the molecules are measured first; each
// share keeps the runs of its blocks. Returns whether they sifted.
bool walk_on_threads(Walk_function chosen, const Walk& walk, std::size_t sites, int threads, Kept* kept,
                     const Water_parameters& terms, double margin)
{
    const int shares = Water_lanes::walk_shares(walk.block_count, threads);
    Thread_site_forces& thread_forces = Thread_site_forces::of_this_thread(shares);
    std::vector<long> share_beyond(shares, -1);
    std::vector<double> share_moves(shares, 0);
    const std::vector<long> before =
        kept ? std::vector<long>{} : Water_lanes::partners_before(walk.blocks, walk.block_count);
    bool sift = false;
    std::vector<Thread_site_forces::Written> written_here(kept ? 0 : shares);
    if (kept) {
        kept->prepare(walk.blocks, walk.block_count, sites, terms, shares, threads, margin, 0);
        in_shares(shares, threads,
                  [&](int t, int) { share_moves[t] = kept->largest_move(walk.x, kept->sifted_at, t); });
        // The kept reach changes only after the walk.
        sift = kept->stale(walk.reach, *std::max_element(share_moves.begin(), share_moves.end()));
    }
    in_shares(shares, threads, [&](int t, int size) {
        const auto [begin, end] = kept ? kept->block_share(t) : Water_lanes::block_share(before, t, size, threads);
        Walk own = walk;
        own.blocks = walk.blocks + begin;
        own.block_count = end - begin;
        if (!kept)
            written_here[t] = Thread_site_forces::written_by(walk.blocks, begin, end, sites);
        own.forces = thread_forces.zeroed(t, sites, kept ? kept->written_by(t) : written_here[t]);
        own.beyond = &share_beyond[t];
        if (kept)
            keep_runs(*kept, own, sift, t);
        chosen(own);
    });
    thread_forces.add_to(walk.forces, sites, shares, threads, kept ? kept->written : written_here);
    for (long beyond : share_beyond)
        if (beyond >= 0) {
            *walk.beyond = beyond;
            break;
        }
    return sift;
}

// The same on the calling thread.
bool walk_here(Walk_function chosen, Walk walk, std::size_t sites, Kept* kept, const Water_parameters& terms,
               double margin)
{
    bool sift = false;
    if (kept) {
        kept->prepare(walk.blocks, walk.block_count, sites, terms, 1, 1, margin, 0);
        sift = kept->stale(walk.reach, kept->largest_move(walk.x, kept->sifted_at, 0));
        keep_runs(*kept, walk, sift, 0);
    }
    chosen(walk);
    return sift;
}

// What kept runs were sifted for: the radius of their bound (none under the plain cut-off) and the
// box whose nearest images their distances take (none in no_image).
Water_parameters sifted_terms(const Switched_water_setup& setup, int mode)
{
    Water_parameters terms;
    terms.cutoff = setup.group == Switch_group::cutoff ? std::numeric_limits<double>::infinity() : setup.R;
    terms.box = mode != no_image;
    if (terms.box)
        std::copy(setup.kernel.edge, setup.kernel.edge + 3, terms.edge);
    return terms;
}

} // namespace

void add_switched_water_forces(const Switched_water_setup& setup, std::span<const Site> positions,
                               const std::vector<double>& charges, const std::vector<Water_block>& blocks,
                               std::span<Site> forces, Near_waters* near)
{
    const Kernel_setup& k = setup.kernel;
    const int mode = k.box ? k.image_mode : 0;
    if (blocks.empty() || mode < 0 || mode >= image_modes)
        return;
    const Pair_lanes::Constants constants = constants_of(k, setup.R, setup.w);
    const Pair_lanes::Axes axes = axes_of(k);
    const long sites = static_cast<long>(std::min({positions.size(), charges.size(), forces.size()}));
    long beyond = -1;
    Switched_water_lanes::Walk walk{positions.data(),
                                    charges.data(),
                                    setup.same_charges ? setup.charges : nullptr,
                                    blocks.data(),
                                    static_cast<long>(blocks.size()),
                                    &constants,
                                    &axes,
                                    {},
                                    {},
                                    0,
                                    setup.R,
                                    setup.reach,
                                    setup.unimaged_reach,
                                    forces.data(),
                                    sites,
                                    &beyond};
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            walk.A[a][b] = setup.A[a][b], walk.B[a][b] = setup.B[a][b];
    // Without a switch to 0 at R every listed pair counts.
    walk.near2 = std::numeric_limits<double>::infinity();
    if (setup.group != Switch_group::cutoff) {
        const double near = setup.R + 2 * setup.reach + 1e-6;
        walk.near2 = near * near;
    }
    Switched_water_lanes::Walk_function chosen = nullptr;
    if (k.widest_lanes >= 8)
        chosen = Switched_water_lanes::eight_lane_walk(setup.group, mode);
    if (!chosen && k.widest_lanes >= 4)
        chosen = Switched_water_lanes::four_lane_walk(setup.group, mode);
    if (!chosen)
        chosen = switched_water_walk_of<v2d>(setup.group, mode);
    const int threads = std::max(1, k.threads);
    Kept* kept = near ? &near->kept() : nullptr;
    const Water_parameters terms = sifted_terms(setup, mode);
    const double margin = Near_waters::switched_margin;
    const bool sifted = threads > 1 && blocks.size() > 1
                            ? walk_on_threads(chosen, walk, positions.size(), threads, kept, terms, margin)
                            : walk_here(chosen, walk, positions.size(), kept, terms, margin);
    if (beyond >= 0) {
        if (near)
            near->forget();
        CX_FLAW("A water pair list names atom record " + Text(beyond) + " of " + Text(sites) + "; rebuild the list.");
    }
    if (sifted)
        kept->sifted(setup.reach);
}

Near_water_sift near_water_sift_of(int widest)
{
    Near_water_sift chosen = nullptr;
    if (widest >= 8)
        chosen = Switched_water_lanes::eight_lane_near();
    if (!chosen && widest >= 4)
        chosen = Switched_water_lanes::four_lane_near();
    return chosen ? chosen : &near_oxygens<v2d>;
}

} // namespace CX
