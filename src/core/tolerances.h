// Numeric tolerances derived from the precision of double arithmetic, with which geometry,
// interaction, integration and minimisation code compares. Fixed at compile time, so they
// hold before any static initialiser reads them.
#pragma once

#include <cmath>

namespace CX
{

namespace detail
{
// The first power of two that no longer changes 1 when added to it: 2^-53.
constexpr double first_negligible_power_of_two()
{
    double candidate = 1;
    while (1.0 + candidate != 1.0)
        candidate /= 2;
    return candidate;
}
} // namespace detail

// The compile-time square roots and powers below rely on GCC folding the math built-ins.
inline constexpr double tolerance_double = 10 * detail::first_negligible_power_of_two();
inline constexpr double sqrt_tolerance_double = std::sqrt(tolerance_double);
inline constexpr double cbrt_tolerance_double = std::pow(sqrt_tolerance_double, 2.0 / 3.0);
inline constexpr double fourth_root_tolerance_double = std::sqrt(sqrt_tolerance_double);

// The single-precision forms start from the same tolerance (not float's own, which is about
// 6e-7 after the factor 10) and round to float after each step.
inline constexpr float tolerance_float = static_cast<float>(tolerance_double);
inline constexpr float sqrt_tolerance_float = std::sqrt(tolerance_float);
inline constexpr float cbrt_tolerance_float = std::pow(sqrt_tolerance_float, 2.0f / 3.0f);
inline constexpr float fourth_root_tolerance_float = std::sqrt(sqrt_tolerance_float);

} // namespace CX
