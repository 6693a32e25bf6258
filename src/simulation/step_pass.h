// The kicks of one pass of an MD step over atoms whose velocities lie in flat arrays: each atom
// takes the arithmetic of one kick call at a time, several atoms at once in lanes.
#pragma once

#include "simulation/level_forces.h"

#include <cmath>
#include <cstdint>

namespace CX
{

// A kick of a pass: the level's force, its time step (AKMA time units), and how many times in a
// row the same kick is made.
struct Pass_kick {
    Level_forces::Kick_force force;
    double dt = 0;
    int repeats = 1;
};

// The atoms of a pass: their velocities on each axis, inverse masses (1/amu), masses (amu) and
// frozen marks (a frozen atom is not kicked; as wide as the velocities, so that the marks go into
// the same lanes), indexed by atom.
struct Pass_atoms {
    double *vx, *vy, *vz;
    const double* inverse;
    const double* mass;
    const std::int64_t* frozen;
};

// What the drifts of a pass saw, taken in the same loop: the sum of m·d² (amu·Å²) over the atoms
// (twice the kinetic energy times dt²), whether a displacement was longer than 1 Å or not a
// number, and the atom of the longest displacement with its square (Å²; one that is not a number
// counts as the longest), -1 while none was longer than the longest seen before.
struct Drift_extent {
    double mass_weighted = 0;
    bool beyond = false;
    int fastest = -1;
    double longest = 0;
};

// Whether a squared displacement is longer than another, one that is not a number longer than any.
inline bool longer_than(double d2, double other) { return !std::isnan(other) && (std::isnan(d2) || d2 > other); }

// Makes the kicks in turn on the atoms [first, last). capped: a force F above the cap is applied
// as F·0.1/f with f = (|F|·cap_scale)².
void kick_atoms(const Pass_kick* kicks, int count, const Pass_atoms& atoms, int first, int last, bool capped,
                double cap_scale);

// The drifts of the atoms [first, last) by dt (AKMA time units), frozen or not: each atom's
// displacement dt·v (Å), cut back to 1 Å where longer, into d[0], d[1], d[2] (x, y, z) from index
// 0 on; returns what they saw before any was cut, the fastest atom only where its displacement is
// longer than longest_before (Å²), so that it is looked for in few blocks.
Drift_extent drift_steps(const Pass_atoms& atoms, double dt, int first, int last, double* const d[3],
                         double longest_before);

} // namespace CX
