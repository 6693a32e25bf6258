// The rows of the all-pairs walk in lanes of two, four or eight doubles, written once and
// instantiated by the translation unit built for each instruction set (internal linkage, as in
// pair_kernel_lanes.h).
#pragma once

#include "nonbonded/all_pairs.h"
#include "nonbonded/pair_kernel_lanes.h"

#include <type_traits>

namespace CX
{

namespace All_pairs_lanes
{

// What the rows read: the padded columns and the topology's arrays.
struct Rows {
    int n;
    const double *x, *y, *z, *q;
    const int* type;
    int types;
    const double *A, *B, *B_unrounded;
    const double *polarisability, *share;
    const int *left_out_start, *left_out;
    const unsigned char* marks;
    // Only for energies.
    const double *energy_polarisability, *molecule;
    // The box's axes, where pairs take their nearest image.
    Pair_lanes::Axes axes;
};

// Where a task adds: its force columns (padded), virial and energies.
struct Task_sums {
    double *fx, *fy, *fz;
    Kernel_virial virial;
    Pair_energies energies;
};

// Walks the rows of units [first, last): unit k holds rows k and n − 1 − k, so that units cost
// alike. Forces (with the virial) and energies as asked; in a box, each pair at its nearest image.
using Row_walk = void (*)(const Rows& rows, int first, int last, const Pair_lanes::Constants& c, Task_sums& sums);

// What a walk computes: forces, energies, the induction correction, nearest images in a box.
struct Row_kind {
    bool forces, energies, induction, box;
};

// The walk in four lanes (AVX2 and FMA) or eight (AVX-512), or null where the processor lacks them.
Row_walk four_lane_row_walk(Row_kind kind);
Row_walk eight_lane_row_walk(Row_kind kind);

} // namespace All_pairs_lanes

namespace
{

using namespace All_pairs_lanes;

// lanes[k] of v where bit k of the mask is set, else the lane of v.
template <class V>
[[gnu::always_inline]] inline V with_lanes(V v, unsigned mask, double value)
{
    alignas(64) double lanes[lanes_of<V>];
    store<V>(lanes, v);
    for (int k = 0; k < lanes_of<V>; ++k)
        if (mask & (1u << k))
            lanes[k] = value;
    return load<V>(lanes);
}

template <class V>
[[gnu::always_inline]] inline V gather_row(const double* row, const int* index)
{
    V v;
    for (int k = 0; k < lanes_of<V>; ++k)
        v[k] = row[index[k]];
    return v;
}

template <class V>
[[gnu::always_inline]] inline V rounded_to_float(V v)
{
    using F2 = float __attribute__((vector_size(8)));
    using F4 = float __attribute__((vector_size(16)));
    using F8 = float __attribute__((vector_size(32)));
    using F = std::conditional_t<lanes_of<V> == 2, F2, std::conditional_t<lanes_of<V> == 4, F4, F8>>;
    return __builtin_convertvector(__builtin_convertvector(v, F), V);
}

// The lanes of a row's chunk from j0 that form no pair with i: at or below i, at or beyond n, left
// out, or of a shared mark.
template <class V>
[[gnu::always_inline]] inline unsigned skipped_lanes(const Rows& r, int i, int j0, const int*& out, const int* out_end)
{
    constexpr int L = lanes_of<V>;
    unsigned skip = 0;
    if (j0 <= i)
        skip |= (2u << (i - j0)) - 1;
    if (j0 + L > r.n)
        skip |= ((1u << L) - 1) & ~((1u << (r.n - j0)) - 1);
    for (; out != out_end && *out < j0 + L; ++out)
        skip |= 1u << (*out - j0);
    if (const unsigned char mark = r.marks[i]; mark != 0)
        for (int k = 0; k < L && j0 + k < r.n; ++k)
            if ((r.marks[j0 + k] & mark) != 0)
                skip |= 1u << k;
    return skip;
}

template <class V, bool forces, bool energies, bool induction, bool box>
void walk_row(const Rows& r, int i, const Constant_lanes<V>& c, const Axis_lanes<V> (&axis)[3], Task_sums& s,
              V (&virial)[4], V (&sums)[6])
{
    constexpr int L = lanes_of<V>;
    const V zero = splat<V>(0);
    const V xi = splat<V>(r.x[i]), yi = splat<V>(r.y[i]), zi = splat<V>(r.z[i]), qi = splat<V>(r.q[i]);
    const int row = r.type[i] * r.types;
    const double* A_row = r.A + row;
    const double* B_row = (induction ? r.B_unrounded : r.B) + row;
    const V alpha_i = splat<V>(induction ? r.polarisability[i] : 0), share_i = splat<V>(induction ? r.share[i] : 0);
    const V energy_alpha_i = splat<V>(energies && induction ? r.energy_polarisability[i] : 0);
    const V molecule_i = splat<V>(energies ? r.molecule[i] : 0);
    const int* out = r.left_out + r.left_out_start[i];
    const int* out_end = r.left_out + r.left_out_start[i + 1];
    V fx = zero, fy = zero, fz = zero;
    for (int j0 = (i + 1) / L * L; j0 < r.n; j0 += L) {
        // A chunk without a pair (waters among waters) adds nothing.
        const unsigned skip = skipped_lanes<V>(r, i, j0, out, out_end);
        if (skip == (1u << L) - 1)
            continue;
        V dx = xi - load<V>(r.x + j0), dy = yi - load<V>(r.y + j0), dz = zi - load<V>(r.z + j0);
        if constexpr (box) {
            dx = image_of<nearest_rounded, V>(dx, axis[0]);
            dy = image_of<nearest_rounded, V>(dy, axis[1]);
            dz = image_of<nearest_rounded, V>(dz, axis[2]);
        }
        const V r2 = dx * dx + dy * dy + dz * dz + softening;
        V inv_r, inv_r2;
        inverse_powers<V>(r2, inv_r, inv_r2);
        V A = gather_row<V>(A_row, r.type + j0), B = gather_row<V>(B_row, r.type + j0);
        if constexpr (induction)
            B = rounded_to_float<V>(B + (load<V>(r.share + j0) * alpha_i + share_i * load<V>(r.polarisability + j0)));
        if (skip != 0)
            A = with_lanes<V>(A, skip, -1);
        const V qj = load<V>(r.q + j0);
        const V qq = qi * qj;
        if constexpr (energies) {
            const V alpha_q2 =
                induction ? energy_alpha_i * qj * qj + load<V>(r.energy_polarisability + j0) * qi * qi : zero;
            const V apart = load<V>(r.molecule + j0) != molecule_i ? splat<V>(1) : zero;
            add_energy_lanes<V, induction>(r2, inv_r, inv_r2, A, B, qq, alpha_q2, apart, c, sums);
        }
        if constexpr (forces) {
            const V f = pair_factor<V, Task::long_force, Switch_group::cutoff>(r2, inv_r, inv_r2, A, B, qq, c);
            const V gx = f * dx, gy = f * dy, gz = f * dz;
            fx += gx, fy += gy, fz += gz;
            store<V>(s.fx + j0, load<V>(s.fx + j0) - gx);
            store<V>(s.fy + j0, load<V>(s.fy + j0) - gy);
            store<V>(s.fz + j0, load<V>(s.fz + j0) - gz);
            virial[0] += f * r2, virial[1] += gx * dx, virial[2] += gy * dy, virial[3] += gz * dz;
        }
    }
    if constexpr (forces) {
        s.fx[i] += lane_sum(fx), s.fy[i] += lane_sum(fy), s.fz[i] += lane_sum(fz);
    }
}

template <class V, bool forces, bool energies, bool induction, bool box>
void walk_rows(const Rows& r, int first, int last, const Constants& constants, Task_sums& s)
{
    const Constant_lanes<V> c(constants);
    const Axis_lanes<V> axis[3] = {Axis_lanes<V>(r.axes.axis[0]), Axis_lanes<V>(r.axes.axis[1]),
                                   Axis_lanes<V>(r.axes.axis[2])};
    V virial[4], sums[6];
    std::fill_n(virial, 4, splat<V>(0)), std::fill_n(sums, 6, splat<V>(0));
    for (int k = first; k < last; ++k) {
        walk_row<V, forces, energies, induction, box>(r, k, c, axis, s, virial, sums);
        if (r.n - 1 - k != k)
            walk_row<V, forces, energies, induction, box>(r, r.n - 1 - k, c, axis, s, virial, sums);
    }
    s.virial.total += lane_sum(virial[0]), s.virial.x += lane_sum(virial[1]), s.virial.y += lane_sum(virial[2]),
        s.virial.z += lane_sum(virial[3]);
    add_lane_sums(sums, s.energies);
}

template <class V, bool box>
Row_walk row_walk_in(bool forces, bool energies, bool induction)
{
    if (forces && energies)
        return induction ? &walk_rows<V, true, true, true, box> : &walk_rows<V, true, true, false, box>;
    if (forces)
        return induction ? &walk_rows<V, true, false, true, box> : &walk_rows<V, true, false, false, box>;
    return induction ? &walk_rows<V, false, true, true, box> : &walk_rows<V, false, true, false, box>;
}

template <class V>
Row_walk row_walk_of(Row_kind kind)
{
    return kind.box ? row_walk_in<V, true>(kind.forces, kind.energies, kind.induction)
                    : row_walk_in<V, false>(kind.forces, kind.energies, kind.induction);
}

} // namespace

} // namespace CX
