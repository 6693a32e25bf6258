// A site of the non-bonded walks: the x, y and z of an atom's position (Å) or of a force on it
// (kcal/(mol·Å)), as the water walks and the generalized-Born kernels take them.
#pragma once

#include <array>

namespace CX
{

using Site = std::array<double, 3>;

} // namespace CX
