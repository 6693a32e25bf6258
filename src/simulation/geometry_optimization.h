// Geometry optimisation of a whole model with its force field: Polak-Ribière conjugate gradients
// over the Cartesian coordinates of the free atoms (at most 500 iterations, relative gradient
// tolerance 0.01), the model counted busy meanwhile. Energies in kcal/mol.
#pragma once

#include "core/text.h"

namespace CX
{

class Minimizer;
class Model;

struct Geometry_optimization {
    double energy = 0;
    int iterations = 0;
    Text stop_reason;
};

// The atoms end at the minimiser's last point and the views are renewed. The hook runs after
// every iteration (to keep a window alive or to break the run off with Minimizer::user_break).
Geometry_optimization optimize_geometry(Model& model, void (*iteration_hook)(Minimizer&) = nullptr);

} // namespace CX
