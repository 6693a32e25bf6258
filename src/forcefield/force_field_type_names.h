// The names of the force-field types of atoms, from the atom-type table. Installed for the
// model at start; fine types stay unknown here (a fine-type table derives from this class).
#pragma once

#include "model/atom_types.h"

namespace CX
{

class Force_field_type_names : public No_atom_type_names
{
public:
    int mm_type_index(const char* name) const override;
    const char* mm_type_name(int index) const override;
};

} // namespace CX
