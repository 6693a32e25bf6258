#include "model/atom_grid.h"

#include <algorithm>
#include <cmath>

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
    const double inverse = grid.inverse_cell_size_;
    const Point_3D& o = grid.box_.origin();
    const double reach = std::ceil(r * inverse) + 1;
    const double centre[3] = {std::floor((p.x() - o.x()) * inverse), std::floor((p.y() - o.y()) * inverse),
                              std::floor((p.z() - o.z()) * inverse)};
    const int n[3] = {grid.grid_.nx(), grid.grid_.ny(), grid.grid_.nz()};
    int low[3];
    int high[3];
    for (int k = 0; k < 3; ++k) {
        if (std::isnan(centre[k]))
            return;
        // Clipped in floating point first, so that a point far away cannot overflow an int.
        low[k] = int(std::max(centre[k] - reach, 0.0));
        high[k] = int(std::min(centre[k] + reach, double(n[k] - 1)));
        if (centre[k] + reach < 0 || centre[k] - reach > n[k] - 1)
            return;
    }
    for (int x = low[0]; x <= high[0]; ++x)
        for (int y = low[1]; y <= high[1]; ++y)
            for (int z = low[2]; z <= high[2]; ++z) {
                const Cell& cell = grid.grid_.cell(x, y, z);
                for (int i = 0; i < cell.count; ++i)
                    add(*grid.atoms_[cell.first + i]);
            }
}

} // namespace CX
