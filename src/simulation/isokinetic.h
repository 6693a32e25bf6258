// The closed-form propagator of an isokinetic kick: velocities move under a force with the
// friction that holds the kinetic energy of the constrained degrees of freedom fixed, over an
// interval dt (AKMA time units): v := (v + s·F/m) / ṡ.
// (P. Minary, G. J. Martyna, M. E. Tuckerman, J. Chem. Phys. 118, 2510-2526, 2003;
// F. Zhang, J. Chem. Phys. 106, 6102-6106, 1997.)
#pragma once

namespace CX
{

// s and ṡ for b = Σ|F|²/m / L and a = ΣF·v / L, L the constrained kinetic energy times two
// (kT per degree of freedom): the hyperbolic form, or its fourth-order series where √b·dt is
// at most 1e-5 (b = 0 among them).
void isokinetic_factors(double dt, double b, double a, double& s, double& s_dot);

} // namespace CX
