// Isokinetic kicks: velocities move under the force of one level with the friction that holds
// the kinetic energy of the constrained degrees of freedom fixed, by the closed-form solution
// over an interval dt (AKMA time units): v := (v + s·F/m) / ṡ. One constraint for the group,
// one per atom, one per Cartesian degree of freedom, and the first-order Gaussian form.
// (P. Minary, G. J. Martyna, M. E. Tuckerman, J. Chem. Phys. 118, 2510-2526, 2003;
// F. Zhang, J. Chem. Phys. 106, 6102-6106, 1997; D. J. Evans, G. P. Morriss 1983.)
// kT in kcal/mol; forces are the kick forces of Level_forces, in group order.
#pragma once

#include "simulation/md_subject.h"

namespace CX
{

class Atom_group;
struct Atom_settings;
class Level_forces;

// s and ṡ for b = Σ|F|²/m / L and a = ΣF·v / L, L twice the constrained kinetic energy: the
// hyperbolic form, or its fourth-order series where √b·dt is at most 1e-5 (b = 0 among them).
void isokinetic_factors(double dt, double b, double a, double& s, double& s_dot);

// The levels an isokinetic kick accepts: 0 to 5 and 13; any other throws Flaw "Unknown hint"
// before a velocity changes. Frozen atoms are left alone by every form; masses are by the
// settings of the atoms' model.
//
// One constraint: Σ m·|v|² over the free atoms stays (3·N_free − 3)·kT. With fewer than two
// free atoms nothing is left to constrain and the kick is an ordinary one.
void isokinetic_kick(Atom_group& atoms, const Atom_settings& settings, const Level_forces& levels, Force_level h,
                     double dt, double kT);
// One constraint per atom: m·|v|² stays 3·kT·(1 − 1/N), the share of one atom at the
// thermostat's temperature once the centre of mass is fixed (what the per-atom isokinetic
// thermostat holds).
void isokinetic_kick_per_atom(Atom_group& atoms, const Atom_settings& settings, const Level_forces& levels,
                              Force_level h, double dt, double kT);
// One constraint per Cartesian degree: m·v_c² stays kT. With chain velocities, the atom's
// first Nose-Hoover chain velocity is divided by the same ṡ, component by component.
void isokinetic_kick_per_degree(Atom_group& atoms, const Atom_settings& settings, const Level_forces& levels,
                                Force_level h, double dt, double kT, bool with_chain_velocities);
// First order: v += dt·F/m − dt·α·v with α = ΣF·v / Σm·|v|², all forces (all_levels).
void Gaussian_isokinetic_kick(Atom_group& atoms, const Atom_settings& settings, const Level_forces& levels, double dt);

} // namespace CX
