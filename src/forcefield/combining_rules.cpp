// Combining rules of the van der Waals pair table.
#include "forcefield/combining_rules.h"

#include <cmath>

namespace CX
{

namespace
{

struct Rule_name {
    Combining_rule rule;
    const char* sigma;
    const char* epsilon;
};

// Both names must match the same row: "cubic" with "geometrical" finds nothing. The last three
// rules repeat one name in both columns.
const Rule_name rule_names[] = {
    {Combining_rule::arithmetical_geometrical, "arithmetical", "geometrical"},
    {Combining_rule::geometrical_geometrical, "geometrical", "geometrical"},
    {Combining_rule::cubic_HHG, "cubic", "HHG"},
    {Combining_rule::arithmetical_HHG, "arithmetical", "HHG"},
    {Combining_rule::Fender_Halsey, "Fender-Halsey", "Fender-Halsey"},
    {Combining_rule::Waldman_Hagler, "Waldman-Hagler", "Waldman-Hagler"},
    {Combining_rule::Lumora, "Lumora", "Lumora"},
};

double geometric_mean(double a, double b) { return std::sqrt(a * b); }

double HHG_depth(double ei, double ej)
{
    const double s = std::sqrt(ei) + std::sqrt(ej);
    return 4.0 * ei * ej / (s * s);
}

Van_der_Waals_pair Waldman_Hagler(const Van_der_Waals_parameters& i, const Van_der_Waals_parameters& j)
{
    // Turns R, half the minimum distance, into sigma, where the energy crosses zero: R = 1 gives
    // about 1.78.
    const double to_sigma = 2.0 * std::pow(2.0, -1.0 / 6.0);
    const double si3 = std::pow(to_sigma * i.R, 3), sj3 = std::pow(to_sigma * j.R, 3);
    const double sum6 = si3 * si3 + sj3 * sj3;
    const double sigma6 = sum6 / 2.0;
    const double E = 2.0 * geometric_mean(i.epsilon, j.epsilon) * si3 * sj3 / sum6;
    // Built from sigma, hence the factor 4 in both terms, where pair_of_minimum takes the minimum
    // distance and uses 1 and 2. For two like atoms E is their own depth.
    return {4.0 * E * sigma6 * sigma6, 4.0 * E * sigma6};
}

} // namespace

std::optional<Combining_rule> combining_rule(const Text& sigma_rule, const Text& epsilon_rule)
{
    for (const Rule_name& r : rule_names)
        if (sigma_rule == r.sigma && epsilon_rule == r.epsilon)
            return r.rule;
    return std::nullopt;
}

Van_der_Waals_pair pair_of_minimum(double r, double E)
{
    // With r = 2 and E = 0.5, r6 is 64, A is 2048 and B is 64, so the energy at r is 0.5 - 1 =
    // -0.5, the depth wanted.
    const double r6 = std::pow(r, 6);
    return {E * r6 * r6, 2.0 * E * r6};
}

Van_der_Waals_pair combine(Combining_rule rule, const Van_der_Waals_parameters& i, double mass_i,
                           const Van_der_Waals_parameters& j, double mass_j)
{
    switch (rule) {
    case Combining_rule::arithmetical_geometrical:
        // Each R is already half a distance, so the plain sum is the arithmetic mean of the two
        // like-pair distances. The geometric mean below needs the factor 2 for the same reason.
        return pair_of_minimum(i.R + j.R, geometric_mean(i.epsilon, j.epsilon));
    case Combining_rule::geometrical_geometrical:
        return pair_of_minimum(2.0 * geometric_mean(i.R, j.R), geometric_mean(i.epsilon, j.epsilon));
    case Combining_rule::cubic_HHG: {
        // Radii 1 and 2 give 2 * 9 / 5 = 3.6, nearer the larger atom than the sum 3; equal radii
        // give 2R.
        const double r = 2.0 * (std::pow(i.R, 3) + std::pow(j.R, 3)) / (i.R * i.R + j.R * j.R);
        return pair_of_minimum(r, HHG_depth(i.epsilon, j.epsilon));
    }
    case Combining_rule::arithmetical_HHG:
        return pair_of_minimum(i.R + j.R, HHG_depth(i.epsilon, j.epsilon));
    case Combining_rule::Fender_Halsey:
        // Harmonic mean of the depths: 0.1 and 0.3 give 0.15.
        return pair_of_minimum(i.R + j.R, 2.0 * i.epsilon * j.epsilon / (i.epsilon + j.epsilon));
    case Combining_rule::Waldman_Hagler:
        return Waldman_Hagler(i, j);
    case Combining_rule::Lumora:
        // One atom lighter than 2 amu, such as ordinary hydrogen, is enough to send the pair to
        // the arithmetical/geometrical rule.
        if (mass_i >= 2.0 && mass_j >= 2.0)
            return Waldman_Hagler(i, j);
        return combine(Combining_rule::arithmetical_geometrical, i, mass_i, j, mass_j);
    }
    // Reached only by a value outside the enumerators; the pair then has zero coefficients and no
    // interaction.
    return {};
}

} // namespace CX
