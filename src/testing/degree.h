// The degree in radians, the unit in which tests write angles.
#pragma once

#include <numbers>

namespace CX
{

inline constexpr double degree = std::numbers::pi / 180;

} // namespace CX
