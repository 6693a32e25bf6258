// The names of the force-field types of atoms, from the atom-type table; installed for the
// model at start.
#pragma once

#include "model/atom_types.h"

namespace CX
{

class Force_field_type_names : public Mm_type_names
{
public:
    int index(const char* name) const override;
    const char* name(int index) const override;
};

} // namespace CX
