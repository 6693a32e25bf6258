// Transpositions between lanes and rows in memory: positions loaded a row per atom or molecule and
// turned into lanes of one coordinate, forces and sums turned back into rows, in four lanes (AVX)
// and eight (AVX-512), where they are cheaper than gathers and scatters.
#pragma once

#include "nonbonded/pair_kernels.h"
#include "nonbonded/simd_lanes.h"
#include "nonbonded/site.h"

#include <algorithm>

namespace CX
{

namespace
{

#if defined(__AVX__)
// The oxygens of the four partners at p from four loads of a whole oxygen and the next site's x
// (an oxygen's hydrogens follow it) transposed: cheaper than gathers, also in eight lanes.
[[gnu::always_inline]] inline void four_oxygens(const Site* x, const int* p, v4d& bx, v4d& by, v4d& bz)
{
    v4d r[4];
    for (int j = 0; j < 4; ++j)
        r[j] = _mm256_loadu_pd(x[std::max(p[j], 0)].data());
    const v4d a0 = _mm256_unpacklo_pd(r[0], r[1]), a1 = _mm256_unpackhi_pd(r[0], r[1]);
    const v4d a2 = _mm256_unpacklo_pd(r[2], r[3]);
    bx = _mm256_permute2f128_pd(a0, a2, 0x20);
    by = _mm256_permute2f128_pd(a1, _mm256_unpackhi_pd(r[2], r[3]), 0x20);
    bz = _mm256_permute2f128_pd(a0, a2, 0x31);
}
#endif

// The oxygen positions of the partners at p in lanes; a negative place reads atom 0.
template <class V>
[[gnu::always_inline]] inline void oxygens_in_lanes(const Site* x, const int* p, V& bx, V& by, V& bz)
{
#if defined(__AVX512F__)
    if constexpr (std::is_same_v<V, v8d>) {
        v4d low[3], high[3];
        four_oxygens(x, p, low[0], low[1], low[2]);
        four_oxygens(x, p + 4, high[0], high[1], high[2]);
        // Masked inserts: see trunc_of.
        auto joined = [](v4d l, v4d h) -> v8d {
            const __m512d wide = _mm512_castpd256_pd512(l);
            return _mm512_mask_insertf64x4(wide, 0xff, wide, h, 1);
        };
        bx = joined(low[0], high[0]), by = joined(low[1], high[1]), bz = joined(low[2], high[2]);
        return;
    }
#endif
#if defined(__AVX__)
    if constexpr (std::is_same_v<V, v4d>) {
        four_oxygens(x, p, bx, by, bz);
        return;
    }
#endif
    for (int j = 0; j < lanes_of<V>; ++j) {
        const Site& b = x[std::max(p[j], 0)];
        bx[j] = b[0], by[j] = b[1], bz[j] = b[2];
    }
}

#if defined(__AVX__)
// The four vectors whose lane j holds element j of the vectors given: a four-by-four transposition.
[[gnu::always_inline]] inline void transpose(v4d r0, v4d r1, v4d r2, v4d r3, v4d (&t)[4])
{
    const v4d a0 = _mm256_unpacklo_pd(r0, r1), a1 = _mm256_unpackhi_pd(r0, r1);
    const v4d a2 = _mm256_unpacklo_pd(r2, r3), a3 = _mm256_unpackhi_pd(r2, r3);
    t[0] = _mm256_permute2f128_pd(a0, a2, 0x20), t[1] = _mm256_permute2f128_pd(a1, a3, 0x20);
    t[2] = _mm256_permute2f128_pd(a0, a2, 0x31), t[3] = _mm256_permute2f128_pd(a1, a3, 0x31);
}
[[gnu::always_inline]] inline void transpose(const v4d (&r)[4], v4d (&t)[4]) { transpose(r[0], r[1], r[2], r[3], t); }

// The same in four lanes: the first eight components of each partner as two transposed vectors.
[[gnu::always_inline]] inline void add_lane_forces(Site* forces, const int* p, int real, const v4d (&f)[3][3])
{
    v4d low[4], high[4];
    transpose(f[0][0], f[0][1], f[0][2], f[1][0], low);
    transpose(f[1][1], f[1][2], f[2][0], f[2][1], high);
    alignas(32) double last[4];
    _mm256_store_pd(last, f[2][2]);
    for (int k = 0; k < real; ++k) {
        double* atom = forces[p[k]].data();
        _mm256_storeu_pd(atom, _mm256_add_pd(_mm256_loadu_pd(atom), low[k]));
        _mm256_storeu_pd(atom + 4, _mm256_add_pd(_mm256_loadu_pd(atom + 4), high[k]));
        atom[8] += last[k];
    }
}
#endif

#if defined(__AVX512F__)
// The eight vectors whose lane j holds element k of vector j given, for each k: an eight-by-eight
// transposition (masked shuffles: see trunc_of).
[[gnu::always_inline]] inline void transpose(const v8d (&r)[8], v8d (&t)[8])
{
    v8d a[8], b[8];
    for (int i = 0; i < 4; ++i) {
        a[2 * i] = _mm512_mask_unpacklo_pd(r[2 * i], 0xff, r[2 * i], r[2 * i + 1]);
        a[2 * i + 1] = _mm512_mask_unpackhi_pd(r[2 * i], 0xff, r[2 * i], r[2 * i + 1]);
    }
    // a[0]: rows 0 and 1 of lanes 0, 2, 4, 6; a[1]: of lanes 1, 3, 5, 7; a[2], a[3]: rows 2 and 3 ...
    for (int odd = 0; odd < 2; ++odd) {
        b[4 * odd + 0] = _mm512_mask_shuffle_f64x2(a[odd], 0xff, a[odd], a[2 + odd], 0x88);
        b[4 * odd + 1] = _mm512_mask_shuffle_f64x2(a[odd], 0xff, a[odd], a[2 + odd], 0xdd);
        b[4 * odd + 2] = _mm512_mask_shuffle_f64x2(a[4 + odd], 0xff, a[4 + odd], a[6 + odd], 0x88);
        b[4 * odd + 3] = _mm512_mask_shuffle_f64x2(a[4 + odd], 0xff, a[4 + odd], a[6 + odd], 0xdd);
        t[odd + 0] = _mm512_mask_shuffle_f64x2(b[4 * odd + 0], 0xff, b[4 * odd + 0], b[4 * odd + 2], 0x88);
        t[odd + 4] = _mm512_mask_shuffle_f64x2(b[4 * odd + 0], 0xff, b[4 * odd + 0], b[4 * odd + 2], 0xdd);
        t[odd + 2] = _mm512_mask_shuffle_f64x2(b[4 * odd + 1], 0xff, b[4 * odd + 1], b[4 * odd + 3], 0x88);
        t[odd + 6] = _mm512_mask_shuffle_f64x2(b[4 * odd + 1], 0xff, b[4 * odd + 1], b[4 * odd + 3], 0xdd);
    }
}

// Adds the forces on the partners' sites (f[site][axis], a partner to a lane) to the atoms of the
// first `real` partners at p: the first eight of each partner's nine components are transposed
// into one vector, which meets the partner's three sites as they lie in memory.
[[gnu::always_inline]] inline void add_lane_forces(Site* forces, const int* p, int real, const v8d (&f)[3][3])
{
    const v8d r[8] = {f[0][0], f[0][1], f[0][2], f[1][0], f[1][1], f[1][2], f[2][0], f[2][1]};
    v8d t[8];
    transpose(r, t);
    alignas(64) double last[8];
    _mm512_store_pd(last, f[2][2]);
    for (int k = 0; k < real; ++k) {
        double* atom = forces[p[k]].data();
        _mm512_storeu_pd(atom, _mm512_add_pd(_mm512_loadu_pd(atom), t[k]));
        atom[8] += last[k];
    }
}
#endif

#if defined(__AVX512F__)
// The positions of the sites of the molecules at index in lanes, b[site][axis]: each molecule's
// first eight coordinates loaded together and transposed, the ninth gathered.
[[gnu::always_inline]] inline void transposed_positions(const Site* x, const int* index, v8d (&b)[3][3])
{
    v8d r[8], t[8];
    for (int j = 0; j < 8; ++j)
        r[j] = _mm512_loadu_pd(x[index[j]].data());
    transpose(r, t);
    b[0][0] = t[0], b[0][1] = t[1], b[0][2] = t[2], b[1][0] = t[3], b[1][1] = t[4], b[1][2] = t[5];
    b[2][0] = t[6], b[2][1] = t[7];
    __m256i i = _mm256_load_si256(reinterpret_cast<const __m256i*>(index));
    i = _mm256_add_epi32(i, _mm256_add_epi32(i, i));
    b[2][2] = _mm512_mask_i32gather_pd(_mm512_setzero_pd(), 0xff, i, &x[2][2], 8);
}
#endif

#if defined(__AVX__)
// The same in four lanes.
[[gnu::always_inline]] inline void transposed_positions(const Site* x, const int* index, v4d (&b)[3][3])
{
    v4d low[4], high[4];
    const double* r[4];
    for (int j = 0; j < 4; ++j)
        r[j] = x[index[j]].data();
    transpose(_mm256_loadu_pd(r[0]), _mm256_loadu_pd(r[1]), _mm256_loadu_pd(r[2]), _mm256_loadu_pd(r[3]), low);
    transpose(_mm256_loadu_pd(r[0] + 4), _mm256_loadu_pd(r[1] + 4), _mm256_loadu_pd(r[2] + 4),
              _mm256_loadu_pd(r[3] + 4), high);
    b[0][0] = low[0], b[0][1] = low[1], b[0][2] = low[2], b[1][0] = low[3];
    b[1][1] = high[0], b[1][2] = high[1], b[2][0] = high[2], b[2][1] = high[3];
    b[2][2] = _mm256_set_pd(r[3][8], r[2][8], r[1][8], r[0][8]);
}
#endif

// Adds the sum over the lanes of each of the nine vectors s[site][axis] to the nine components of
// the three sites from out on, which lie in a row: in four and eight lanes the sums of four or eight
// vectors at once, from adds of their lanes paired by shuffles, instead of one lane after another.
template <class V>
[[gnu::always_inline]] inline void add_lane_sums(Site* out, const V (&s)[3][3])
{
    double* o = out->data();
#if defined(__AVX512F__)
    // Masked shuffles: see trunc_of.
    if constexpr (std::is_same_v<V, v8d>) {
        const v8d r[8] = {s[0][0], s[0][1], s[0][2], s[1][0], s[1][1], s[1][2], s[2][0], s[2][1]};
        // a[i]: in each quarter, the sums of its two lanes of r[2i], then of r[2i + 1].
        v8d a[4];
        for (int i = 0; i < 4; ++i)
            a[i] = _mm512_add_pd(_mm512_mask_unpacklo_pd(r[2 * i], 0xff, r[2 * i], r[2 * i + 1]),
                                 _mm512_mask_unpackhi_pd(r[2 * i], 0xff, r[2 * i], r[2 * i + 1]));
        // b[h]: the sums of the lower and upper halves of r[4h] and r[4h + 1], then r[4h + 2] and
        // r[4h + 3], a quarter each.
        v8d b[2];
        for (int h = 0; h < 2; ++h)
            b[h] = _mm512_add_pd(_mm512_mask_shuffle_f64x2(a[2 * h], 0xff, a[2 * h], a[2 * h + 1], 0x88),
                                 _mm512_mask_shuffle_f64x2(a[2 * h], 0xff, a[2 * h], a[2 * h + 1], 0xdd));
        const v8d sums = _mm512_add_pd(_mm512_mask_shuffle_f64x2(b[0], 0xff, b[0], b[1], 0x88),
                                       _mm512_mask_shuffle_f64x2(b[0], 0xff, b[0], b[1], 0xdd));
        _mm512_storeu_pd(o, _mm512_add_pd(_mm512_loadu_pd(o), sums));
        o[8] += lane_sum(s[2][2]);
        return;
    }
#endif
#if defined(__AVX__)
    if constexpr (std::is_same_v<V, v4d>) {
        const v4d r[8] = {s[0][0], s[0][1], s[0][2], s[1][0], s[1][1], s[1][2], s[2][0], s[2][1]};
        for (int h = 0; h < 2; ++h) {
            const v4d* q = r + 4 * h;
            // In each half, the sums of its two lanes of q[0] and q[1], then of q[2] and q[3].
            const v4d a0 = _mm256_add_pd(_mm256_unpacklo_pd(q[0], q[1]), _mm256_unpackhi_pd(q[0], q[1]));
            const v4d a1 = _mm256_add_pd(_mm256_unpacklo_pd(q[2], q[3]), _mm256_unpackhi_pd(q[2], q[3]));
            const v4d sums = _mm256_add_pd(_mm256_permute2f128_pd(a0, a1, 0x20), _mm256_permute2f128_pd(a0, a1, 0x31));
            _mm256_storeu_pd(o + 4 * h, _mm256_add_pd(_mm256_loadu_pd(o + 4 * h), sums));
        }
        o[8] += lane_sum(s[2][2]);
        return;
    }
#endif
    for (int site = 0; site < 3; ++site)
        for (int c = 0; c < 3; ++c)
            o[3 * site + c] += lane_sum(s[site][c]);
}

// Where a group's atom indices are read: every stride-th int from a start (1 in the index arrays,
// 3 along the entries of a block).
template <int stride>
struct Indices {
    const int* start;
    int operator[](int k) const { return start[k * stride]; }
};

#if defined(__AVX__)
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
#endif

#if defined(__AVX512F__)
// Eight atoms: rows k and k + 4 share a register, then the four-lane transpose runs in both halves
// and the halves are interleaved. (Shuffles by the compiler: GCC 12 warns of the intrinsics'
// undefined upper lanes.)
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

} // namespace

} // namespace CX
