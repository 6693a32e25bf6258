// The four-lane evaluation of the pair-list kernels and the four-lane long-range block walk, built
// for AVX2 and FMA and chosen at run time on processors that have them.
#include "forcefield/pair_kernel_lanes.h"

#include <algorithm>
#include <array>
#include <utility>

namespace CX
{

namespace
{

template <Task T, Switch_group S, int mode>
void evaluate_four(Batch& b, const Constants& c, const Axes& axes)
{
    evaluate<v4d, T, S, mode>(b, c, axes);
}

template <Task T, Switch_group S, int... modes>
constexpr std::array<Evaluate, image_modes> table(std::integer_sequence<int, modes...>)
{
    return {&evaluate_four<T, S, modes>...};
}

template <Task T, Switch_group S>
constexpr auto evaluations = table<T, S>(std::make_integer_sequence<int, image_modes>{});

template <Task T>
Evaluate of_group(Switch_group group, int mode)
{
    switch (group) {
    case Switch_group::cutoff:
        return evaluations<T, Switch_group::cutoff>[mode];
    case Switch_group::cubic:
        return evaluations<T, Switch_group::cubic>[mode];
    case Switch_group::degree_11:
        break;
    }
    return evaluations<T, Switch_group::degree_11>[mode];
}

// Where a group's atom indices are read: every stride-th int from a start (1 in the index arrays,
// 3 along the entries of a block).
template <int stride>
struct Indices {
    const int* start;
    int operator[](int k) const { return start[k * stride]; }
};

// Four atoms' positions and charges, one row each, as lanes of x, y, z and q.
template <int stride>
[[gnu::always_inline]] inline void gather_four(const Kernel_atom* atoms, Indices<stride> index, v4d& x, v4d& y, v4d& z,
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

// Adds sign times the force components of four pairs to four atoms, one row each, in lane order:
// an atom met twice gets both.
template <int sign, int stride>
[[gnu::always_inline]] inline void scatter_four(Kernel_force* forces, Indices<stride> index, v4d gx, v4d gy, v4d gz)
{
    // Rows (x, y, z, 0), one per atom.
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
    for (int k = 0; k < 4; ++k) {
        double* f = &forces[index[k]].x;
        const __m256d now = _mm256_loadu_pd(f);
        _mm256_storeu_pd(f, sign > 0 ? _mm256_add_pd(now, rows[k]) : _mm256_sub_pd(now, rows[k]));
    }
}

// Up to 32 pairs between the passes of a walk: their coefficients (and for records their atoms),
// filled by the list's walker, then separations, inverse powers and force components.
struct Group_lanes {
    static constexpr int size = 32;
    alignas(32) double dx[size], dy[size], dz[size], r2[size], inv_r[size], inv_r2[size], qq[size], A[size], B[size];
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

// The force of the first count pairs of a group (count a multiple of four) in three passes
// (gather and distances, pair factors, scatter) with short bodies whose iterations are
// independent, so that the processor overlaps the latency of one group of four pairs with the
// next. With one centre, all pairs share it and its force is summed before it is added; else the
// centres are l.i. Partner k is partners[k].
template <Task T, Switch_group S, int mode, bool one_centre, int stride>
[[gnu::always_inline]] inline void
walk_group(Group_lanes& l, int count, int centre, Indices<stride> partners, const Kernel_atom* atoms,
           Kernel_force* forces, const Constant_lanes<v4d>& c, const Axis_lanes<v4d> (&axis)[3], v4d (&virial)[4])
{
    v4d xi = splat<v4d>(0), yi = xi, zi = xi, qi = xi;
    if constexpr (one_centre) {
        const Kernel_atom& ai = atoms[centre];
        xi = splat<v4d>(ai.x), yi = splat<v4d>(ai.y), zi = splat<v4d>(ai.z), qi = splat<v4d>(ai.q);
    }
    auto partners_at = [&](int e) { return Indices<stride>{partners.start + e * stride}; };
    for (int e = 0; e < count; e += 4) {
        if constexpr (!one_centre)
            gather_four(atoms, Indices<1>{l.i + e}, xi, yi, zi, qi);
        v4d xj, yj, zj, qj;
        gather_four(atoms, partners_at(e), xj, yj, zj, qj);
        const v4d dx = image_of<mode, v4d>(xi - xj, axis[0]);
        const v4d dy = image_of<mode, v4d>(yi - yj, axis[1]);
        const v4d dz = image_of<mode, v4d>(zi - zj, axis[2]);
        const v4d r2 = dx * dx + dy * dy + dz * dz + softening;
        v4d inv_r, inv_r2;
        inverse_powers<v4d>(r2, inv_r, inv_r2);
        store<v4d>(l.dx + e, dx), store<v4d>(l.dy + e, dy), store<v4d>(l.dz + e, dz), store<v4d>(l.r2 + e, r2);
        store<v4d>(l.inv_r + e, inv_r), store<v4d>(l.inv_r2 + e, inv_r2), store<v4d>(l.qq + e, qi * qj);
    }
    const v4d zero = splat<v4d>(0);
    v4d sx = zero, sy = zero, sz = zero;
    for (int e = 0; e < count; e += 4) {
        const v4d dx = load<v4d>(l.dx + e), dy = load<v4d>(l.dy + e), dz = load<v4d>(l.dz + e);
        const v4d r2 = load<v4d>(l.r2 + e);
        const v4d f = pair_factor<v4d, T, S>(r2, load<v4d>(l.inv_r + e), load<v4d>(l.inv_r2 + e), load<v4d>(l.A + e),
                                             load<v4d>(l.B + e), load<v4d>(l.qq + e), c);
        const v4d gx = f * dx, gy = f * dy, gz = f * dz;
        store<v4d>(l.dx + e, gx), store<v4d>(l.dy + e, gy), store<v4d>(l.dz + e, gz);
        sx += gx, sy += gy, sz += gz;
        if constexpr (T == Task::long_force) {
            virial[0] += f * r2, virial[1] += gx * dx, virial[2] += gy * dy, virial[3] += gz * dz;
        }
    }
    for (int e = 0; e < count; e += 4) {
        const v4d gx = load<v4d>(l.dx + e), gy = load<v4d>(l.dy + e), gz = load<v4d>(l.dz + e);
        scatter_four<-1>(forces, partners_at(e), gx, gy, gz);
        if constexpr (!one_centre)
            scatter_four<1>(forces, Indices<1>{l.i + e}, gx, gy, gz);
    }
    if constexpr (one_centre) {
        Kernel_force& fc = forces[centre];
        fc.x += lane_sum(sx), fc.y += lane_sum(sy), fc.z += lane_sum(sz);
    }
}

// Blocks one at a time; groups of four empty slots at a block's end add nothing and are left out.
template <Task T, Switch_group S, int mode>
void walk_blocks_four(const Pair_block* blocks, long first, long last, const Kernel_atom* atoms, Kernel_force* forces,
                      const Constants& constants, const Axes& axes, Kernel_virial& virial)
{
    static_assert(Pair_block::capacity == Group_lanes::size);
    const Constant_lanes<v4d> c(constants);
    const Axis_lanes<v4d> axis[3] = {Axis_lanes<v4d>(axes.axis[0]), Axis_lanes<v4d>(axes.axis[1]),
                                     Axis_lanes<v4d>(axes.axis[2])};
    v4d sums[4] = {splat<v4d>(0), splat<v4d>(0), splat<v4d>(0), splat<v4d>(0)};
    Group_lanes l;
    for (long n = first; n < last; ++n) {
        const Pair_block& block = blocks[n];
        int end = Pair_block::capacity;
        while (end > 0 && block.entries[end - 1].A < 0 && block.entries[end - 2].A < 0 &&
               block.entries[end - 3].A < 0 && block.entries[end - 4].A < 0)
            end -= 4;
        for (int e = 0; e < end; e += 4)
            coefficients_four(block.entries + e, l.A + e, l.B + e);
        walk_group<T, S, mode, true, 3>(l, end, block.atom, Indices<3>{&block.entries[0].partner}, atoms, forces, c,
                                        axis, sums);
    }
    virial.total += lane_sum(sums[0]), virial.x += lane_sum(sums[1]), virial.y += lane_sum(sums[2]),
        virial.z += lane_sum(sums[3]);
}

// Records sixteen at a time, two pairs each; a last odd group of four is padded with empty
// self-references of its last record's atom.
template <Task T, Switch_group S, int mode>
void walk_records_four(const Pair_record* records, long first, long last, const Kernel_atom* atoms,
                       Kernel_force* forces, const Constants& constants, const Axes& axes)
{
    const Constant_lanes<v4d> c(constants);
    const Axis_lanes<v4d> axis[3] = {Axis_lanes<v4d>(axes.axis[0]), Axis_lanes<v4d>(axes.axis[1]),
                                     Axis_lanes<v4d>(axes.axis[2])};
    v4d unused[4] = {splat<v4d>(0), splat<v4d>(0), splat<v4d>(0), splat<v4d>(0)};
    Group_lanes l;
    for (long r = first; r < last; r += Group_lanes::size / 2) {
        const long stop = std::min(last, r + Group_lanes::size / 2);
        int count = 0;
        for (long k = r; k < stop; ++k) {
            const Pair_record& record = records[k];
            l.i[count] = record.atom, l.j[count] = record.partner_1, l.A[count] = record.A1, l.B[count] = record.B1;
            ++count;
            l.i[count] = record.atom, l.j[count] = record.partner_2, l.A[count] = record.A2, l.B[count] = record.B2;
            ++count;
        }
        for (; count % 4 != 0; ++count)
            l.i[count] = l.j[count] = l.i[count - 1], l.A[count] = -1, l.B[count] = 0;
        walk_group<T, S, mode, false, 1>(l, count, -1, Indices<1>{l.j}, atoms, forces, c, axis, unused);
    }
}

template <Task T, Switch_group S, int... modes>
constexpr std::array<Block_walk, image_modes> walks(std::integer_sequence<int, modes...>)
{
    return {&walk_blocks_four<T, S, modes>...};
}

template <Task T, Switch_group S>
constexpr auto block_walks = walks<T, S>(std::make_integer_sequence<int, image_modes>{});

template <Switch_group S, int... modes>
constexpr std::array<Record_walk, image_modes> record_walks_of(std::integer_sequence<int, modes...>)
{
    return {&walk_records_four<Task::switched_records, S, modes>...};
}

template <Switch_group S>
constexpr auto record_walks = record_walks_of<S>(std::make_integer_sequence<int, image_modes>{});

bool has_wide_lanes() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }

} // namespace

Record_walk Pair_lanes::wide_record_walk(Switch_group group, int mode)
{
    if (!has_wide_lanes())
        return nullptr;
    switch (group) {
    case Switch_group::cutoff:
        return record_walks<Switch_group::cutoff>[mode];
    case Switch_group::cubic:
        return record_walks<Switch_group::cubic>[mode];
    case Switch_group::degree_11:
        break;
    }
    return record_walks<Switch_group::degree_11>[mode];
}

Block_walk Pair_lanes::wide_block_walk(Task task, Switch_group group, int mode)
{
    if (!has_wide_lanes())
        return nullptr;
    if (task == Task::long_force)
        return block_walks<Task::long_force, Switch_group::cutoff>[mode];
    if (task != Task::switched_blocks)
        return nullptr;
    switch (group) {
    case Switch_group::cutoff:
        return block_walks<Task::switched_blocks, Switch_group::cutoff>[mode];
    case Switch_group::cubic:
        return block_walks<Task::switched_blocks, Switch_group::cubic>[mode];
    case Switch_group::degree_11:
        break;
    }
    return block_walks<Task::switched_blocks, Switch_group::degree_11>[mode];
}

Evaluate Pair_lanes::wide_evaluate(Task task, Switch_group group, int mode)
{
    if (!has_wide_lanes())
        return nullptr;
    switch (task) {
    case Task::long_force:
        return of_group<Task::long_force>(group, mode);
    case Task::switched_blocks:
        return of_group<Task::switched_blocks>(group, mode);
    case Task::switched_records:
        break;
    }
    return of_group<Task::switched_records>(group, mode);
}

} // namespace CX
