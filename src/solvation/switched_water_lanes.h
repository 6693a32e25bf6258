// The switched water walk in packed lanes, one molecule pair to a lane, written once over the lane
// type and instantiated by the translation unit built for each instruction set (two lanes for SSE2,
// four for AVX2 and FMA, eight for AVX-512).
#pragma once

#include "forcefield/pair_kernel_lanes.h"
#include "solvation/water_pairs.h"

#include <array>
#include <cmath>
#include <utility>

namespace CX
{

// Shared by the translation units; plain data only.
namespace Switched_water_lanes
{

struct Walk {
    const Site* x;
    const double* q;
    const Water_block* blocks;
    long block_count;
    const Pair_lanes::Constants* constants;
    const Pair_lanes::Axes* axes;
    double A[3][3], B[3][3];
    // Molecule pairs whose oxygens lie farther apart (squared, Å², at the nearest image) add nothing.
    double near2;
    Site* forces;
    // The sites, and where the walk notes a molecule that it skips for lying beyond them.
    long sites;
    long* beyond;
};

using Walk_function = void (*)(const Walk&);

// The walks in four lanes (AVX2 and FMA) and eight (AVX-512), or null where the processor lacks
// them.
Walk_function four_lane_walk(Switch_group group, int mode);
Walk_function eight_lane_walk(Switch_group group, int mode);

} // namespace Switched_water_lanes

namespace
{

constexpr int switched_capacity = 32;

// The near partner molecules of one block side by side: their sites' positions and charges, 1 for
// a partner and 0 for padding, and the forces on their sites.
struct Near_lanes {
    alignas(64) double x[3][switched_capacity], y[3][switched_capacity], z[3][switched_capacity];
    alignas(64) double q[3][switched_capacity], real[switched_capacity];
    alignas(64) double fx[3][switched_capacity], fy[3][switched_capacity], fz[3][switched_capacity];
    int oxygen[switched_capacity];
};

// The nearest-image squared distance of two oxygens (Å²).
inline double oxygen_distance2(const Site& a, const Site& b, const Pair_lanes::Axes& axes)
{
    double r2 = 0;
    for (int c = 0; c < 3; ++c) {
        double d = a[c] - b[c];
        const double s = d * axes.axis[c].inv_L; // 0 without a box
        d -= axes.axis[c].L * static_cast<double>(static_cast<long long>(s + std::copysign(0.5, s)));
        r2 += d * d;
    }
    return r2;
}

// Gathers the next partners of a block from place first on whose oxygens lie within reach, as many
// as the lanes hold, padded to whole lanes with copies of the first one marked unreal; sets count
// to the padded count (0 when none is left) and returns the place after the last one read. The
// near ones are picked out first, without a branch, and only they are copied.
inline std::size_t gather_near(const Switched_water_lanes::Walk& w, const Water_block& block, std::size_t first,
                               int lanes, Near_lanes& l, int& count)
{
    count = 0;
    const Site& o = w.x[block.atom];
    std::size_t k = first;
    for (; k < block.partners.size() && count < switched_capacity; ++k) {
        const int partner = block.partners[k];
        if (partner < 0)
            continue;
        if (partner + 2 >= w.sites) {
            *w.beyond = partner;
            continue;
        }
        l.oxygen[count] = partner;
        count += oxygen_distance2(o, w.x[partner], *w.axes) <= w.near2;
    }
    for (int m = 0; m < count; ++m) {
        const int partner = l.oxygen[m];
        for (int s = 0; s < 3; ++s) {
            const Site& site = w.x[partner + s];
            l.x[s][m] = site[0], l.y[s][m] = site[1], l.z[s][m] = site[2];
            l.q[s][m] = w.q[partner + s];
        }
        l.real[m] = 1;
    }
    for (int padded = count; count > 0 && padded % lanes != 0; ++padded, ++count) {
        for (int s = 0; s < 3; ++s) {
            l.x[s][padded] = l.x[s][0], l.y[s][padded] = l.y[s][0], l.z[s][padded] = l.z[s][0];
            l.q[s][padded] = 0;
        }
        l.real[padded] = 0;
    }
    for (int s = 0; s < 3; ++s)
        for (int p = 0; p < count; ++p)
            l.fx[s][p] = l.fy[s][p] = l.fz[s][p] = 0;
    return k;
}

// The near molecule pairs of every block, lanes at a time: the nine site pairs of each from one
// set of loaded positions and charges, each with the switched pair force of the record walks. A
// molecule beyond the sites is noted and skipped.
template <class V, Switch_group S, int mode>
void walk_switched_water(const Switched_water_lanes::Walk& w)
{
    constexpr int lanes = sizeof(V) / sizeof(double);
    const Constant_lanes<V> c(*w.constants);
    const Axis_lanes<V> ax(w.axes->axis[0]), ay(w.axes->axis[1]), az(w.axes->axis[2]);
    const V zero = splat<V>(0);
    V A[3][3], B[3][3];
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            A[a][b] = splat<V>(w.A[a][b]), B[a][b] = splat<V>(w.B[a][b]);
    Near_lanes l;
    for (long n = 0; n < w.block_count; ++n) {
        const Water_block& block = w.blocks[n];
        const int o = block.atom;
        if (o < 0 || o + 2 >= w.sites) {
            *w.beyond = o;
            continue;
        }
        int count = 0;
        for (std::size_t next = 0; next < block.partners.size();) {
            next = gather_near(w, block, next, lanes, l, count);
            V centre[3][3]; // force on the block's sites, by site and axis
            for (auto& s : centre)
                s[0] = s[1] = s[2] = zero;
            for (int e = 0; e < count; e += lanes) {
                const auto real = load<V>(l.real + e) > zero;
                for (int sa = 0; sa < 3; ++sa) {
                    const Site& a = w.x[o + sa];
                    const V xa = splat<V>(a[0]), ya = splat<V>(a[1]), za = splat<V>(a[2]);
                    const V qa = splat<V>(w.q[o + sa]);
                    for (int sb = 0; sb < 3; ++sb) {
                        const V dx = image_of<mode, V>(xa - load<V>(l.x[sb] + e), ax);
                        const V dy = image_of<mode, V>(ya - load<V>(l.y[sb] + e), ay);
                        const V dz = image_of<mode, V>(za - load<V>(l.z[sb] + e), az);
                        const V r2 = dx * dx + dy * dy + dz * dz + softening;
                        V inv_r, inv_r2;
                        inverse_powers<V>(r2, inv_r, inv_r2);
                        const V qq = qa * load<V>(l.q[sb] + e);
                        const V f =
                            pair_factor<V, Task::switched_records, S>(r2, inv_r, inv_r2, A[sa][sb], B[sa][sb], qq, c);
                        const V F = real ? f : zero;
                        const V gx = F * dx, gy = F * dy, gz = F * dz;
                        centre[sa][0] += gx, centre[sa][1] += gy, centre[sa][2] += gz;
                        store<V>(l.fx[sb] + e, load<V>(l.fx[sb] + e) - gx);
                        store<V>(l.fy[sb] + e, load<V>(l.fy[sb] + e) - gy);
                        store<V>(l.fz[sb] + e, load<V>(l.fz[sb] + e) - gz);
                    }
                }
            }
            if (count == 0)
                continue;
            for (int sa = 0; sa < 3; ++sa)
                for (int k = 0; k < 3; ++k)
                    w.forces[o + sa][k] += lane_sum(centre[sa][k]);
            for (int k = 0; k < count && l.real[k] != 0; ++k)
                for (int sb = 0; sb < 3; ++sb) {
                    Site& fb = w.forces[l.oxygen[k] + sb];
                    fb[0] += l.fx[sb][k], fb[1] += l.fy[sb][k], fb[2] += l.fz[sb][k];
                }
        }
    }
}

template <class V, Switch_group S, int... modes>
constexpr std::array<Switched_water_lanes::Walk_function, image_modes>
switched_water_table(std::integer_sequence<int, modes...>)
{
    return {&walk_switched_water<V, S, modes>...};
}

// The walk of a switch group and image mode (0 to 6).
template <class V>
Switched_water_lanes::Walk_function switched_water_walk_of(Switch_group group, int mode)
{
    constexpr auto modes = std::make_integer_sequence<int, image_modes>{};
    switch (group) {
    case Switch_group::cutoff:
        return switched_water_table<V, Switch_group::cutoff>(modes)[mode];
    case Switch_group::cubic:
        return switched_water_table<V, Switch_group::cubic>(modes)[mode];
    case Switch_group::degree_11:
        break;
    }
    return switched_water_table<V, Switch_group::degree_11>(modes)[mode];
}

} // namespace

} // namespace CX
