// The molecules of a water list laid out in the order the outer walk starts from them, so that its
// consecutive work reads and writes nearby memory: made once per list, the positions gathered into
// it and the forces put back at every walk.
#pragma once

#include "nonbonded/site.h"
#include "nonbonded/water/water_pairs.h"

#include <cstddef>
#include <vector>

namespace CX
{

class Water_walk_order
{
public:
    // Lays the molecules of the blocks out again, on up to team threads, unless they are those laid
    // out last; returns whether it did. Blocks that name a molecule past the sites are not laid out
    // (usable() false).
    bool lay_out(const std::vector<Water_block>& blocks, std::size_t sites, int team);
    // The list has changed.
    void forget() { source_ = nullptr; }
    bool usable() const { return usable_; }

    // The blocks with the molecules' places in the layout.
    const std::vector<Water_block>& blocks() const { return blocks_; }
    std::size_t sites() const { return x.size(); }

    // Takes the molecules' positions, charges, parts and the forces to add to (either may be null)
    // into the layout, on up to team threads.
    void gather(const Site* positions, const double* charges, const int* part_numbers, const Site* forces,
                const Site* inner, int team);
    // Puts the laid-out forces back in place of those gathered.
    void put_back(Site* forces, Site* inner, int team) const;
    // The oxygen of each molecule laid out, in layout order.
    const std::vector<int>& oxygens() const { return oxygens_; }

    std::vector<Site> x, forces, inner_forces;
    std::vector<double> q;
    std::vector<int> parts;

private:
    const Water_block* source_ = nullptr;
    std::size_t block_count_ = 0, sites_ = 0;
    bool usable_ = false;
    // The oxygen of each molecule laid out, in layout order.
    std::vector<int> oxygens_;
    std::vector<Water_block> blocks_;
};

} // namespace CX
