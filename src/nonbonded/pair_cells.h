// The atoms of a non-periodic system sorted into cells of space, so that pair loops with a cut-off
// visit only nearby partners, each through a few contiguous runs of the sorted order.
#pragma once

#include <array>
#include <span>
#include <vector>

namespace CX
{

// A run [begin, end) of places in the sorted order.
struct Place_range {
    int begin, end;
};

class Pair_cells
{
public:
    // Sorts the positions (Å) into cells no narrower than a third of the cutoff (Å), or, where
    // that visits hardly fewer pairs, into slabs along the longest extent: each atom a run of the
    // partners less than the cut-off farther along. An infinite cut-off, or cells = false, keeps
    // one cell: the atoms in their own order, every pair a partner.
    void build(std::span<const std::array<double, 3>> positions, double cutoff, bool cells = true);

    // order()[k]: the atom at sorted place k; place()[i]: the sorted place of atom i.
    const std::vector<int>& order() const { return order_; }
    const std::vector<int>& place() const { return place_; }

    // The runs of sorted places holding every partner j > k of the atom at place k that lies within
    // the cut-off (and others near it). The first run may start at or below k: loops start it at
    // k + 1; every other run lies wholly above k.
    std::span<const Place_range> partner_ranges(int k) const
    {
        const int c = cell_of_[k];
        return {ranges_.data() + first_range_[c], ranges_.data() + first_range_[c + 1]};
    }

private:
    void sort_into_cells(std::span<const std::array<double, 3>> positions);
    void collect_ranges();
    void sort_into_slab(std::span<const std::array<double, 3>> positions, int axis);
    // About how many pairs the runs make the loops visit.
    double visited_pairs() const;

    double edge_ = 0, cutoff_ = 0;
    std::array<double, 3> low_{};
    std::array<int, 3> count_{1, 1, 1};
    int reach_ = 0; // cells a partner within the cut-off can lie away on each axis
    std::vector<int> order_, place_, cell_of_, cell_start_, first_range_;
    std::vector<Place_range> ranges_;
};

} // namespace CX
