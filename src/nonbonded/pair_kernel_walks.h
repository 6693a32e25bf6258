// The packed block and record walks of the pair-list kernels in four lanes (AVX2 and FMA) or eight
// (AVX-512), written once for both and instantiated by the translation unit built for each.
#pragma once

#include "nonbonded/pair_kernel_lanes.h"

#include <algorithm>
#include <array>
#include <utility>

namespace CX
{

namespace
{

// Where a group's atom indices are read: every stride-th int from a start (1 in the index arrays,
// 3 along the entries of a block).
template <int stride>
struct Indices {
    const int* start;
    int operator[](int k) const { return start[k * stride]; }
};

// Four atoms' positions and charges, one row each, as lanes of x, y, z and q.
template <int stride>
[[gnu::always_inline]] inline void gather_lanes(const Kernel_atom* atoms, Indices<stride> index, v4d& x, v4d& y, v4d& z,
                                                v4d& q)
{
    const __m256d r0 = _mm256_loadu_pd(&atoms[index[0]].x);
    const __m256d r1 = _mm256_loadu_pd(&atoms[index[1]].x);
    const __m256d r2 = _mm256_loadu_pd(&atoms[index[2]].x);
    const __m256d r3 = _mm256_loadu_pd(&atoms[index[3]].x);
    const __m256d x0x1z0z1 = _mm256_unpacklo_pd(r0, r1), y0y1q0q1 = _mm256_unpackhi_pd(r0, r1);
    const __m256d x2x3z2z3 = _mm256_unpacklo_pd(r2, r3), y2y3q2q3 = _mm256_unpackhi_pd(r2, r3);
    x = _mm256_permute2f128_pd(x0x1z0z1, x2x3z2z3, 0x20);
    z = _mm256_permute2f128_pd(x0x1z0z1, x2x3z2z3, 0x31);
    y = _mm256_permute2f128_pd(y0y1q0q1, y2y3q2q3, 0x20);
    q = _mm256_permute2f128_pd(y0y1q0q1, y2y3q2q3, 0x31);
}

// Adds sign times one row (x, y, z, 0) to each atom, in lane order: an atom met twice gets both.
template <int sign, int stride, int count>
[[gnu::always_inline]] inline void add_rows(Kernel_force* forces, Indices<stride> index, const __m256d (&rows)[count])
{
    for (int k = 0; k < count; ++k) {
        double* f = &forces[index[k]].x;
        const __m256d now = _mm256_loadu_pd(f);
        _mm256_storeu_pd(f, sign > 0 ? _mm256_add_pd(now, rows[k]) : _mm256_sub_pd(now, rows[k]));
    }
}

// Adds sign times the force components of four pairs to four atoms.
template <int sign, int stride>
[[gnu::always_inline]] inline void scatter_lanes(Kernel_force* forces, Indices<stride> index, v4d gx, v4d gy, v4d gz)
{
    const __m256d xz = _mm256_unpacklo_pd(gx, gz);                  // x0 z0 x2 z2
    const __m256d xz_hi = _mm256_unpackhi_pd(gx, gz);               // x1 z1 x3 z3
    const __m256d y0 = _mm256_unpacklo_pd(gy, _mm256_setzero_pd()); // y0 0 y2 0
    const __m256d y1 = _mm256_unpackhi_pd(gy, _mm256_setzero_pd()); // y1 0 y3 0
    const __m256d a = _mm256_unpacklo_pd(xz, y0);                   // x0 y0 x2 y2
    const __m256d b = _mm256_unpackhi_pd(xz, y0);                   // z0 0 z2 0
    const __m256d c = _mm256_unpacklo_pd(xz_hi, y1);                // x1 y1 x3 y3
    const __m256d d = _mm256_unpackhi_pd(xz_hi, y1);                // z1 0 z3 0
    const __m256d rows[4] = {_mm256_permute2f128_pd(a, b, 0x20), _mm256_permute2f128_pd(c, d, 0x20),
                             _mm256_permute2f128_pd(a, b, 0x31), _mm256_permute2f128_pd(c, d, 0x31)};
    add_rows<sign>(forces, index, rows);
}

#if defined(__AVX512F__)
// Eight atoms: rows k and k + 4 share a register, then the four-lane transpose runs in both halves
// and the halves are interleaved. (Shuffles by the compiler: the intrinsics of this compiler
// version warn of their undefined upper lanes.)
template <int stride>
[[gnu::always_inline]] inline void gather_lanes(const Kernel_atom* atoms, Indices<stride> index, v8d& x, v8d& y, v8d& z,
                                                v8d& q)
{
    v8d rows[4];
    for (int k = 0; k < 4; ++k)
        rows[k] = __builtin_shufflevector(load<v4d>(&atoms[index[k]].x), load<v4d>(&atoms[index[k + 4]].x), 0, 1, 2, 3,
                                          4, 5, 6, 7);
    const v8d xz01 = __builtin_shufflevector(rows[0], rows[1], 0, 8, 2, 10, 4, 12, 6, 14);
    const v8d yq01 = __builtin_shufflevector(rows[0], rows[1], 1, 9, 3, 11, 5, 13, 7, 15);
    const v8d xz23 = __builtin_shufflevector(rows[2], rows[3], 0, 8, 2, 10, 4, 12, 6, 14);
    const v8d yq23 = __builtin_shufflevector(rows[2], rows[3], 1, 9, 3, 11, 5, 13, 7, 15);
    x = __builtin_shufflevector(xz01, xz23, 0, 1, 8, 9, 4, 5, 12, 13);
    z = __builtin_shufflevector(xz01, xz23, 2, 3, 10, 11, 6, 7, 14, 15);
    y = __builtin_shufflevector(yq01, yq23, 0, 1, 8, 9, 4, 5, 12, 13);
    q = __builtin_shufflevector(yq01, yq23, 2, 3, 10, 11, 6, 7, 14, 15);
}

template <int sign, int stride>
[[gnu::always_inline]] inline void scatter_lanes(Kernel_force* forces, Indices<stride> index, v8d gx, v8d gy, v8d gz)
{
    const v8d zero = splat<v8d>(0);
    const v8d xz_even = __builtin_shufflevector(gx, gz, 0, 8, 2, 10, 4, 12, 6, 14);
    const v8d xz_odd = __builtin_shufflevector(gx, gz, 1, 9, 3, 11, 5, 13, 7, 15);
    const v8d y_even = __builtin_shufflevector(gy, zero, 0, 8, 2, 10, 4, 12, 6, 14);
    const v8d y_odd = __builtin_shufflevector(gy, zero, 1, 9, 3, 11, 5, 13, 7, 15);
    // x y of atoms 0, 2, 4, 6 and their z 0; the same for the odd atoms.
    const v8d xy_even = __builtin_shufflevector(xz_even, y_even, 0, 8, 2, 10, 4, 12, 6, 14);
    const v8d z_even = __builtin_shufflevector(xz_even, y_even, 1, 9, 3, 11, 5, 13, 7, 15);
    const v8d xy_odd = __builtin_shufflevector(xz_odd, y_odd, 0, 8, 2, 10, 4, 12, 6, 14);
    const v8d z_odd = __builtin_shufflevector(xz_odd, y_odd, 1, 9, 3, 11, 5, 13, 7, 15);
    // Rows (x, y, z, 0) of atoms 0 and 2, 4 and 6, 1 and 3, 5 and 7.
    const v8d r02 = __builtin_shufflevector(xy_even, z_even, 0, 1, 8, 9, 2, 3, 10, 11);
    const v8d r46 = __builtin_shufflevector(xy_even, z_even, 4, 5, 12, 13, 6, 7, 14, 15);
    const v8d r13 = __builtin_shufflevector(xy_odd, z_odd, 0, 1, 8, 9, 2, 3, 10, 11);
    const v8d r57 = __builtin_shufflevector(xy_odd, z_odd, 4, 5, 12, 13, 6, 7, 14, 15);
    auto low = [](v8d v) -> __m256d { return __builtin_shufflevector(v, v, 0, 1, 2, 3); };
    auto high = [](v8d v) -> __m256d { return __builtin_shufflevector(v, v, 4, 5, 6, 7); };
    const __m256d rows[8] = {low(r02), low(r13), high(r02), high(r13), low(r46), low(r57), high(r46), high(r57)};
    add_rows<sign>(forces, index, rows);
}
#endif

// Up to 32 pairs between the passes of a walk: their coefficients (and for records their atoms),
// filled by the list's walker, then separations, inverse powers and force components.
struct Group_lanes {
    static constexpr int size = 32;
    alignas(64) double dx[size], dy[size], dz[size], r2[size], inv_r[size], inv_r2[size], qq[size], A[size], B[size];
    int i[size], j[size];
};

// The coefficients A and B of four consecutive entries of a block, from three unaligned loads.
[[gnu::always_inline]] inline void coefficients_four(const Pair_entry* entry, double* A, double* B)
{
    static_assert(sizeof(Pair_entry) == 12, "entries of three 4-byte fields");
    const float* f = reinterpret_cast<const float*>(entry); // partner A B | partner A B | ...
    const __m128 v0 = _mm_loadu_ps(f);                      // p0 A0 B0 p1
    const __m128 v1 = _mm_loadu_ps(f + 4);                  // A1 B1 p2 A2
    const __m128 v2 = _mm_loadu_ps(f + 8);                  // B2 p3 A3 B3
    const __m128 a0b0a1b1 = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(1, 0, 2, 1));
    const __m128 a2a2b2b2 = _mm_shuffle_ps(v1, v2, _MM_SHUFFLE(0, 0, 3, 3));
    const __m128 a2b2a3b3 = _mm_shuffle_ps(a2a2b2b2, v2, _MM_SHUFFLE(3, 2, 2, 0));
    _mm256_store_pd(A, _mm256_cvtps_pd(_mm_shuffle_ps(a0b0a1b1, a2b2a3b3, _MM_SHUFFLE(2, 0, 2, 0))));
    _mm256_store_pd(B, _mm256_cvtps_pd(_mm_shuffle_ps(a0b0a1b1, a2b2a3b3, _MM_SHUFFLE(3, 1, 3, 1))));
}

template <class V>
constexpr int lanes_of = sizeof(V) / sizeof(double);

// The force of the first count pairs of a group (count a multiple of the lanes) in three passes
// (gather and distances, pair factors, scatter) with short bodies whose iterations are
// independent, so that the processor overlaps the latency of one set of lanes with the next. With
// one centre, all pairs share it and its force is summed before it is added; else the centres are
// l.i. Partner k is partners[k].
template <class V, Task T, Switch_group S, int mode, bool one_centre, int stride>
[[gnu::always_inline]] inline void
walk_group(Group_lanes& l, int count, int centre, Indices<stride> partners, const Kernel_atom* atoms,
           Kernel_force* forces, const Constant_lanes<V>& c, const Axis_lanes<V> (&axis)[3], V (&virial)[4])
{
    constexpr int lanes = lanes_of<V>;
    V xi = splat<V>(0), yi = xi, zi = xi, qi = xi;
    if constexpr (one_centre) {
        const Kernel_atom& ai = atoms[centre];
        xi = splat<V>(ai.x), yi = splat<V>(ai.y), zi = splat<V>(ai.z), qi = splat<V>(ai.q);
    }
    auto partners_at = [&](int e) { return Indices<stride>{partners.start + e * stride}; };
    for (int e = 0; e < count; e += lanes) {
        if constexpr (!one_centre)
            gather_lanes(atoms, Indices<1>{l.i + e}, xi, yi, zi, qi);
        V xj, yj, zj, qj;
        gather_lanes(atoms, partners_at(e), xj, yj, zj, qj);
        const V dx = image_of<mode, V>(xi - xj, axis[0]);
        const V dy = image_of<mode, V>(yi - yj, axis[1]);
        const V dz = image_of<mode, V>(zi - zj, axis[2]);
        const V r2 = dx * dx + dy * dy + dz * dz + softening;
        V inv_r, inv_r2;
        inverse_powers<V>(r2, inv_r, inv_r2);
        store<V>(l.dx + e, dx), store<V>(l.dy + e, dy), store<V>(l.dz + e, dz), store<V>(l.r2 + e, r2);
        store<V>(l.inv_r + e, inv_r), store<V>(l.inv_r2 + e, inv_r2), store<V>(l.qq + e, qi * qj);
    }
    const V zero = splat<V>(0);
    V sum[3] = {zero, zero, zero};
    add_pair_factors<V, T, S>(l, count, c, sum, virial);
    for (int e = 0; e < count; e += lanes) {
        const V gx = load<V>(l.dx + e), gy = load<V>(l.dy + e), gz = load<V>(l.dz + e);
        scatter_lanes<-1>(forces, partners_at(e), gx, gy, gz);
        if constexpr (!one_centre)
            scatter_lanes<1>(forces, Indices<1>{l.i + e}, gx, gy, gz);
    }
    if constexpr (one_centre) {
        Kernel_force& fc = forces[centre];
        fc.x += lane_sum(sum[0]), fc.y += lane_sum(sum[1]), fc.z += lane_sum(sum[2]);
    }
}

template <class V>
struct Walk_lanes {
    Constant_lanes<V> c;
    Axis_lanes<V> axis[3];

