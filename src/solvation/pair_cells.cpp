// Cells of space for the cut-off pair loops.
#include "solvation/pair_cells.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace CX
{

void Pair_cells::build(std::span<const std::array<double, 3>> positions, double cutoff, bool cells)
{
    const int n = static_cast<int>(positions.size());
    count_ = {1, 1, 1};
    reach_ = 0;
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
        // Cells of half the cut-off, made wider where a sparse system would need far more cells
        // than atoms; a partner within the cut-off is then never more than two cells away.
        edge_ = cutoff / 2;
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
    ranges_.clear();
    first_range_.assign(1, 0);
    for (int x = 0; x < nx; ++x)
        for (int y = 0; y < ny; ++y)
            for (int z = 0; z < nz; ++z) {
                const int z_low = std::max(0, z - reach_), z_high = std::min(nz - 1, z + reach_);
                // The cell's own column from the cell itself; then the columns that follow it in
                // the sorted order, whose atoms all come after the cell's.
                ranges_.push_back({cell_start_[index(x, y, z)], cell_start_[index(x, y, z_high) + 1]});
                for (int px = x; px <= std::min(nx - 1, x + reach_); ++px)
                    for (int py = px == x ? y + 1 : std::max(0, y - reach_); py <= std::min(ny - 1, y + reach_); ++py) {
                        const Place_range r{cell_start_[index(px, py, z_low)], cell_start_[index(px, py, z_high) + 1]};
                        if (r.begin < r.end)
                            ranges_.push_back(r);
                    }
                first_range_.push_back(static_cast<int>(ranges_.size()));
            }
}

} // namespace CX
