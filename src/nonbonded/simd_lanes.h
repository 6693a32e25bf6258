// Lanes of doubles in vector registers (two for SSE2, four for AVX2 and FMA, eight for AVX-512)
// and their arithmetic, rounding and comparisons: the one place besides the other simd_ headers
// where code asks which instruction set it is built for.
// Everything here has internal linkage, so that code built for a wider instruction set never
// stands in for the baseline one.
#pragma once

#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__) || defined(__AVX__)
#include <immintrin.h>
#endif

namespace CX
{

namespace
{

using v2d = double __attribute__((vector_size(16)));
using v2i = int __attribute__((vector_size(8)));
using v4d = double __attribute__((vector_size(32)));
using v4i = int __attribute__((vector_size(16)));
#if defined(__AVX512F__)
using v8d = double __attribute__((vector_size(64)));
#endif

template <class V>
[[gnu::always_inline]] inline V sqrt_of(V x)
{
    if constexpr (std::is_same_v<V, double>) {
        return std::sqrt(x);
    } else if constexpr (std::is_same_v<V, v2d>) {
#if defined(__SSE2__)
        return _mm_sqrt_pd(x);
#else
        return v2d{std::sqrt(x[0]), std::sqrt(x[1])};
#endif
#if defined(__AVX512F__)
    } else if constexpr (std::is_same_v<V, v8d>) {
        return _mm512_sqrt_pd(x);
#endif
    } else {
#if defined(__AVX__)
        return _mm256_sqrt_pd(x);
#else
        static_assert(sizeof(V) == 0, "four lanes need AVX");
#endif
    }
}
// 1/r and 1/r² from r²: one division and one square root per lane, or in four lanes with FMA the
// single-precision estimate of 1/r refined by three Newton steps to the last bits of a double
// (cheaper than a division and a square root, which do not pipeline).
template <class V>
[[gnu::always_inline]] inline void inverse_powers(V r2, V& inv_r, V& inv_r2)
{
#if defined(__AVX__) && defined(__FMA__)
    if constexpr (std::is_same_v<V, v4d>) {
        V y = _mm256_cvtps_pd(_mm_rsqrt_ps(_mm256_cvtpd_ps(r2)));
        const V half_r2 = 0.5 * r2;
        for (int step = 0; step < 3; ++step)
            y = y * _mm256_fnmadd_pd(half_r2 * y, y, _mm256_set1_pd(1.5));
        inv_r = y;
        inv_r2 = y * y;
        return;
    }
#endif
#if defined(__AVX512F__)
    // In eight lanes the double-precision estimate of 1/r (14 bits) needs two Newton steps.
    if constexpr (std::is_same_v<V, v8d>) {
        V y = _mm512_mask_rsqrt14_pd(r2, 0xff, r2); // masked: see trunc_of
        const V half_r2 = 0.5 * r2;
        for (int step = 0; step < 2; ++step)
            y = y * _mm512_fnmadd_pd(half_r2 * y, y, _mm512_set1_pd(1.5));
        inv_r = y;
        inv_r2 = y * y;
        return;
    }
#endif
    inv_r2 = 1.0 / r2;
    inv_r = sqrt_of(inv_r2);
}

template <class V>
[[gnu::always_inline]] inline V splat(double x)
{
    V v;
    if constexpr (std::is_same_v<V, double>)
        v = x;
    else
        for (int k = 0; k < static_cast<int>(sizeof(V) / sizeof(double)); ++k)
            v[k] = x;
    return v;
}

template <class V>
constexpr int lanes_of = sizeof(V) / sizeof(double);

template <class V>
[[gnu::always_inline]] inline V load(const double* p)
{
    V v;
    std::memcpy(&v, p, sizeof(V));
    return v;
}
template <class V>
[[gnu::always_inline]] inline void store(double* p, V v)
{
    std::memcpy(p, &v, sizeof(V));
}
template <class V>
[[gnu::always_inline]] inline double lane_sum(V v)
{
    if constexpr (std::is_same_v<V, double>) {
        return v;
    } else {
        double s = 0;
        for (int k = 0; k < static_cast<int>(sizeof(V) / sizeof(double)); ++k)
            s += v[k];
        return s;
    }
}

template <class V>
[[gnu::always_inline]] inline V trunc_of(V x)
{
    if constexpr (std::is_same_v<V, double>) {
        return static_cast<int>(x);
#if defined(__AVX__)
    } else if constexpr (std::is_same_v<V, v4d>) {
        return _mm256_round_pd(x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
#endif
#if defined(__AVX512F__)
    } else if constexpr (std::is_same_v<V, v8d>) {
        // Masked with every lane set, as every AVX-512 form here whose plain form starts from
        // undefined lanes: GCC 12 warns of those (-Wmaybe-uninitialized).
        return _mm512_mask_roundscale_pd(x, 0xff, x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
#endif
    } else {
        using Ints = std::conditional_t<std::is_same_v<V, v2d>, v2i, v4i>;
        return __builtin_convertvector(__builtin_convertvector(x, Ints), V);
    }
}

// The integers nearest to s (ties to even) without a branch: one rounding instruction in four and
// eight lanes; |s| stays far below 2⁵¹ here.
template <class V>
[[gnu::always_inline]] inline V nearest_integer(V s)
{
#if defined(__AVX512F__)
    // Masked: see trunc_of.
    if constexpr (std::is_same_v<V, v8d>)
        return _mm512_mask_roundscale_pd(s, 0xff, s, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
#endif
#if defined(__AVX__)
    if constexpr (std::is_same_v<V, v4d>)
        return _mm256_round_pd(s, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
#endif
    const V magic = splat<V>(6755399441055744.0); // 1.5 · 2⁵²
    return (s + magic) - magic;
}

// The lanes where a < b, as bits (a that is not a number is not below).
template <class V>
[[gnu::always_inline]] inline unsigned lanes_below(V a, V b)
{
#if defined(__AVX512F__)
    if constexpr (std::is_same_v<V, v8d>)
        return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ);
#endif
#if defined(__AVX__)
    if constexpr (std::is_same_v<V, v4d>)
        return _mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_LT_OQ));
#endif
    if constexpr (std::is_same_v<V, v2d>)
        return _mm_movemask_pd(_mm_cmplt_pd(a, b));
    unsigned bits = 0;
    for (int j = 0; j < lanes_of<V>; ++j)
        bits |= (a[j] < b[j] ? 1u : 0u) << j;
    return bits;
}

// Whether a lane group's positions come straight from the atoms and its forces go straight to them,
// by transpositions (four and eight lanes), not through the partner lanes' arrays one value at a
// time.
template <class V>
constexpr bool transposes_lanes()
{
#if defined(__AVX512F__)
    if constexpr (std::is_same_v<V, v8d>)
        return true;
#endif
#if defined(__AVX__)
    return std::is_same_v<V, v4d>;
#else
    return false;
#endif
}

} // namespace

} // namespace CX
