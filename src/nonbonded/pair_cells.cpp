// Cells of space for the cut-off pair loops.
#include "nonbonded/pair_cells.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace CX
{

namespace
{

// Cells of cutoff/3 cover the sphere of partners of a cell more tightly than larger ones, with
// runs still long enough for the packed lanes.
constexpr int cell_divisions = 3;

} // namespace

void Pair_cells::build(std::span<const std::array<double, 3>> positions, double cutoff, bool cells)
{
    const int n = static_cast<int>(positions.size());
    count_ = {1, 1, 1};
    reach_ = 0;
    cutoff_ = cutoff;
    low_ = {0, 0, 0};
    edge_ = 1;
    bool finite = std::isfinite(cutoff) && cutoff > 0;
    std::array<double, 3> high{};
    if (cells && finite && n > 0) {
        low_ = high = positions[0];
        for (const auto& x : positions)
            for (int c = 0; c < 3; ++c) {
                finite = finite && std::isfinite(x[c]);
                low_[c] = std::min(low_[c], x[c]), high[c] = std::max(high[c], x[c]);
            }
    }
    if (cells && finite && n > 0) {
        // Cells of a fraction of the cut-off, made wider where a sparse system would need far
        // more cells than atoms; a partner within the cut-off is never more than reach_ cells away.
        edge_ = cutoff / cell_divisions;
        const double limit = 4.0 * n + 64;
        for (;;) {
            double product = 1;
            for (int c = 0; c < 3; ++c)
                product *= std::floor((high[c] - low_[c]) / edge_) + 1;
            if (product <= limit)
                break;
            edge_ *= 1.25;
        }
        for (int c = 0; c < 3; ++c)
            count_[c] = static_cast<int>((high[c] - low_[c]) / edge_) + 1;
        reach_ = static_cast<int>(std::ceil(cutoff / edge_));
    }
    sort_into_cells(positions);
    collect_ranges();
    if (reach_ == 0)
        return;
    // Where the cut-off spans much of the system across its longest extent, the cells' runs are
    // many and short: one run per atom through the atoms sorted along that axis visits hardly
    // more pairs and keeps the packed lanes full.
    int axis = 0;
    for (int c = 1; c < 3; ++c)
        if (high[c] - low_[c] > high[axis] - low_[axis])
            axis = c;
    std::vector<double> along(n);
    for (int i = 0; i < n; ++i)
        along[i] = positions[i][axis];
    std::sort(along.begin(), along.end());
    double slab_pairs = 0;
    for (int k = 0, end = 0; k < n; ++k) {
        while (end < n && along[end] < along[k] + cutoff)
            ++end;
        slab_pairs += end - k - 1;
    }
    if (slab_pairs < 1.5 * visited_pairs())
        sort_into_slab(positions, axis);
}

void Pair_cells::sort_into_slab(std::span<const std::array<double, 3>> positions, int axis)
{
    const int n = static_cast<int>(positions.size());
    std::iota(order_.begin(), order_.end(), 0);
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) { return positions[a][axis] < positions[b][axis]; });
    ranges_.clear();
    first_range_.resize(n + 1);
    cell_start_.resize(n + 1);
    for (int k = 0, end = 0; k < n; ++k) {
        place_[order_[k]] = k;
        cell_of_[k] = k;
        cell_start_[k] = first_range_[k] = k;
        const double limit = positions[order_[k]][axis] + cutoff_;
        end = std::max(end, k + 1);
        while (end < n && positions[order_[end]][axis] < limit)
            ++end;
        ranges_.push_back({k + 1, end});
    }
    cell_start_[n] = first_range_[n] = n;
}

double Pair_cells::visited_pairs() const
{
    double pairs = 0;
    for (std::size_t c = 0; c + 1 < cell_start_.size(); ++c) {
        const double start = cell_start_[c], m = cell_start_[c + 1] - start;
        if (m == 0)
            continue;
        // The own column's run counts from each atom on.
        const double own_end = ranges_[first_range_[c]].end;
        pairs += m * (own_end - 1) - m * (2 * start + m - 1) / 2;
        for (int r = first_range_[c] + 1; r < first_range_[c + 1]; ++r)
            pairs += m * (ranges_[r].end - ranges_[r].begin);
    }
    return pairs;
}

void Pair_cells::sort_into_cells(std::span<const std::array<double, 3>> positions)
{
    const int n = static_cast<int>(positions.size());
    const int cells = count_[0] * count_[1] * count_[2];
    std::vector<int>& cell = place_; // the cell of each atom, until it is replaced by the place
    cell.resize(n);
    cell_start_.assign(cells + 1, 0);
    for (int i = 0; i < n; ++i) {
        int index[3];
        for (int c = 0; c < 3; ++c)
            index[c] = count_[c] == 1 ? 0 : std::min(count_[c] - 1, static_cast<int>((positions[i][c] - low_[c]) / edge_));
        cell[i] = (index[0] * count_[1] + index[1]) * count_[2] + index[2];
        ++cell_start_[cell[i] + 1];
    }
    std::partial_sum(cell_start_.begin(), cell_start_.end(), cell_start_.begin());
    order_.resize(n);
    cell_of_.resize(n);
    std::vector<int> next(cell_start_.begin(), cell_start_.end() - 1);
    for (int i = 0; i < n; ++i) {
        const int k = next[cell[i]]++;
        order_[k] = i;
        cell_of_[k] = cell[i];
    }
    for (int k = 0; k < n; ++k)
        place_[order_[k]] = k;
}

void Pair_cells::collect_ranges()
{
    const auto [nx, ny, nz] = count_;
    auto index = [&](int x, int y, int z) { return (x * ny + y) * nz + z; };
    // How far along z a column dx, dy cells away holds partners within the cut-off: the gaps
    // between the home cell and the column's cells must leave room for a pair.
    auto z_reach = [&](int dx, int dy) {
        const double gx = std::max(0, std::abs(dx) - 1) * edge_, gy = std::max(0, std::abs(dy) - 1) * edge_;
        const double room = cutoff_ * cutoff_ - gx * gx - gy * gy;
        return room <= 0 ? -1 : std::min(reach_, static_cast<int>(std::ceil(std::sqrt(room) / edge_)));
    };
    ranges_.clear();
    first_range_.assign(1, 0);
    for (int x = 0; x < nx; ++x)
        for (int y = 0; y < ny; ++y)
            for (int z = 0; z < nz; ++z) {
                // The cell's own column from the cell itself; then the columns that follow it in
                // the sorted order, whose atoms all come after the cell's.
                ranges_.push_back({cell_start_[index(x, y, z)], cell_start_[index(x, y, std::min(nz - 1, z + reach_)) + 1]});
                for (int px = x; px <= std::min(nx - 1, x + reach_); ++px)
                    for (int py = px == x ? y + 1 : std::max(0, y - reach_); py <= std::min(ny - 1, y + reach_); ++py) {
                        const int dz = z_reach(px - x, py - y);
                        if (dz < 0)
                            continue;
                        const Place_range r{cell_start_[index(px, py, std::max(0, z - dz))],
                                            cell_start_[index(px, py, std::min(nz - 1, z + dz)) + 1]};
                        if (r.begin < r.end)
                            ranges_.push_back(r);
                    }
                first_range_.push_back(static_cast<int>(ranges_.size()));
            }
}

} // namespace CX
