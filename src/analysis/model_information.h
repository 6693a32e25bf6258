// The HTML report about the project's current model that the program shows when asked for
// information: file, boundary conditions, cell, force field, mass and counts, and one row per
// kind of molecule. Lengths in ångström, angles in degrees, masses in dalton.
#pragma once

#include "core/text.h"

namespace CX
{

// Appends the report; nothing when the project has no model.
void append_model_information(Text& html);

} // namespace CX
