// Tests of the combining rules of the van der Waals pair table.
#include "forcefield/combining_rules.h"

#include "testing/test.h"

#include <cmath>

namespace CX
{

namespace
{

// Energy A/r¹² − B/r⁶ of a pair and the distance of its minimum, (2A/B)^(1/6).
double energy(const Van_der_Waals_pair& p, double r) { return p.A / std::pow(r, 12) - p.B / std::pow(r, 6); }
double minimum(const Van_der_Waals_pair& p) { return std::pow(2.0 * p.A / p.B, 1.0 / 6.0); }

} // namespace

// The two sample types have different radii and depths, so a rule that mixes up its means or its
// arguments gives a wrong number. The expected values are worked out from the formula of each rule
// rather than taken from combine().
class Combining_rules_test : public Test
{
public:
    Combining_rules_test() : Test("correctness") {}

    void run() override
    {
        rule_names();
        end_sub_test();
        reference_values();
        end_sub_test();
        minimum_and_depth();
        end_sub_test();
        like_types();
        end_sub_test();
        Lumora_rule();
        end_sub_test();
    }

private:
    // The first number is half the distance at which two like atoms have their energy minimum, the
    // second the depth of that minimum: two atoms of type i meet at 2 * 1.9 = 3.8 with energy
    // -0.1.
    const Van_der_Waals_parameters i{1.9, 0.1};
    const Van_der_Waals_parameters j{1.5, 0.05};

    void rule_names()
    {
        CX_CHECK(combining_rule("arithmetical", "geometrical") == Combining_rule::arithmetical_geometrical);
        CX_CHECK(combining_rule("cubic", "HHG") == Combining_rule::cubic_HHG);
        CX_CHECK(combining_rule("Fender-Halsey", "Fender-Halsey") == Combining_rule::Fender_Halsey);
        CX_CHECK(combining_rule("Lumora", "Lumora") == Combining_rule::Lumora);
        CX_CHECK(!combining_rule("", ""));
        // The first name selects the rule for the distance and the second the rule for the depth,
        // so a swapped pair is refused. The next check shows that case counts too.
        CX_CHECK(!combining_rule("geometrical", "arithmetical"));
        CX_CHECK(!combining_rule("Arithmetical", "geometrical"));
    }

    void reference_values()
    {
        const Van_der_Waals_pair cubic = combine(Combining_rule::cubic_HHG, i, 12, j, 12);
        // A is of the order of 1e5, so it is checked as a ratio and the tolerance is relative; B
        // is checked by its absolute difference.
        CX_CHECK_EQUAL(cubic.A / 2.26277894e5, 1.0, 1e-8);
        CX_CHECK_EQUAL(cubic.B, 249.233, 1e-3);
        const Van_der_Waals_pair FH = combine(Combining_rule::Fender_Halsey, i, 12, j, 12);
        // The distance is 1.9 + 1.5 = 3.4 and the depth 2 * 0.1 * 0.05 / (0.1 + 0.05) = 0.0667.
        // The energy at the minimum is negative, hence the sign.
        CX_CHECK_EQUAL(-energy(FH, 3.4), 0.0666666666666667, 1e-12);
    }

    // Each rule's pair has its minimum at the rule's distance with the rule's depth.
    void minimum_and_depth()
    {
        struct Case {
            Combining_rule rule;
            double r, E;
        };
        const double HHG = 4 * 0.1 * 0.05 / std::pow(std::sqrt(0.1) + std::sqrt(0.05), 2);
        // Waldman-Hagler averages the distances where the energy crosses zero, which lie a factor
        // 2^(1/6) inside the minimum: 3.8 becomes about 3.385 and 3.0 about 2.673. The table below
        // multiplies the factor back in to get the minimum.
        const double sigma_i = 3.8 * std::pow(2.0, -1.0 / 6.0), sigma_j = 3.0 * std::pow(2.0, -1.0 / 6.0);
        const double WH_sigma = std::pow((std::pow(sigma_i, 6) + std::pow(sigma_j, 6)) / 2, 1.0 / 6.0);
        const double WH_E =
            2 * std::sqrt(0.005) * std::pow(sigma_i * sigma_j, 3) / (std::pow(sigma_i, 6) + std::pow(sigma_j, 6));
        const Case cases[] = {
            {Combining_rule::arithmetical_geometrical, 3.4, std::sqrt(0.005)},
            {Combining_rule::geometrical_geometrical, 2 * std::sqrt(1.9 * 1.5), std::sqrt(0.005)},
            {Combining_rule::cubic_HHG, 2 * (1.9 * 1.9 * 1.9 + 1.5 * 1.5 * 1.5) / (1.9 * 1.9 + 1.5 * 1.5), HHG},
            {Combining_rule::arithmetical_HHG, 3.4, HHG},
            {Combining_rule::Fender_Halsey, 3.4, 0.01 / 0.15},
            {Combining_rule::Waldman_Hagler, std::pow(2.0, 1.0 / 6.0) * WH_sigma, WH_E},
        };
        for (const Case& c : cases) {
            const Van_der_Waals_pair p = combine(c.rule, i, 12, j, 12);
            CX_CHECK_EQUAL(minimum(p), c.r, 1e-12);
            CX_CHECK_EQUAL(energy(p, c.r), -c.E, 1e-12);
            // Swapping the two atoms must give the same pair. The ratio is allowed a rounding
            // error, since the operands may be combined in another order.
            CX_CHECK(std::abs(combine(c.rule, j, 12, i, 12).A / p.A - 1) < 1e-14);
        }
    }

    // Two atoms of one type meet at 2R with the type's own well depth whatever the rule.
    void like_types()
    {
        for (Combining_rule rule : {Combining_rule::arithmetical_geometrical, Combining_rule::geometrical_geometrical,
                                    Combining_rule::cubic_HHG, Combining_rule::arithmetical_HHG,
                                    Combining_rule::Fender_Halsey, Combining_rule::Waldman_Hagler}) {
            const Van_der_Waals_pair p = combine(rule, i, 12, i, 12);
            CX_CHECK_EQUAL(minimum(p), 3.8, 1e-12);
            CX_CHECK_EQUAL(energy(p, 3.8), -0.1, 1e-14);
        }
    }

    // Waldman-Hagler between heavy atoms, arithmetical/geometrical as soon as one is lighter
    // than 2 amu.
    void Lumora_rule()
    {
        // A mass of exactly 2.0 still counts as heavy, so this pair sits on the boundary.
        const Van_der_Waals_pair heavy = combine(Combining_rule::Lumora, i, 12.01, j, 2.0);
        // Masses of 0 would count as light under the Lumora rule, so the exact match shows that
        // the plain rule takes no notice of them.
        const Van_der_Waals_pair WH = combine(Combining_rule::Waldman_Hagler, i, 0, j, 0);
        CX_CHECK(heavy.A == WH.A && heavy.B == WH.B);
        const Van_der_Waals_pair light = combine(Combining_rule::Lumora, i, 12.01, j, 1.008);
        const Van_der_Waals_pair AG = combine(Combining_rule::arithmetical_geometrical, i, 0, j, 0);
        CX_CHECK(light.A == AG.A && light.B == AG.B);
    }
};

namespace
{
Combining_rules_test combining_rules_test;
} // namespace

} // namespace CX
