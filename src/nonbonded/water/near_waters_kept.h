// What the water walks keep between calls (the kept partners, README.md): the outer walk's pieces
// or the switched walk's runs, one per share of the blocks, and the rule that says when they are stale.
#pragma once

#include "core/thread_team.h"
#include "nonbonded/water/thread_site_forces.h"
#include "nonbonded/water/water_lanes.h"
#include "nonbonded/water/water_pairs.h"
#include "nonbonded/water/water_walk_order.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace CX
{

namespace Water_lanes
{

// Share t of a team's over count things, as [begin, end).
inline std::pair<long, long> share(long count, int t, int team)
{
    const long per = (count + team - 1) / team;
    const long begin = std::min(count, t * per);
    return {begin, std::min(count, begin + per)};
}

// The partners listed before each block and in all of them, the blocks' share of a walk's work:
// the lists of a water box hold up to twice as many partners in some runs of blocks as in others.
inline std::vector<long> partners_before(const Water_block* blocks, long count)
{
    std::vector<long> before(count + 1, 0);
    for (long b = 0; b < count; ++b)
        before[b + 1] = before[b] + static_cast<long>(blocks[b].partners.size()) + 1;
    return before;
}

// Share t of `shares` runs of blocks on `threads` threads, as [begin, end), before as
// partners_before gives it: each thread's run holds about the same number of partners, cut into
// its shares as loop_share cuts a loop's.
inline std::pair<long, long> block_share(const std::vector<long>& before, int t, int shares, int threads)
{
    const auto first = [&](int u) {
        const auto [above, below] = share_start(u, shares, threads);
        const long partners = static_cast<long>(before.back() * above / below);
        return static_cast<long>(std::lower_bound(before.begin(), before.end() - 1, partners) - before.begin());
    };
    return {first(t), first(t + 1)};
}

// The shares a walk of `blocks` blocks on threads is cut into: up to four a thread, so that a
// thread that runs late (other work on its processor, a slower core) leaves its later, smaller
// shares to the others, but of some 100 blocks at least: smaller shares cost more in forces of
// their own than they save. Each share has forces of its own, summed in share order, so that a
// thread count repeats its results.
inline int walk_shares(long blocks, int threads)
{
    return threads <= 1 ? 1 : static_cast<int>(std::clamp(blocks / (100L * threads), 1L, 4L)) * threads;
}

// How far the hydrogens of the molecules the blocks name lie from their oxygens, how far the
// oxygens have moved since the last sift and since the last class sift, their charges where all
// have the same, and whether all are in one part.
struct Molecules {
    bool any = false;
    double reach = 0, moved = 0, moved_since_classed = 0;
    bool same_charges = true, one_part = true;
    double charges[3] = {0, 0, 0};
    int part = 0;

    // Takes in the molecules of another share.
    void add(const Molecules& other);
    // The walk with these molecules' bound and shared charges; they outlive it.
    Walk apply_to(Walk walk) const;
};

} // namespace Water_lanes

// Why the kept partners and their classes hold while stale() and classes_stale() say no: README.md,
// invariants 1 and 2. How near half a box edge a pair lies only chooses its path; the walk tests it.
struct Near_waters::Kept {
    // Å: rounding of the distances compared is far below this.
    static constexpr double slack = 1e-6;

    // Each share's part: the outer walk's pieces, or the switched walk's runs.
    std::vector<Water_lanes::Near_piece> pieces;
    std::vector<Water_lanes::Kept_runs> runs;
    // The oxygens the blocks name, and their positions at the last sift and class sift.
    std::vector<int> named;
    std::vector<Site> sifted_at, classed_at;
    // The reach at the last sift and class sift (Å), and whether the pieces hold a sift of these
    // blocks and its classes.
    double reach = 0, class_reach = 0;
    bool valid = false, classed_valid = false;
    long sifts = 0, classings = 0;
    // What the pieces were sifted from, and the terms they serve.
    const Water_block* blocks = nullptr;
    long block_count = 0;
    std::size_t sites = 0;
    Water_parameters parameters;
    int shares = 0, share_threads = 0;
    double margin = 0, class_margin = 0;
    // The outer walk's molecules in the order its list names them.
    Water_walk_order order;
    // The partners before each block (Water_lanes::partners_before), which cut the blocks into
    // shares, and the chunks of sites each share writes, found by its first walk of these blocks.
    std::vector<long> partners_before;
    std::vector<Thread_site_forces::Written> written;

    // The pieces and runs are stale.
    void forget_pieces() { valid = false, blocks = nullptr; }

    // Forgets the kept partners unless they were sifted from the same blocks for the same terms in
    // as many shares on as many threads; names the oxygens again then, on up to `threads` threads.
    void prepare(const Water_block* blocks_now, long block_count_now, std::size_t sites_now,
                 const Water_parameters& terms, int shares_now, int threads, double margin_now,
                 double class_margin_now);

    // Share t of the blocks prepared, as [begin, end).
    std::pair<long, long> block_share(int t) const
    {
        return Water_lanes::block_share(partners_before, t, shares, share_threads);
    }
    // The chunks of sites share t writes.
    const Thread_site_forces::Written& written_by(int t)
    {
        if (written[t].empty()) {
            const auto [begin, end] = block_share(t);
            written[t] = Thread_site_forces::written_by(blocks, begin, end, sites);
        }
        return written[t];
    }

    // The molecules of share t of the named ones, with their moves since the last sift.
    Water_lanes::Molecules measure(const Water_lanes::Walk& walk, int t) const;
    // The farthest an oxygen of share t of the named ones has moved since it was marked in at (Å).
    double largest_move(const Site* x, const std::vector<Site>& at, int t) const;
    // Marks where the oxygens of share t of the named ones lie now in at.
    void mark(std::vector<Site>& at, const Site* x, int t) const;

    // Whether the pieces may miss a molecule pair, at this reach after these moves (Å).
    bool stale(double reach_now, double moved) const
    {
        return !valid || !(reach_now + moved <= reach + margin / 2 - slack);
    }
    // Whether the classes of the pieces may no longer hold for the molecules now.
    bool classes_stale(const Water_lanes::Molecules& all) const;

    // Walks share t of the outer walk's blocks (own names them) with the bound of all the
    // molecules, sifting its piece first where sift is set and classing its pairs where classify is.
    void walk_share(Water_lanes::Walk_function chosen, Water_lanes::Walk own, const Water_lanes::Molecules& all,
                    bool sift, bool classify, int t);

    // After every share has sifted, at this reach, or classed.
    void sifted(double reach_now);
    void classed(const Water_lanes::Molecules& all);
};

} // namespace CX