    explicit Walk_lanes(const Constants& constants, const Axes& axes)
        : c(constants), axis{Axis_lanes<V>(axes.axis[0]), Axis_lanes<V>(axes.axis[1]), Axis_lanes<V>(axes.axis[2])}
    {
    }
};

// Loads the coefficients of a block's slots up to its last entry, in whole sets of lanes, and
// returns where they end: the trailing empty slots add nothing.
template <class V>
[[gnu::always_inline]] inline int load_coefficients(const Pair_block& block, Group_lanes& l)
{
    int filled = Pair_block::capacity;
    while (filled > 0 && block.entries[filled - 1].A < 0)
        --filled;
    const int end = (filled + lanes_of<V> - 1) / lanes_of<V> * lanes_of<V>;
    for (int e = 0; e < end; e += 4)
        coefficients_four(block.entries + e, l.A + e, l.B + e);
    return end;
}

// Hands each block of [first, last) that names only atoms below count to walk, with the end of
// its coefficients loaded into l; returns whether every block did.
template <class V, class Walk>
[[gnu::always_inline]] inline bool for_named_blocks(const Pair_block* blocks, long first, long last, unsigned count,
                                                    Group_lanes& l, Walk&& walk)
{
    bool all_named = true;
    for (long n = first; n < last; ++n) {
        const Pair_block& block = blocks[n];
        if (!names_atoms(block, count)) {
            all_named = false;
            continue;
        }
        walk(block, load_coefficients<V>(block, l));
    }
    return all_named;
}

// Blocks one at a time; a block's trailing empty slots, in whole sets of lanes, add nothing and are
// left out.
template <class V, Task T, Switch_group S, int mode>
bool walk_blocks(const Pair_block* blocks, long first, long last, const Kernel_atom* atoms, unsigned count,
                 Kernel_force* forces, const Constants& constants, const Axes& axes, Kernel_virial& virial)
{
    static_assert(Pair_block::capacity == Group_lanes::size && Pair_block::capacity % lanes_of<V> == 0);
    const Walk_lanes<V> w(constants, axes);
    V sums[4] = {splat<V>(0), splat<V>(0), splat<V>(0), splat<V>(0)};
    Group_lanes l;
    const bool all_named = for_named_blocks<V>(blocks, first, last, count, l, [&](const Pair_block& block, int end) {
        walk_group<V, T, S, mode, true, 3>(l, end, block.atom, Indices<3>{&block.entries[0].partner}, atoms, forces,
                                           w.c, w.axis, sums);
    });
    virial.total += lane_sum(sums[0]), virial.x += lane_sum(sums[1]), virial.y += lane_sum(sums[2]),
        virial.z += lane_sum(sums[3]);
    return all_named;
}

// Records sixteen at a time, two pairs each; a last incomplete set of lanes is padded with empty
// self-references of its last record's atom.
template <class V, Task T, Switch_group S, int mode>
bool walk_records(const Pair_record* records, long first, long last, const Kernel_atom* atoms, unsigned count,
                  Kernel_force* forces, const Constants& constants, const Axes& axes)
{
    const Walk_lanes<V> w(constants, axes);
    V unused[4] = {splat<V>(0), splat<V>(0), splat<V>(0), splat<V>(0)};
    Group_lanes l;
    bool all_named = true;
    for (long r = first; r < last; r += Group_lanes::size / 2) {
        const long stop = std::min(last, r + Group_lanes::size / 2);
        int pairs = 0;
        for (long k = r; k < stop; ++k) {
            const Pair_record& record = records[k];
            if (!names_atoms(record, count)) {
                all_named = false;
                continue;
            }
            l.i[pairs] = record.atom, l.j[pairs] = record.partner_1, l.A[pairs] = record.A1, l.B[pairs] = record.B1;
            ++pairs;
            l.i[pairs] = record.atom, l.j[pairs] = record.partner_2, l.A[pairs] = record.A2, l.B[pairs] = record.B2;
            ++pairs;
        }
        if (pairs == 0)
            continue;
        for (; pairs % lanes_of<V> != 0; ++pairs)
            l.i[pairs] = l.j[pairs] = l.i[pairs - 1], l.A[pairs] = -1, l.B[pairs] = 0;
        walk_group<V, T, S, mode, false, 1>(l, pairs, -1, Indices<1>{l.j}, atoms, forces, w.c, w.axis, unused);
    }
    return all_named;
}

// ---- the long-range force with the pair energies ----

// Beside the force lanes of a block: each pair's α_i q_j² + α_j q_i², and 1 for a pair of
// different molecules, else 0.
struct Energy_lanes {
    alignas(64) double alpha_q2[Group_lanes::size], apart[Group_lanes::size];
};

// The long-range force of the first count pairs of a block (count a multiple of the lanes) with
// their energies: the passes of walk_group with one centre, the energies summed in the first from
// the same distances and inverse powers.
template <class V, int mode, bool induction>
[[gnu::always_inline]] inline void walk_block_with_energies(Group_lanes& l, Energy_lanes& extras, int count,
                                                            const Pair_block& block, const Kernel_atom* atoms,
                                                            const Energy_atom* extra, Kernel_force* forces,
                                                            const Walk_lanes<V>& w, V (&virial)[4], V (&energies)[6])
{
    constexpr int lanes = lanes_of<V>;
    const Kernel_atom& ai = atoms[block.atom];
    const Energy_atom& ei = extra[block.atom];
    const Indices<3> partners{&block.entries[0].partner};
    for (int e = 0; e < count; ++e) {
        const int j = partners[e];
        if constexpr (induction) {
            const double qj = atoms[j].q;
            extras.alpha_q2[e] = ei.polarisability * qj * qj + extra[j].polarisability * ai.q * ai.q;
        }
        extras.apart[e] = ei.molecule != extra[j].molecule ? 1 : 0;
    }
    const V xi = splat<V>(ai.x), yi = splat<V>(ai.y), zi = splat<V>(ai.z), qi = splat<V>(ai.q);
    for (int e = 0; e < count; e += lanes) {
        V xj, yj, zj, qj;
        gather_lanes(atoms, Indices<3>{partners.start + e * 3}, xj, yj, zj, qj);
        const V dx = image_of<mode, V>(xi - xj, w.axis[0]);
        const V dy = image_of<mode, V>(yi - yj, w.axis[1]);
        const V dz = image_of<mode, V>(zi - zj, w.axis[2]);
        const V r2 = dx * dx + dy * dy + dz * dz + softening;
        V inv_r, inv_r2;
        inverse_powers<V>(r2, inv_r, inv_r2);
        const V qq = qi * qj;
        store<V>(l.dx + e, dx), store<V>(l.dy + e, dy), store<V>(l.dz + e, dz), store<V>(l.r2 + e, r2);
        store<V>(l.inv_r + e, inv_r), store<V>(l.inv_r2 + e, inv_r2), store<V>(l.qq + e, qq);
        const V alpha_q2 = induction ? load<V>(extras.alpha_q2 + e) : splat<V>(0);
        add_energy_lanes<V, induction>(r2, inv_r, inv_r2, load<V>(l.A + e), load<V>(l.B + e), qq, alpha_q2,
                                       load<V>(extras.apart + e), w.c, energies);
    }
    const V zero = splat<V>(0);
    V sum[3] = {zero, zero, zero};
    add_pair_factors<V, Task::long_force, Switch_group::cutoff>(l, count, w.c, sum, virial);
    for (int e = 0; e < count; e += lanes)
        scatter_lanes<-1>(forces, Indices<3>{partners.start + e * 3}, load<V>(l.dx + e), load<V>(l.dy + e),
                          load<V>(l.dz + e));
    Kernel_force& fc = forces[block.atom];
    fc.x += lane_sum(sum[0]), fc.y += lane_sum(sum[1]), fc.z += lane_sum(sum[2]);
}

// Blocks one at a time, their trailing empty slots left out as walk_blocks leaves them out: they
// add nothing to the energies either.
template <class V, int mode, bool induction>
bool walk_blocks_with_energies(const Pair_block* blocks, long first, long last, const Kernel_atom* atoms,
                               const Energy_atom* extra, unsigned count, Kernel_force* forces,
                               const Constants& constants, const Axes& axes, Kernel_virial& virial, Pair_energies& sums)
{
    const Walk_lanes<V> w(constants, axes);
    V virial_lanes[4], energies[6];
    std::fill_n(virial_lanes, 4, splat<V>(0)), std::fill_n(energies, 6, splat<V>(0));
    Group_lanes l;
    Energy_lanes extras;
    const bool all_named = for_named_blocks<V>(blocks, first, last, count, l, [&](const Pair_block& block, int end) {
        walk_block_with_energies<V, mode, induction>(l, extras, end, block, atoms, extra, forces, w, virial_lanes,
                                                     energies);
    });
    virial.total += lane_sum(virial_lanes[0]), virial.x += lane_sum(virial_lanes[1]),
        virial.y += lane_sum(virial_lanes[2]), virial.z += lane_sum(virial_lanes[3]);
    add_lane_sums(energies, sums);
    return all_named;
}

template <class V, bool induction>
Force_energy_walk force_energy_walk_of(int mode)
{
    switch (mode) {
    case 0:
        return &walk_blocks_with_energies<V, 0, induction>;
    case 1:
        return &walk_blocks_with_energies<V, 1, induction>;
    case 6:
        return &walk_blocks_with_energies<V, 6, induction>;
    default:
        return nullptr;
    }
}

template <class V>
Force_energy_walk force_energy_walk_of(int mode, bool induction)
{
    return induction ? force_energy_walk_of<V, true>(mode) : force_energy_walk_of<V, false>(mode);
}

// ---- the walk tables: one instantiation per (task, switch group, image mode) ----

template <class V, Task T, Switch_group S, int... modes>
constexpr std::array<Block_walk, image_modes> block_walk_table(std::integer_sequence<int, modes...>)
{
    return {&walk_blocks<V, T, S, modes>...};
}

template <class V, Task T, Switch_group S>
constexpr auto block_walks = block_walk_table<V, T, S>(std::make_integer_sequence<int, image_modes>{});

template <class V, Switch_group S, int... modes>
constexpr std::array<Record_walk, image_modes> record_walk_table(std::integer_sequence<int, modes...>)
{
    return {&walk_records<V, Task::switched_records, S, modes>...};
}

template <class V, Switch_group S>
constexpr auto record_walks = record_walk_table<V, S>(std::make_integer_sequence<int, image_modes>{});

template <class V>
Record_walk record_walk_of(Switch_group group, int mode)
{
    switch (group) {
    case Switch_group::cutoff:
        return record_walks<V, Switch_group::cutoff>[mode];
    case Switch_group::cubic:
        return record_walks<V, Switch_group::cubic>[mode];
    case Switch_group::degree_11:
        break;
    }
    return record_walks<V, Switch_group::degree_11>[mode];
}

// Null for records, which walk by record_walk_of.
template <class V>
Block_walk block_walk_of(Task task, Switch_group group, int mode)
{
    if (task == Task::long_force)
        return block_walks<V, Task::long_force, Switch_group::cutoff>[mode];
    if (task != Task::switched_blocks)
        return nullptr;
    switch (group) {
    case Switch_group::cutoff:
        return block_walks<V, Task::switched_blocks, Switch_group::cutoff>[mode];
    case Switch_group::cubic:
        return block_walks<V, Task::switched_blocks, Switch_group::cubic>[mode];
    case Switch_group::degree_11:
        break;
    }
    return block_walks<V, Task::switched_blocks, Switch_group::degree_11>[mode];
}

} // namespace

} // namespace CX
