// The packed block and record walks of the pair-list kernels in four lanes (AVX2 and FMA) or eight
// (AVX-512), written once for both and instantiated by the translation unit built for each.
#pragma once

#include "nonbonded/pair_kernel_lanes.h"
#include "nonbonded/simd_compaction.h"
#include "nonbonded/simd_transpose.h"

#include <algorithm>
#include <array>
#include <utility>

namespace CX
{

namespace
{

// Up to 32 pairs between the passes of a walk: their coefficients (and for records their atoms),
// filled by the list's walker, then separations, inverse powers and force components.
struct Group_lanes {
    static constexpr int size = 32;
    alignas(64) double dx[size], dy[size], dz[size], r2[size], inv_r[size], inv_r2[size], qq[size], A[size], B[size];
    int i[size], j[size];
};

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

// ---- the near pairs of blocks ----

// Slot numbers, read a lane group at a time by the sift.
alignas(64) constexpr int slot_numbers[Pair_block::capacity] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                                11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                                                22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

template <class V, int mode>
bool sift_blocks(const Pair_block* blocks, long first, long last, const Kernel_atom* atoms, unsigned count,
                 const Axes& axes, double reach2, int* kept, int* counts)
{
    constexpr int lanes = lanes_of<V>;
    const Axis_lanes<V> axis[3] = {Axis_lanes<V>(axes.axis[0]), Axis_lanes<V>(axes.axis[1]),
                                   Axis_lanes<V>(axes.axis[2])};
    const V bound = splat<V>(reach2), zero = splat<V>(0);
    Group_lanes l;
    bool all_named = true;
    for (long n = first; n < last; ++n) {
        const Pair_block& block = blocks[n];
        int* out = kept + (n - first) * sift_places;
        int found = 0;
        if (names_atoms(block, count)) {
            const int end = load_coefficients<V>(block, l);
            const Kernel_atom& ai = atoms[block.atom];
            const V xi = splat<V>(ai.x), yi = splat<V>(ai.y), zi = splat<V>(ai.z);
            for (int e = 0; e < end; e += lanes) {
                V xj, yj, zj, qj;
                gather_lanes(atoms, Indices<3>{&block.entries[e].partner}, xj, yj, zj, qj);
                const V dx = image_of<mode, V>(xi - xj, axis[0]);
                const V dy = image_of<mode, V>(yi - yj, axis[1]);
                const V dz = image_of<mode, V>(zi - zj, axis[2]);
                const V r2 = dx * dx + dy * dy + dz * dz + softening;
                const unsigned near = lanes_not_beyond<V>(r2, bound) & ~lanes_below<V>(load<V>(l.A + e), zero);
                found += keep_lanes<V>(slot_numbers + e, near, out + found);
            }
        } else {
            all_named = false;
        }
        counts[n - first] = found;
    }
    return all_named;
}

template <class V>
Sift_walk sift_walk_of(int mode)
{
    switch (mode) {
    case no_image:
        return &sift_blocks<V, no_image>;
    case nearest_rounded:
        return &sift_blocks<V, nearest_rounded>;
    case nearest_offset:
        return &sift_blocks<V, nearest_offset>;
    default:
        return nullptr;
    }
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
