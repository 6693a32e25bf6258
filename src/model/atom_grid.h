// A cell list of a model's atoms: space around the model cut into cubic cells, each listing the
// atoms whose positions fall in it (a snapshot: later moves are not followed). Near gives the
// candidate atoms around a point, so that callers test exact distances for nearby atoms only.
#pragma once

#include <vector>

#include "core/dbc.h"
#include "model/atom_group.h"
#include "model/box.h"

namespace CX
{

class Model;

// A three-dimensional array of cells; cell (x, y, z) is element x + (y + z·ny)·nx.
template <class T>
class Grid_3D
{
public:
    // Empties the grid and makes nx·ny·nz default cells.
    void resize(int nx, int ny, int nz)
    {
        cells_.assign(std::size_t(nx) * ny * nz, T());
        nx_ = nx;
        ny_ = ny;
        nz_ = nz;
    }
    T& cell(int x, int y, int z) { return cells_[x + (std::size_t(y) + std::size_t(z) * ny_) * nx_]; }
    const T& cell(int x, int y, int z) const { return cells_[x + (std::size_t(y) + std::size_t(z) * ny_) * nx_]; }
    int nx() const { return nx_; }
    int ny() const { return ny_; }
    int nz() const { return nz_; }

private:
    std::vector<T> cells_;
    int nx_ = -1;
    int ny_ = -1;
    int nz_ = -1;
};

class Atom_grid : public DbC
{
public:
    // Cells of s ångström over the model's box fitted with a margin of s. A model spread so thinly
    // that the cells would far outnumber the atoms gets coarser cells; Near keeps its promise.
    Atom_grid(const Model& model, double s);

    // Every atom of the grid within r of p, and possibly more, cell by cell (z fastest, then y,
    // then x), within a cell in model order. Points outside the grid work; far away gives none.
    class Near : public Arbitrary_atom_group
    {
    public:
        Near(const Atom_grid& grid, const Point_3D& p, double r);
    };

    // The atoms of Near (p, r) in its order, into a list the caller reuses, leaving out the cells
    // that lie wholly farther than limit (Å) from p: every atom within limit of p stays in.
    void near_within(const Point_3D& p, double r, double limit, std::vector<Atom*>& atoms) const;

private:
    // Where a cell's atoms start in atoms_, and how many there are.
    struct Cell {
        int first = 0;
        int count = 0;
    };

    // The cell index of coordinate t along an axis of n cells, clamped to the grid.
    int index(double t, double origin, int n) const;

    Grid_3D<Cell> grid_;
    std::vector<Atom*> atoms_;
    double inverse_cell_size_;
    Box_impl box_;
};

} // namespace CX
