// Fresh velocities from the Maxwell-Boltzmann distribution at a temperature, drawn from the
// process-wide generator of initial conditions (fixed seed: a run started the same way draws
// the same velocities). Velocities in Å per AKMA time unit.
#pragma once

namespace CX
{

class Atom_group;
class Model;
class Temperature_unit;
struct Atom_settings;

// Every atom of the group, frozen ones too, gets σ·(z1, z2, z3) with σ = √(kT/m), m by the
// settings, and three standard normal deviates; then the mass-weighted mean velocity is removed
// from all of them. A model's atoms take its own settings.
void set_random_velocities(Atom_group& group, const Atom_settings& settings, const Temperature_unit& T);
void set_random_velocities(Model& model, const Temperature_unit& T);

// A partial refresh by the angle θ (degrees): v := v·cos θ + sin θ·σ·(z1, z2, z3) for every
// atom, then the centre-of-mass motion is removed; at exactly 90° a full refresh. Keeps a
// Maxwell-Boltzmann distribution at T. (A. M. Horowitz, Phys. Lett. B 268, 247-252, 1991.)
void refresh_velocities(Atom_group& group, const Atom_settings& settings, const Temperature_unit& T, double angle);
void refresh_velocities(Model& model, const Temperature_unit& T, double angle);

} // namespace CX
