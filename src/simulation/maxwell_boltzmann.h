// Fresh velocities from the Maxwell-Boltzmann distribution at a temperature, drawn from the
// process-wide generator of initial conditions (fixed seed: a run started the same way draws
// the same velocities). Velocities in Å per AKMA time unit.
#pragma once

namespace CX
{

class Atom_group;
class Temperature_unit;

// Every atom of the group (a model is one), frozen ones too, gets σ·(z1, z2, z3) with
// σ = √(kT/m) and three standard normal deviates; then the mass-weighted mean velocity is
// removed from all of them.
void set_random_velocities(Atom_group& group, const Temperature_unit& T);

// A partial refresh by the angle θ (degrees): v := v·cos θ + sin θ·σ·(z1, z2, z3) for every
// atom, then the centre-of-mass motion is removed; at exactly 90° a full refresh. Keeps a
// Maxwell-Boltzmann distribution at T. (A. M. Horowitz, Phys. Lett. B 268, 247-252, 1991.)
void refresh_velocities(Atom_group& group, const Temperature_unit& T, double angle);

} // namespace CX
