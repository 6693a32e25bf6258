// The index of an installed atom type by its name, as force-field tests look types up.
#pragma once

#include "forcefield/micro_object_type.h"

namespace CX
{

inline int type_index(const char* name) { return Micro_object_type::instance().index(name); }

} // namespace CX
