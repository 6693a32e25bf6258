// The crystal systems a cell's lattice parameters may be held to (lengths in ångström, angles in
// degrees), the system a lattice already meets, and the checks a lattice must pass before it
// becomes a cell.
#pragma once

#include "core/text.h"

namespace CX
{

struct Lattice {
    double a = 0, b = 0, c = 0;
    double alpha = 0, beta = 0, gamma = 0;
};

namespace Crystal_system
{

// "Cubic", "Tetragonal", "Rhombohedral", "Orthorhombic", "Monoclinic", "Triclinic".
constexpr int count = 6;
const char* name(int system);
// The index of the name; the last system (triclinic) for any other name.
int find(const Text& name);

// Whether parameter i (a, b, c, alpha, beta, gamma) may be chosen freely in the system.
bool is_free(int system, int parameter);
// The lattice held to the system: b and c copied from a where the system ties them, right angles
// where it fixes them.
Lattice constrained(int system, Lattice lattice);
// The most symmetric system whose constraints the lattice meets to 6 significant digits.
int of(const Lattice& lattice);

} // namespace Crystal_system

// Lengths that are zero become 10; angles that no cell can have (one above the sum of the other
// two, or zero) become right angles, and the text says so; empty when the lattice was sound.
Text mend_lattice(Lattice& lattice);

} // namespace CX
