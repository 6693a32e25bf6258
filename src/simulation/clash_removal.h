// Clash removal: a short conjugate-gradient minimisation (20 iterations, hybrid Liu-Storey and
// conjugate-descent β, Brent line search) of a model's free atoms that pulls overlapping atoms
// apart. Energies in kcal/mol, gradients in kcal/(mol·Å).
#pragma once

#include "core/text.h"

#include <functional>

namespace CX
{

class Model;

struct Clash_removal {
    // The energy at the final coordinates.
    double energy = 0;
    // |g| / 3N of the final point (the minimiser's relative gradient).
    double gradient = 0;
    int iterations = 0;
    // The minimiser's stop reasons, run together.
    Text stop_reasons;
    double seconds = 0;
    // Broken off by stop_requested.
    bool stopped = false;
};

// Moves the model's free atoms to the end point of the run (frozen atoms stay) and renews its
// views. Each iteration shows its energy in the status line, keeps the window alive and asks
// stop_requested; a request ends the run after the iteration in progress. The dummy atoms and
// bonds are erased first, with a message when there are any. The model counts as busy meanwhile.
Clash_removal remove_clashes(Model& model, const std::function<bool()>& stop_requested = {});

// The Remove clashes command: runs remove_clashes, shows the summary in the status line and
// writes the detailed record to the log; a failure is reported to the user.
void remove_clashes_report(Model& model, const std::function<bool()>& stop_requested = {});

} // namespace CX
