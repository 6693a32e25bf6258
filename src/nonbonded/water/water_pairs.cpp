// Three-site water pair terms.
#include "nonbonded/water/water_pairs.h"

#include "core/user.h"
#include "nonbonded/pair_list_builder.h"

#include <algorithm>
#include <cmath>

namespace CX
{

namespace
{

// Beyond half the shortest edge, a site could have two images of another site inside the cut-off,
// while the walk counts only the nearest. A cut-off of 12 with edges 9, 30 and 40 becomes 4.5.
double effective_cutoff(const Water_parameters& p)
{
    if (!p.box)
        return p.cutoff;
    return std::min(p.cutoff, std::min({p.edge[0], p.edge[1], p.edge[2]}) / 2);
}

// Calls visit(a, b, d, r², A, B, λq, λ6, λ12, oxygens) for every site pair inside the cut-off of
// every molecule pair of the blocks, d = x_a − x_b as the nearest image in a box, and done() after
// the nine site pairs of each molecule pair.
template <typename Visit, typename Done>
void for_site_pairs(std::span<const Site> x, const std::vector<int>& parts, const std::vector<Water_block>& blocks,
                    const Water_parameters& p, Visit&& visit, Done&& done)
{
    const double Rc = effective_cutoff(p), Rc2 = Rc * Rc;
    for (const Water_block& block : blocks) {
        user().clock();
        const int o = block.atom;
        // A molecule pair must be listed under one of its molecules only: each listing is counted
        // in full, so a second would double its terms.
        for (int partner : block.partners) {
            if (partner < 0)
                continue;
            const double g = parts[o] != parts[partner] ? 1 : 0;
            // With g = 0 each factor is 1; with g = 1 it is the λ itself: λ = 0.7 gives 0.7 + 1 −
            // 1 = 0.7. Only the oxygens' parts are read.
            const double lq = g * p.lambda_q + 1 - g, l6 = g * p.lambda_6 + 1 - g, l12 = g * p.lambda_12 + 1 - g;
            for (int sa = 0; sa < 3; ++sa)
                for (int sb = 0; sb < 3; ++sb) {
                    const int a = o + sa, b = partner + sb;
                    double d[3];
                    for (int c = 0; c < 3; ++c) {
                        d[c] = x[a][c] - x[b][c];
                        // Each site pair takes its own nearest image, which may differ from that
                        // of the oxygens.
                        if (p.box)
                            d[c] = nearest_image(d[c], p.edge[c]);
                    }
                    // The small term keeps r² above 0 when two sites coincide, so the divisions by
                    // it stay finite; d itself is left without it.
                    const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + 1e-6;
                    // The cut-off is tested per site pair, so a molecule pair may be counted in
                    // part.
                    if (r2 >= Rc2)
                        continue;
                    const int hydrogens = (sa > 0) + (sb > 0);
                    const double A = hydrogens == 0 ? p.A_OO : hydrogens == 1 ? p.A_OH : p.A_HH;
                    const double B = hydrogens == 0 ? p.B_OO : hydrogens == 1 ? p.B_OH : p.B_HH;
                    visit(a, b, d, r2, A, B, lq, l6, l12, hydrogens == 0);
                }
            done();
        }
    }
}

} // namespace

Water_energy water_water_energy(std::span<const Site> positions, const std::vector<double>& charges,
                                const std::vector<int>& parts, const std::vector<Water_block>& blocks,
                                const Water_parameters& p)
{
    const double Rc = effective_cutoff(p);
    Water_energy E;
    // The sums of the current molecule pair, intermolecular when its oxygens are inside.
    double pair_vdW = 0, pair_el = 0;
    bool oxygens_inside = false;
    auto visit = [&](int a, int b, const double*, double r2, double A, double B, double lq, double l6, double l12,
                     bool oxygens) {
        const double r = std::sqrt(r2), x = r / Rc, inv_r6 = 1 / (r2 * r2 * r2);
        // Truncated without a shift, as in every pair kernel (nonbonded/pair_kernels.h says why).
        const double vdW = l12 * A * inv_r6 * inv_r6 - l6 * B * inv_r6;
        // At the cut-off, x = 1, the first form gives 1 − 1.5 + 0.5 = 0 and the second 1.5. Over r
        // they differ by the constant 1.5 / Rc, so both have the same forces.
        const double shape = p.Rm_to_0 ? 1 - 1.5 * x + 0.5 * x * x * x : 1 + 0.5 * x * x * x;
        const double el = lq * p.Coulomb_factor * charges[a] * charges[b] / r * shape;
        pair_vdW += vdW, pair_el += el;
        oxygens_inside = oxygens_inside || oxygens;
    };
    auto done = [&] {
        E.van_der_Waals += pair_vdW, E.electrostatic += pair_el;
        // The oxygens decide for the whole molecule pair: if they lie outside, its hydrogen terms
        // still enter the totals above but not these sums.
        if (oxygens_inside)
            E.intermolecular_van_der_Waals += pair_vdW, E.intermolecular_electrostatic += pair_el;
        pair_vdW = pair_el = 0;
        oxygens_inside = false;
    };
    for_site_pairs(positions, parts, blocks, p, visit, done);
    return E;
}

// Adds to forces and virial without clearing them, so the caller sets their starting values.
void water_water_forces(std::span<const Site> positions, const std::vector<double>& charges,
                        const std::vector<int>& parts, const std::vector<Water_block>& blocks,
                        const Water_parameters& p, std::span<Site> forces, Water_virial& virial)
{
    const double Rc = effective_cutoff(p), inv_Rc3 = 1 / (Rc * Rc * Rc);
    for_site_pairs(positions, parts, blocks, p,
                   [&](int a, int b, const double* d, double r2, double A, double B, double lq, double l6,
                       double l12, bool) {
                       const double r = std::sqrt(r2), inv_r2 = 1 / r2, inv_r6 = inv_r2 * inv_r2 * inv_r2;
                       // S is −(dE/dr) / r, so S·d is the force on a. Its Coulomb part falls to 0
                       // at the cut-off, since 1/r³ then equals 1/Rc³; the van der Waals part does
                       // not.
                       const double S = 6 * inv_r6 * inv_r2 * (2 * l12 * A * inv_r6 - l6 * B) +
                                        lq * p.Coulomb_factor * charges[a] * charges[b] * (1 / (r2 * r) - inv_Rc3);
                       for (int c = 0; c < 3; ++c)
                           forces[a][c] += S * d[c], forces[b][c] -= S * d[c];
                       virial.x += S * d[0] * d[0], virial.y += S * d[1] * d[1], virial.z += S * d[2] * d[2];
                       // Uses d rather than r2, which carries the added 1e-6, so the total matches
                       // the sum of the three components to rounding.
                       virial.total += S * (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                   },
                   [] {});
}

} // namespace CX
