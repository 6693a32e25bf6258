// The coordinates of one table of an optimisation's output, taken into the model once the
// table is complete. The programs print them in frames of their own (NWChem centres and turns
// the molecule); they are moved as one rigid body onto the atoms as they were when the run
// started, by least squares (onto the frozen atoms alone when at least three are frozen, which
// then come back where they were), so that the model keeps its own frame. Ångström.
#pragma once

#include "model/point_3d.h"

#include <vector>

namespace CX
{

class Model;

class Optimized_coordinates
{
public:
    // A run on the model starts: its positions and frozen atoms are the frame to keep.
    void begin(const Model& model);
    // A table starts.
    void clear() { rows_.clear(); }
    // One row, whose x, y and z are the fields from first_field on (counted from 1); false for
    // a row without three numbers, which spoils the table.
    bool add_row(const char* line, int first_field);
    // The table is not the model's (a row too many): it is not taken.
    void spoil() { spoiled_ = true; }
    // Moves the model's atoms to the table's positions in the model's frame and tells its views;
    // nothing for a table that does not hold one whole row per atom of the model as it was.
    void finish(Model& model);

private:
    std::vector<Point_3D_impl> start_;
    std::vector<int> frozen_;
    std::vector<Point_3D_impl> rows_;
    bool spoiled_ = false;
};

} // namespace CX
