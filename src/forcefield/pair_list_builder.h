// Builds pair-block lists of all atom pairs within a radius in time linear in the atom count:
// atoms are sorted into cells of at least half the radius, and each pair is found once from a
// half stencil of neighbour cells. Small systems and radii that do not fit the box twice and a
// half are scanned pair by pair instead.
#pragma once

#include "forcefield/pair_kernels.h"

#include <cmath>
#include <vector>

namespace CX
{

struct List_geometry {
    // A rectangular periodic box (edges in Å), pairs at their nearest image.
    bool box = false;
    double edge[3] = {0, 0, 0};
    // Pairs with |d|² + 1e-6 ≤ radius² (Å) are listed.
    double radius = 0;
};

class Pair_list_builder
{
public:
    // Appends to blocks every pair within the radius that accept(i, j, A, B) takes, once, under
    // one of its two atoms; accept gives the coefficients. Blocks of one atom follow each other,
    // their unused slots empty self-references. With a scan the centre is the lower index and
    // partners come in ascending order.
    template <class Accept>
    void build(const std::vector<Kernel_atom>& atoms, const List_geometry& geometry, Accept&& accept,
               Pair_blocks& blocks);

    // Whether the last build used cells (true) or the pair-by-pair scan.
    bool used_cells() const { return use_cells_; }

private:
    struct Cell_pair {
        int other;
        // The neighbour's offset in cells along each axis, from −reach to reach.
        int offset[3];
        double shift[3];
    };

    // Sorts the atoms into cells; false when the pair scan is to be used.
    bool sort_into_cells(const std::vector<Kernel_atom>& atoms, const List_geometry& geometry);
    // The neighbour cells of one cell in the half stencil, with the image shift of each.
    void half_stencil(int cell, const List_geometry& geometry);

    template <class Accept>
    void scan(const std::vector<Kernel_atom>& atoms, const List_geometry& geometry, Accept& accept,
              Pair_blocks& blocks);

    // The squared least distance (Å²) along each axis from the atom at x, y, z in cell at to the
    // cells at offsets −reach to reach, in gap_[axis][offset + reach].
    void gaps(const int at[3], double x, double y, double z);

    static constexpr int reach = 2;
    bool use_cells_ = false;
    int cells_[3] = {1, 1, 1};
    double low_[3] = {0, 0, 0};
    double cell_edge_[3] = {0, 0, 0};
    double gap_[3][2 * reach + 1];
    std::vector<int> cell_start_;
    std::vector<int> next_;
    std::vector<int> order_;
    std::vector<double> x_, y_, z_;
    std::vector<Cell_pair> stencil_;
    std::vector<int> found_;
};

// One atom's partners appended as entries, 32 to a block.
class Block_writer
{
public:
    Block_writer(Pair_blocks& blocks, int atom) : blocks_(blocks), atom_(atom) {}
    void add(int partner, float A, float B)
    {
        if (count_ % Pair_block::capacity == 0)
            blocks_.emplace_back(atom_);
        blocks_.back().entries[count_ % Pair_block::capacity] = {partner, A, B};
        ++count_;
    }

private:
    Pair_blocks& blocks_;
    int atom_;
    int count_ = 0;
};

// The nearest-image displacement of one axis: halves round away from zero.
inline double nearest_image(double d, double L)
{
    const double s = d / L;
    return d - std::trunc(s > 0 ? s + 0.5 : s - 0.5) * L;
}

template <class Accept>
void Pair_list_builder::build(const std::vector<Kernel_atom>& atoms, const List_geometry& geometry, Accept&& accept,
                              Pair_blocks& blocks)
{
    use_cells_ = sort_into_cells(atoms, geometry);
    if (!use_cells_) {
        scan(atoms, geometry, accept, blocks);
        return;
    }
    const double limit = geometry.radius * geometry.radius;
    // Neighbour cells farther than the radius from an atom are skipped; the margin keeps rounding
    // of the gaps from skipping a cell that holds a partner.
    const double skip_beyond = limit * (1 + 1e-9);
    const int cell_count = cells_[0] * cells_[1] * cells_[2];
    for (int cell = 0; cell < cell_count; ++cell) {
        half_stencil(cell, geometry);
        const int at[3] = {cell % cells_[0], (cell / cells_[0]) % cells_[1], cell / (cells_[0] * cells_[1])};
        for (int a = cell_start_[cell]; a < cell_start_[cell + 1]; ++a) {
            const double xi = x_[a], yi = y_[a], zi = z_[a];
            gaps(at, xi, yi, zi);
            // Candidates are written unconditionally and kept by advancing the count: no branch
            // on a distance test that goes either way.
            int found = 0;
            int* kept = found_.data();
            for (int b = a + 1; b < cell_start_[cell + 1]; ++b) {
                const double dx = xi - x_[b], dy = yi - y_[b], dz = zi - z_[b];
                kept[found] = b;
                found += dx * dx + dy * dy + dz * dz + 1e-6 <= limit;
            }
            for (const Cell_pair& p : stencil_) {
                if (gap_[0][p.offset[0] + reach] + gap_[1][p.offset[1] + reach] + gap_[2][p.offset[2] + reach] >
                    skip_beyond)
                    continue;
                const double sx = xi - p.shift[0], sy = yi - p.shift[1], sz = zi - p.shift[2];
                for (int b = cell_start_[p.other]; b < cell_start_[p.other + 1]; ++b) {
                    const double dx = sx - x_[b], dy = sy - y_[b], dz = sz - z_[b];
                    kept[found] = b;
                    found += dx * dx + dy * dy + dz * dz + 1e-6 <= limit;
                }
            }
            const int i = order_[a];
            Block_writer writer(blocks, i);
            for (int k = 0; k < found; ++k) {
                const int j = order_[kept[k]];
                float A, B;
                if (accept(i, j, A, B))
                    writer.add(j, A, B);
            }
        }
    }
}

template <class Accept>
void Pair_list_builder::scan(const std::vector<Kernel_atom>& atoms, const List_geometry& geometry, Accept& accept,
                             Pair_blocks& blocks)
{
    const int n = static_cast<int>(atoms.size());
    const double limit = geometry.radius * geometry.radius;
    for (int i = 0; i < n; ++i) {
        Block_writer writer(blocks, i);
        for (int j = i + 1; j < n; ++j) {
            double d[3] = {atoms[i].x - atoms[j].x, atoms[i].y - atoms[j].y, atoms[i].z - atoms[j].z};
            if (geometry.box)
                for (int c = 0; c < 3; ++c)
                    d[c] = nearest_image(d[c], geometry.edge[c]);
            if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + 1e-6 > limit)
                continue;
            float A, B;
            if (accept(i, j, A, B))
                writer.add(j, A, B);
        }
    }
}

} // namespace CX
