// The kicks of one pass of an MD step over atoms whose velocities lie in flat arrays: each atom
// takes the arithmetic of one kick call at a time, several atoms at once in lanes.
#pragma once

#include "simulation/level_forces.h"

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
// (twice the kinetic energy times dt²), and whether a displacement was longer than 1 Å or not a
// number.
struct Drift_extent {
    double mass_weighted = 0;
    bool beyond = false;
};

// Makes the kicks in turn on the atoms [first, last). capped: a force F above the cap is applied
// as F·0.1/f with f = (|F|·cap_scale)².
void kick_atoms(const Pass_kick* kicks, int count, const Pass_atoms& atoms, int first, int last, bool capped,
                double cap_scale);

// The drifts of the atoms [first, last) by dt (AKMA time units), frozen or not: each atom's
// displacement dt·v (Å), cut back to 1 Å where longer, into d[0], d[1], d[2] (x, y, z) from index
// 0 on; returns what they saw before any was cut.
Drift_extent drift_steps(const Pass_atoms& atoms, double dt, int first, int last, double* const d[3]);

} // namespace CX
