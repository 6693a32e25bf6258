// The water list's molecules in the order the list first names them.
#include "nonbonded/water/water_walk_order.h"

#include "core/thread_team.h"

#include <algorithm>

namespace CX
{

// Renumbers the molecules of a pair list so that those walked one after another also lie together
// in memory, three sites each. lay_out builds the order and rewrites the blocks in it, gather
// copies the molecules' data in, and put_back copies the forces out. A layout is recognised by the
// list's address, block count and site count, so a list rewritten in place needs forget() before
// lay_out.
bool Water_walk_order::lay_out(const std::vector<Water_block>& blocks, std::size_t sites, int team)
{
    if (source_ == blocks.data() && block_count_ == blocks.size() && sites_ == sites)
        return false;
    source_ = blocks.data(), block_count_ = blocks.size(), sites_ = sites;
    // Maps an oxygen's site to its first site in the layout, -1 while unplaced: blocks starting at
    // 6 and then 0, with partner 3, put 6 at 0, 0 at 3 and 3 at 6.
    std::vector<int> place(sites, -1);
    oxygens_.clear();
    usable_ = true;
    const auto inside = [sites](int o) { return o >= 0 && static_cast<std::size_t>(o) + 3 <= sites; };
    const auto placed = [&](int o) { return inside(o) && place[o] >= 0; };
    const auto place_of = [&](int o) {
        if (!inside(o)) {
            usable_ = false;
            return -1;
        }
        if (place[o] < 0)
            place[o] = static_cast<int>(3 * oxygens_.size()), oxygens_.push_back(o);
        return place[o];
    };
    // The oxygens walked first, in the order walked, then the partners no walk starts from, in the
    // order first named: the few blocks that name one are found on the team and placed here in
    // order, and every block's partners then take their places on the team.
    const std::size_t count = blocks.size();
    blocks_.resize(count);
    for (std::size_t b = 0; b < count; ++b)
        blocks_[b].atom = place_of(blocks[b].atom);
    // Chars rather than bools, because vector<bool> packs neighbours into shared bytes that
    // threads cannot write independently.
    std::vector<char> names_unplaced(count, 0);
    for_each_index(count, team, [&](std::size_t b) {
        const std::vector<int>& partners = blocks[b].partners;
        // An oxygen out of range also counts as unplaced, so that the serial pass hands it to
        // place_of, which clears usable_.
        names_unplaced[b] = std::any_of(partners.begin(), partners.end(), [&](int o) { return o >= 0 && !placed(o); });
    });
    for (std::size_t b = 0; b < count && usable_; ++b)
        for (std::size_t k = 0; names_unplaced[b] && k < blocks[b].partners.size(); ++k)
            if (blocks[b].partners[k] >= 0)
                place_of(blocks[b].partners[k]);
    // place is indexed unchecked here, so every non-negative partner must already be in range and
    // placed; negative entries are copied unchanged.
    if (usable_)
        for_each_index(count, team, [&](std::size_t b) {
            const std::vector<int>& partners = blocks[b].partners;
            std::vector<int>& to = blocks_[b].partners;
            to.resize(partners.size());
            for (std::size_t k = 0; k < partners.size(); ++k)
                to[k] = partners[k] < 0 ? partners[k] : place[partners[k]];
        });
    const std::size_t laid = 3 * oxygens_.size();
    x.resize(laid), q.resize(laid), parts.resize(laid);
    return true;
}

void Water_walk_order::gather(const Site* positions, const double* charges, const int* part_numbers,
                              const Site* forces_in, const Site* inner, int team)
{
    if (forces_in)
        forces.resize(x.size());
    if (inner)
        inner_forces.resize(x.size());
    for_each_index(static_cast<long>(oxygens_.size()), team, [&](long m) {
        const int o = oxygens_[m];
        for (int s = 0; s < 3; ++s) {
            const long k = 3 * m + s;
            x[k] = positions[o + s], q[k] = charges[o + s], parts[k] = part_numbers[o + s];
            if (forces_in)
                forces[k] = forces_in[o + s];
            if (inner)
                inner_forces[k] = inner[o + s];
        }
    });
}

// Assigns rather than adds, since gather brought in the forces already there; pass only arrays
// whose counterparts gather was given.
void Water_walk_order::put_back(Site* forces_out, Site* inner, int team) const
{
    for_each_index(static_cast<long>(oxygens_.size()), team, [&](long m) {
        const int o = oxygens_[m];
        for (int s = 0; s < 3; ++s) {
            if (forces_out)
                forces_out[o + s] = forces[3 * m + s];
            if (inner)
                inner[o + s] = inner_forces[3 * m + s];
        }
    });
}

} // namespace CX
