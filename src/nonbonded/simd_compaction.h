// Compaction of lane groups: the partners whose lanes pass a test, written to the front in order,
// by one shuffle or compress instruction where the lanes allow.
#pragma once

#include "nonbonded/simd_lanes.h"

#include <algorithm>
#include <array>

namespace CX
{

namespace
{

// For each set of four lanes kept (a bit per lane), the byte shuffle that moves their 32-bit
// places to the front in order.
struct alignas(16) Compaction : std::array<char, 16> {
};
constexpr std::array<Compaction, 16> compaction_table()
{
    std::array<Compaction, 16> table{};
    for (int set = 0; set < 16; ++set) {
        int slot = 0;
        for (int lane = 0; lane < 4; ++lane)
            if (set >> lane & 1) {
                for (int b = 0; b < 4; ++b)
                    table[set][4 * slot + b] = static_cast<char>(4 * lane + b);
                ++slot;
            }
        for (int b = 4 * slot; b < 16; ++b)
            table[set][b] = static_cast<char>(0x80);
    }
    return table;
}
constexpr std::array<Compaction, 16> compaction = compaction_table();

// A lane group's partners at p, loaded once, so that those of several sets of lanes are written
// apart without loading and testing them again for each.
template <class V>
class Lane_places
{
public:
    [[gnu::always_inline]] explicit Lane_places(const int* p) : p_(p)
    {
#if defined(__AVX512F__) && defined(__AVX512VL__)
        if constexpr (std::is_same_v<V, v8d>) {
            wide_ = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            named_ = _mm256_cmpgt_epi32_mask(wide_, _mm256_set1_epi32(-1));
            return;
        }
#endif
#if defined(__AVX2__)
        if constexpr (std::is_same_v<V, v4d>) {
            narrow_ = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            named_ = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(narrow_, _mm_set1_epi32(-1)))) & 0xf;
            return;
        }
#endif
        for (int j = 0; j < lanes_of<V>; ++j)
            named_ |= static_cast<unsigned>(p[j] >= 0) << j;
    }

    // Writes the partners that are no negative places and whose lanes are set in bits to out, in
    // order; returns how many. out has room for a whole lane group.
    [[gnu::always_inline]] int keep(unsigned bits, int* out) const
    {
        const unsigned k = bits & named_;
#if defined(__AVX512F__) && defined(__AVX512VL__)
        if constexpr (std::is_same_v<V, v8d>) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_maskz_compress_epi32(k, wide_));
            return __builtin_popcount(k);
        }
#endif
#if defined(__AVX2__)
        if constexpr (std::is_same_v<V, v4d>) {
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(out),
                _mm_shuffle_epi8(narrow_, _mm_load_si128(reinterpret_cast<const __m128i*>(compaction[k].data()))));
            return __builtin_popcount(k);
        }
#endif
        int n = 0;
        for (int j = 0; j < lanes_of<V>; ++j) {
            out[n] = p_[j];
            n += k >> j & 1;
        }
        return n;
    }

private:
    const int* p_;
    unsigned named_ = 0; // the lanes that name a partner
#if defined(__AVX512F__) && defined(__AVX512VL__)
    __m256i wide_;
#endif
#if defined(__AVX2__)
    __m128i narrow_;
#endif
};

// Writes the partners at p that are no negative places and whose lanes are set in bits to out, in
// order; returns how many. out has room for a whole lane group.
template <class V>
[[gnu::always_inline]] inline int keep_lanes(const int* p, unsigned bits, int* out)
{
    return Lane_places<V>(p).keep(bits, out);
}

// The lanes where d2 is not beyond the bound (a distance that is not a number is not beyond).
template <class V>
[[gnu::always_inline]] inline unsigned lanes_not_beyond(V d2, V bound2)
{
    return ~lanes_below<V>(bound2, d2) & ((1u << lanes_of<V>)-1);
}

// Writes the partners at p that are no negative places and whose d2 is not beyond the bound to out,
// in order; returns how many. out has room for a whole lane group.
template <class V>
[[gnu::always_inline]] inline int keep_within(const int* p, V d2, V bound2, int* out)
{
    return keep_lanes<V>(p, lanes_not_beyond<V>(d2, bound2), out);
}

// Whether a place of the lane group at p lies above last.
template <class V>
[[gnu::always_inline]] inline bool any_place_above(const int* p, int last)
{
#if defined(__AVX512F__) && defined(__AVX512VL__)
    if constexpr (lanes_of<V> == 8)
        return _mm256_cmpgt_epi32_mask(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                                       _mm256_set1_epi32(last)) != 0;
#endif
#if defined(__AVX2__)
    if constexpr (lanes_of<V> == 4)
        return !_mm_testz_si128(
            _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi32(last)),
            _mm_set1_epi32(-1));
#endif
    int largest = p[0];
    for (int j = 1; j < lanes_of<V>; ++j)
        largest = std::max(largest, p[j]);
    return largest > last;
}

} // namespace

} // namespace CX
