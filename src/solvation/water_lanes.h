// The three-site water pair terms in packed lanes, one molecule pair to a lane: the walk over the
// water blocks is written once over the lane type and instantiated by the translation unit built
// for each instruction set (two lanes for SSE2, four for AVX2 and FMA, eight for AVX-512).
#pragma once

#include "core/user.h"
#include "forcefield/pair_kernel_lanes.h"
#include "solvation/water_pairs.h"

#include <algorithm>

namespace CX
{

// Shared by the translation units; plain data only.
namespace Water_lanes
{

// What one walk reads and where it adds: null energy or forces skip that part.
struct Walk {
    const Site* x;
    const double* q;
    const int* parts;
    const Water_block* blocks;
    long block_count;
    const Water_parameters* p;
    Water_energy* energy;
    Site* forces;
    Water_virial* virial;
    // Whether the walk calls the interface clock: only on the thread that started the work.
    bool clock;
};

using Walk_function = void (*)(const Walk&);

// The walks in four lanes (AVX2 and FMA) and eight (AVX-512), or null where the processor lacks
// them; box tells the image mode.
Walk_function four_lane_walk(bool box, bool energy, bool forces);
Walk_function eight_lane_walk(bool box, bool energy, bool forces);

} // namespace Water_lanes

namespace
{

using namespace Water_lanes;

constexpr int partner_capacity = 32;

// One block's partner molecules side by side: their sites' positions and charges, the selector g
// of the coupling factors (1 between parts), 1 for a partner and 0 for padding; the forces on the
// partner sites gathered likewise.
struct Partner_lanes {
    alignas(64) double x[3][partner_capacity], y[3][partner_capacity], z[3][partner_capacity];
    alignas(64) double q[3][partner_capacity], g[partner_capacity], real[partner_capacity];
    alignas(64) double fx[3][partner_capacity], fy[3][partner_capacity], fz[3][partner_capacity];
    int oxygen[partner_capacity];
};

// Gathers the next non-negative partners of a block from place first on, as many as the lanes hold,
// padded to whole lanes with copies of the first one marked unreal; sets count to the padded count
// (0 when none is left) and returns the place after the last one gathered.
inline std::size_t gather_partners(const Walk& w, const Water_block& block, std::size_t first, int lanes,
                                   Partner_lanes& l, int& count)
{
    count = 0;
    const int o = block.atom;
    std::size_t k = first;
    for (; k < block.partners.size() && count < partner_capacity; ++k) {
        const int partner = block.partners[k];
        if (partner < 0)
            continue;
        l.oxygen[count] = partner;
        for (int s = 0; s < 3; ++s) {
            const Site& site = w.x[partner + s];
            l.x[s][count] = site[0], l.y[s][count] = site[1], l.z[s][count] = site[2];
            l.q[s][count] = w.q[partner + s];
            l.fx[s][count] = l.fy[s][count] = l.fz[s][count] = 0;
        }
        l.g[count] = w.parts[o] != w.parts[partner] ? 1 : 0;
        l.real[count] = 1;
        ++count;
    }
    for (int padded = count; count > 0 && padded % lanes != 0; ++padded, ++count) {
        for (int s = 0; s < 3; ++s) {
            l.x[s][padded] = l.x[s][0], l.y[s][padded] = l.y[s][0], l.z[s][padded] = l.z[s][0];
            l.q[s][padded] = 0;
            l.fx[s][padded] = l.fy[s][padded] = l.fz[s][padded] = 0;
        }
        l.g[padded] = 0, l.real[padded] = 0;
    }
    return k;
}

// The molecule pairs of every block, lanes at a time: the nine site pairs of each from one set of
// loaded positions and charges; energies per molecule pair, forces and virial per site pair.
template <class V, int mode, bool energy, bool forces>
void walk_water(const Walk& w)
{
    constexpr int lanes = sizeof(V) / sizeof(double);
    const Water_parameters& p = *w.p;
    double Rc = p.cutoff;
    if (p.box)
        Rc = std::min(Rc, std::min({p.edge[0], p.edge[1], p.edge[2]}) / 2);
    const V zero = splat<V>(0), one = splat<V>(1);
    const V Rc2 = splat<V>(Rc * Rc), inv_Rc = splat<V>(1 / Rc), inv_Rc3 = splat<V>(1 / (Rc * Rc * Rc));
    const V f = splat<V>(p.Coulomb_factor);
    const V lambda_q = splat<V>(p.lambda_q), lambda_6 = splat<V>(p.lambda_6), lambda_12 = splat<V>(p.lambda_12);
    const V A[3] = {splat<V>(p.A_OO), splat<V>(p.A_OH), splat<V>(p.A_HH)};
    const V B[3] = {splat<V>(p.B_OO), splat<V>(p.B_OH), splat<V>(p.B_HH)};
    Pair_lanes::Axis axes[3];
    for (int c = 0; c < 3; ++c) {
        const double L = p.box ? p.edge[c] : 0;
        axes[c] = {L, p.box ? 1 / L : 0, L / 2, p.box ? 2 / L : 0, 0};
    }
    const Axis_lanes<V> ax(axes[0]), ay(axes[1]), az(axes[2]);
    V E[4] = {zero, zero, zero, zero}; // van der Waals, electrostatic, and their intermolecular parts
    V W[4] = {zero, zero, zero, zero}; // virial total, x, y, z
    Partner_lanes l;
    for (long b = 0; b < w.block_count; ++b) {
        if (w.clock && b % 64 == 0)
            user().clock();
        const Water_block& block = w.blocks[b];
        const int o = block.atom;
        int count = 0;
        for (std::size_t next = 0; next < block.partners.size();) {
            next = gather_partners(w, block, next, lanes, l, count);
            V centre[3][3]; // force on the block's sites, by site and axis
            for (auto& s : centre)
                s[0] = s[1] = s[2] = zero;
            for (int e = 0; e < count; e += lanes) {
                const V g = load<V>(l.g + e);
                const V real = load<V>(l.real + e);
                const V lq = g * lambda_q + (one - g), l6 = g * lambda_6 + (one - g), l12 = g * lambda_12 + (one - g);
                V pair_vdW = zero, pair_el = zero, oxygens_inside = zero;
                for (int sa = 0; sa < 3; ++sa) {
                    const Site& a = w.x[o + sa];
                    const V xa = splat<V>(a[0]), ya = splat<V>(a[1]), za = splat<V>(a[2]);
                    const V qa = splat<V>(w.q[o + sa]);
                    for (int sb = 0; sb < 3; ++sb) {
                        const V dx = image_of<mode, V>(xa - load<V>(l.x[sb] + e), ax);
                        const V dy = image_of<mode, V>(ya - load<V>(l.y[sb] + e), ay);
                        const V dz = image_of<mode, V>(za - load<V>(l.z[sb] + e), az);
                        const V d2 = dx * dx + dy * dy + dz * dz;
                        const V r2 = d2 + softening;
                        const auto inside = (real > zero) & (r2 < Rc2);
                        V inv_r, inv_r2;
                        inverse_powers<V>(r2, inv_r, inv_r2);
                        const V inv_r6 = inv_r2 * inv_r2 * inv_r2;
                        const int kind = (sa > 0) + (sb > 0);
                        const V qq = qa * load<V>(l.q[sb] + e);
                        if constexpr (energy) {
                            const V vdW = (l12 * A[kind] * inv_r6 - l6 * B[kind]) * inv_r6;
                            const V x = r2 * inv_r * inv_Rc;
                            const V shape = p.Rm_to_0 ? one - 1.5 * x + 0.5 * x * x * x : one + 0.5 * x * x * x;
                            const V el = lq * f * qq * inv_r * shape;
                            pair_vdW += inside ? vdW : zero;
                            pair_el += inside ? el : zero;
                            if (sa == 0 && sb == 0)
                                oxygens_inside = inside ? one : zero;
                        }
                        if constexpr (forces) {
                            const V S = inside ? 6.0 * inv_r6 * inv_r2 * (2.0 * l12 * A[kind] * inv_r6 - l6 * B[kind]) +
                                                     lq * f * qq * (inv_r * inv_r2 - inv_Rc3)
                                               : zero;
                            const V gx = S * dx, gy = S * dy, gz = S * dz;
                            centre[sa][0] += gx, centre[sa][1] += gy, centre[sa][2] += gz;
                            store<V>(l.fx[sb] + e, load<V>(l.fx[sb] + e) - gx);
                            store<V>(l.fy[sb] + e, load<V>(l.fy[sb] + e) - gy);
                            store<V>(l.fz[sb] + e, load<V>(l.fz[sb] + e) - gz);
                            W[0] += S * d2, W[1] += gx * dx, W[2] += gy * dy, W[3] += gz * dz;
                        }
                    }
                }
                if constexpr (energy) {
                    E[0] += pair_vdW, E[1] += pair_el;
                    E[2] += oxygens_inside * pair_vdW, E[3] += oxygens_inside * pair_el;
                }
            }
            if constexpr (forces) {
                for (int sa = 0; sa < 3; ++sa)
                    for (int c = 0; c < 3; ++c)
                        w.forces[o + sa][c] += lane_sum(centre[sa][c]);
                for (int k = 0; k < count; ++k) {
                    if (l.real[k] == 0)
                        break;
                    for (int sb = 0; sb < 3; ++sb) {
                        Site& fb = w.forces[l.oxygen[k] + sb];
                        fb[0] += l.fx[sb][k], fb[1] += l.fy[sb][k], fb[2] += l.fz[sb][k];
                    }
                }
            }
        }
    }
    if constexpr (energy) {
        w.energy->van_der_Waals += lane_sum(E[0]), w.energy->electrostatic += lane_sum(E[1]);
        w.energy->intermolecular_van_der_Waals += lane_sum(E[2]);
        w.energy->intermolecular_electrostatic += lane_sum(E[3]);
    }
    if constexpr (forces) {
        w.virial->total += lane_sum(W[0]), w.virial->x += lane_sum(W[1]), w.virial->y += lane_sum(W[2]),
            w.virial->z += lane_sum(W[3]);
    }
}

// The walk of an image mode and the parts asked for.
template <class V>
Walk_function water_walk_of(bool box, bool energy, bool forces)
{
    if (box)
        return energy ? (forces ? &walk_water<V, 1, true, true> : &walk_water<V, 1, true, false>)
                      : &walk_water<V, 1, false, true>;
    return energy ? (forces ? &walk_water<V, 0, true, true> : &walk_water<V, 0, true, false>)
                  : &walk_water<V, 0, false, true>;
}

} // namespace

} // namespace CX
