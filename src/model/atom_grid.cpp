#include "model/atom_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/model.h"

namespace CX
{

namespace
{

// Cells allowed per atom before the cells are made coarser.
constexpr double cells_per_atom = 8;
constexpr double minimum_cell_budget = 4096;

double cells_along(double length, double s) { return std::max(1.0, std::ceil(length / s)); }

} // namespace

Atom_grid::Atom_grid(const Model& model, double s)
{
    box_.fit_to_model(model, true, s);
    const double budget = std::max(minimum_cell_budget, cells_per_atom * model.atom_count());
    auto cells = [&] {
        return cells_along(box_.a_length(), s) * cells_along(box_.b_length(), s) * cells_along(box_.c_length(), s);
    };
    while (cells() > budget)
        s *= std::max(1.1, std::cbrt(cells() / budget));
    inverse_cell_size_ = 1 / s;
    grid_.resize(int(cells_along(box_.a_length(), s)), int(cells_along(box_.b_length(), s)),
                 int(cells_along(box_.c_length(), s)));

    // Two passes: count the atoms per cell, then place them, keeping model order within a cell.
    const Point_3D& o = box_.origin();
    std::vector<Cell*> cell_of(model.atom_count());
    for (int i = 0; i < model.atom_count(); ++i) {
        const Point_3D& p = model.atom(i).position();
        Cell& cell = grid_.cell(index(p.x(), o.x(), grid_.nx()), index(p.y(), o.y(), grid_.ny()),
                                index(p.z(), o.z(), grid_.nz()));
        ++cell.count;
        cell_of[i] = &cell;
    }
    int first = 0;
    for (int z = 0; z < grid_.nz(); ++z)
        for (int y = 0; y < grid_.ny(); ++y)
            for (int x = 0; x < grid_.nx(); ++x) {
                Cell& cell = grid_.cell(x, y, z);
                cell.first = first;
                first += cell.count;
                cell.count = 0;
            }
    atoms_.resize(model.atom_count());
    for (int i = 0; i < model.atom_count(); ++i) {
        Cell& cell = *cell_of[i];
        atoms_[cell.first + cell.count++] = const_cast<Atom*>(&model.atom(i));
    }
}

int Atom_grid::index(double t, double origin, int n) const
{
    const double i = std::floor((t - origin) * inverse_cell_size_);
    // A coordinate that is not a number goes to the first cell rather than nowhere.
    return std::isnan(i) ? 0 : int(std::clamp(i, 0.0, double(n - 1)));
}

Atom_grid::Near::Near(const Atom_grid& grid, const Point_3D& p, double r)
{
    std::vector<Atom*> atoms;
    grid.near_within(p, r, std::numeric_limits<double>::infinity(), atoms);
    for (Atom* atom : atoms)
        add(*atom);
}

void Atom_grid::near_within(const Point_3D& p, double r, double limit, std::vector<Atom*>& atoms) const
{
    atoms.clear();
    const double inverse = inverse_cell_size_;
    const Point_3D& o = box_.origin();
    const double reach = std::ceil(r * inverse) + 1;
    const double point[3] = {p.x(), p.y(), p.z()};
    const double origin[3] = {o.x(), o.y(), o.z()};
    const int n[3] = {grid_.nx(), grid_.ny(), grid_.nz()};
    int low[3];
    int high[3];
    for (int k = 0; k < 3; ++k) {
        const double centre = std::floor((point[k] - origin[k]) * inverse);
        if (std::isnan(centre))
            return;
        // Clipped in floating point first, so that a point far away cannot overflow an int.
        if (centre + reach < 0 || centre - reach > n[k] - 1)
            return;
        low[k] = int(std::max(centre - reach, 0.0));
        high[k] = int(std::min(centre + reach, double(n[k] - 1)));
    }
    // A cell is kept unless its nearest point is beyond the limit by more than rounding. The first
    // and last cells of an axis reach on to infinity, since clamped atoms may lie beyond them.
    const double bound = limit * limit * (1 + 1e-9) + 1e-12;
    const double s = 1 / inverse;
    auto squared_gap = [&](int k, int i) {
        const double infinity = std::numeric_limits<double>::infinity();
        const double start = i == 0 ? -infinity : origin[k] + i * s;
        const double end = i == n[k] - 1 ? infinity : origin[k] + (i + 1) * s;
        const double gap = std::max({start - point[k], point[k] - end, 0.0});
        return gap * gap;
    };
    for (int x = low[0]; x <= high[0]; ++x) {
        const double gap_x = squared_gap(0, x);
        for (int y = low[1]; y <= high[1]; ++y) {
            const double gap_xy = gap_x + squared_gap(1, y);
            for (int z = low[2]; z <= high[2]; ++z) {
                if (gap_xy + squared_gap(2, z) > bound)
                    continue;
                const Cell& cell = grid_.cell(x, y, z);
                atoms.insert(atoms.end(), atoms_.begin() + cell.first, atoms_.begin() + cell.first + cell.count);
            }
        }
    }
}

} // namespace CX
