#include "forcefield/pair_list_builder.h"

#include <algorithm>

namespace CX
{

namespace
{

// Beyond this many cells the grid costs more than it saves.
constexpr long most_cells = 1L << 22;
// Below this many atoms the pair scan is as fast.
constexpr int fewest_atoms = 200;

} // namespace

bool Pair_list_builder::sort_into_cells(const std::vector<Kernel_atom>& atoms, const List_geometry& geometry)
{
    const int n = static_cast<int>(atoms.size());
    if (n < fewest_atoms || geometry.radius <= 0)
        return false;
    double low[3], extent[3];
    for (int c = 0; c < 3; ++c) {
        if (geometry.box) {
            low[c] = 0;
            extent[c] = geometry.edge[c];
        } else {
            double lo = 1e300, hi = -1e300;
            for (const Kernel_atom& a : atoms) {
                const double v = c == 0 ? a.x : (c == 1 ? a.y : a.z);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            low[c] = lo;
            extent[c] = hi - lo;
        }
    }
    long total = 1;
    for (int c = 0; c < 3; ++c) {
        const double cells = std::floor(extent[c] / (0.5 * geometry.radius));
        // A box needs five cells per axis for every image within the radius to be the nearest
        // and to be met once.
        if (geometry.box && cells < 2 * reach + 1)
            return false;
        cells_[c] = static_cast<int>(std::clamp(cells, 1.0, static_cast<double>(most_cells)));
        total *= cells_[c];
        if (total > most_cells)
            return false;
    }
    for (int c = 0; c < 3; ++c) {
        low_[c] = low[c];
        cell_edge_[c] = extent[c] / cells_[c];
    }
    cell_start_.assign(total + 1, 0);
    // One slot per atom and one to spare: the walk writes a candidate before it decides.
    found_.resize(n + 1);
    std::vector<int>& cell_of = found_; // scratch until the walk
    x_.resize(n), y_.resize(n), z_.resize(n);
    order_.resize(n);
    for (int i = 0; i < n; ++i) {
        const double p[3] = {atoms[i].x, atoms[i].y, atoms[i].z};
        int index[3];
        for (int c = 0; c < 3; ++c) {
            double u = extent[c] > 0 ? (p[c] - low[c]) / extent[c] : 0;
            if (geometry.box)
                u -= std::floor(u);
            index[c] = std::clamp(static_cast<int>(u * cells_[c]), 0, cells_[c] - 1);
        }
        cell_of[i] = (index[2] * cells_[1] + index[1]) * cells_[0] + index[0];
        ++cell_start_[cell_of[i] + 1];
    }
    for (long c = 0; c < total; ++c)
        cell_start_[c + 1] += cell_start_[c];
    next_.assign(cell_start_.begin(), cell_start_.end() - 1);
    for (int i = 0; i < n; ++i) {
        const int slot = next_[cell_of[i]]++;
        order_[slot] = i;
        double p[3] = {atoms[i].x, atoms[i].y, atoms[i].z};
        if (geometry.box)
            for (int c = 0; c < 3; ++c)
                p[c] -= std::floor(p[c] / extent[c]) * extent[c];
        x_[slot] = p[0], y_[slot] = p[1], z_[slot] = p[2];
    }
    return true;
}

// Cells of at least half the radius, a stencil two cells wide: every pair within the radius
// lies in neighbouring cells of the stencil. An atom's gap to the cell at offset k > 0 is
// k·edge − u, to k < 0 it is u − (k + 1)·edge, with u its place in its own cell; taken at 0 when
// negative (an atom clamped into an edge cell), it never exceeds the distance to any atom there.
void Pair_list_builder::gaps(const int at[3], double x, double y, double z)
{
    const double p[3] = {x, y, z};
    for (int c = 0; c < 3; ++c) {
        const double edge = cell_edge_[c];
        const double u = p[c] - low_[c] - at[c] * edge;
        for (int k = -reach; k <= reach; ++k) {
            const double gap = k > 0 ? k * edge - u : (k < 0 ? u - (k + 1) * edge : 0.0);
            gap_[c][k + reach] = gap > 0 ? gap * gap : 0.0;
        }
    }
}

void Pair_list_builder::half_stencil(int cell, const List_geometry& geometry)
{
    stencil_.clear();
    const int at[3] = {cell % cells_[0], (cell / cells_[0]) % cells_[1], cell / (cells_[0] * cells_[1])};
    for (int oz = 0; oz <= reach; ++oz)
        for (int oy = (oz > 0 ? -reach : 0); oy <= reach; ++oy)
            for (int ox = (oz > 0 || oy > 0 ? -reach : 1); ox <= reach; ++ox) {
                const int offset[3] = {ox, oy, oz};
                int index[3];
                Cell_pair pair{0, {ox, oy, oz}, {0, 0, 0}};
                bool inside = true;
                for (int c = 0; c < 3; ++c) {
                    index[c] = at[c] + offset[c];
                    if (index[c] < 0 || index[c] >= cells_[c]) {
                        if (!geometry.box) {
                            inside = false;
                            break;
                        }
                        const int wraps = index[c] < 0 ? -1 : 1;
                        index[c] -= wraps * cells_[c];
                        pair.shift[c] = wraps * geometry.edge[c];
                    }
                }
                if (!inside)
                    continue;
                pair.other = (index[2] * cells_[1] + index[1]) * cells_[0] + index[0];
                stencil_.push_back(pair);
            }
}

} // namespace CX
