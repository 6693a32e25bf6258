/*
 * Gathers the rows of one coordinate table and hands them to the model's atoms in a single step.
 * begin() stores the start positions, add_row() fills rows_ in atom order, and finish() either
 * moves the atoms or leaves the model alone. Both ways out empty rows_, while start_ stays, so
 * each later table of the run is fitted onto the same start.
 */
#include "quantum/optimized_coordinates.h"

#include "model/model.h"
#include "monitors/superposition.h"
#include "quantum/quantum_model.h"
#include "quantum/quantum_text.h"

#include <algorithm>

namespace CX
{

void Optimized_coordinates::begin(const Model& model)
{
    start_.clear();
    for (int i = 0; i < model.atom_count(); ++i)
        start_.emplace_back(model.atom(i).position());
    frozen_ = frozen_atoms(model);
    rows_.clear();
    spoiled_ = false;
}

bool Optimized_coordinates::add_row(const char* line, int first_field)
{
    const std::optional<double> x = number_field(line, first_field), y = number_field(line, first_field + 1),
                                z = number_field(line, first_field + 2);
    if (!x || !y || !z) {
        spoiled_ = true;
        return false;
    }
    rows_.emplace_back(*x, *y, *z);
    return true;
}

void Optimized_coordinates::finish(Model& model)
{
    const int n = int(start_.size());
    if (spoiled_ || n == 0 || int(rows_.size()) != n || model.atom_count() != n) {
        rows_.clear();
        spoiled_ = false;
        return;
    }
    // The frozen atoms stay where they are when there are enough of them to fix the frame.
    std::vector<Point_3D_impl> reference, moving;
    // The binary search needs frozen_ in ascending order. reference and moving grow together, so
    // equal places in them belong to the same atom.
    for (int i = 0; i < n; ++i)
        if (frozen_.size() < 3 || std::binary_search(frozen_.begin(), frozen_.end(), i)) {
            reference.push_back(start_[i]);
            moving.push_back(rows_[i]);
        }
    // The fit may rest on the frozen atoms alone, but its motion is applied to each row, which
    // keeps the table's geometry whole.
    const Rigid_fit fit = fit_onto(reference, moving);
    for (int i = 0; i < n; ++i) {
        const Point_3D_impl moved = fit.moved(rows_[i]);
        model.atom(i).set_position_raw(moved.x(), moved.y(), moved.z());
    }
    rows_.clear();
    model.kit().notify(Model_event::positions_changed);
}

} // namespace CX
