// The parts an atom's force is kept in, each written by its own terms, so that a multiple-time-step
// run can take the bonded parts apart from the pairs.
#pragma once

namespace CX
{

// Stretching, water and restraints; bending; torsions and bonded neighbours; impropers; non-bonded
// pairs. The first four are the bonded forces.
enum Force_slot : int { stretch_slot = 1, bend_slot, torsion_slot, improper_slot, pair_slot };

} // namespace CX
