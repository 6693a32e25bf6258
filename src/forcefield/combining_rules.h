// Combining rules: the van der Waals pair coefficients of two force-field types from their
// per-type radius and well depth.
//   Fender, Halsey, J. Chem. Phys. 36 (1962) 1881; Waldman, Hagler, J. Comput. Chem. 14 (1993)
//   1077; cubic mean radius with the HHG depth: Halgren, J. Am. Chem. Soc. 114 (1992) 7827.
#pragma once

#include "core/text.h"

#include <optional>

namespace CX
{

// Per-type van der Waals parameters: R half the distance of the energy minimum of two like
// atoms (Å), epsilon the well depth (kcal/mol).
struct Van_der_Waals_parameters {
    double R = 10.0;
    double epsilon = 1.0;
};

// Pair coefficients of the energy A/r¹² − B/r⁶ (A in kcal·Å¹²/mol, B in kcal·Å⁶/mol).
struct Van_der_Waals_pair {
    double A = 0.0;
    double B = 0.0;
};

enum class Combining_rule {
    arithmetical_geometrical,
    geometrical_geometrical,
    cubic_HHG,
    arithmetical_HHG,
    Fender_Halsey,
    Waldman_Hagler,
    Lumora
};

// The rule named by a "sigma_rule" and an "epsilon_rule"; none for any other pair of names.
std::optional<Combining_rule> combining_rule(const Text& sigma_rule, const Text& epsilon_rule);

// The pair (i, j); the masses (amu) choose between Waldman-Hagler and arithmetical/geometrical
// for the "Lumora" rule.
Van_der_Waals_pair combine(Combining_rule rule, const Van_der_Waals_parameters& i, double mass_i,
                           const Van_der_Waals_parameters& j, double mass_j);

// The pair of minimum distance r (Å) and well depth E (kcal/mol): A = E·r¹², B = 2·E·r⁶.
Van_der_Waals_pair pair_of_minimum(double r, double E);

} // namespace CX
