// e^x by arithmetic alone: a loop over lanes takes it in the lanes at once, and each lane gets
// what a call on its value alone gets, to the bit, wherever the arithmetic is the same (no
// contraction into fused multiply-adds in either place). Within an ulp of the exact value over
// the normal range; below it the result goes through the subnormal numbers to zero, above it to
// infinity.
#pragma once

#include <bit>
#include <cstdint>

namespace CX
{

[[gnu::always_inline]] inline double lane_exp(double x)
{
    // Beyond these e^x is zero or infinite however the rest rounds; a NaN passes through.
    x = x > 710.0 ? 710.0 : x < -746.0 ? -746.0 : x;
    // x = k ln 2 + r with k the integer nearest x / ln 2 and |r| about ln 2 / 2 at most. Adding
    // 1.5·2^52 rounds to an integer; ln 2 in two parts, the first with enough trailing zeros
    // that k times it is exact.
    constexpr double shifter = 0x1.8p52, log2e = 0x1.71547652b82fep0;
    constexpr double ln2_high = 0x1.62e42fee00000p-1, ln2_low = 0x1.a39ef35793c76p-33;
    const double shifted = x * log2e + shifter;
    const double k = shifted - shifter;
    const double r = (x - k * ln2_high) - k * ln2_low;
    // e^r to degree 13: the first neglected term is below 1e-17 of the result.
    double p = 0x1.6124613a86d09p-33;   // 1/13!
    p = p * r + 0x1.1eed8eff8d898p-29;  // 1/12!
    p = p * r + 0x1.ae64567f544e4p-26;  // 1/11!
    p = p * r + 0x1.27e4fb7789f5cp-22;  // 1/10!
    p = p * r + 0x1.71de3a556c734p-19;  // 1/9!
    p = p * r + 0x1.a01a01a01a01ap-16;  // 1/8!
    p = p * r + 0x1.a01a01a01a01ap-13;  // 1/7!
    p = p * r + 0x1.6c16c16c16c17p-10;  // 1/6!
    p = p * r + 0x1.1111111111111p-7;   // 1/5!
    p = p * r + 0x1.5555555555555p-5;   // 1/4!
    p = p * r + 0x1.5555555555555p-3;   // 1/3!
    p = p * r + 0.5;
    const double e_r = 1.0 + (r + (r * r) * p);
    // Times 2^k as two powers of two, each a normal number, so that a result near the ends of
    // the range rounds once, where it must.
    const std::int64_t n = std::bit_cast<std::int64_t>(shifted) - std::bit_cast<std::int64_t>(shifter);
    const std::int64_t half = n >> 1;
    const double first = std::bit_cast<double>((half + 1023) << 52);
    const double second = std::bit_cast<double>((n - half + 1023) << 52);
    return e_r * first * second;
}

} // namespace CX
