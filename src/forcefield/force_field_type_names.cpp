// The names of the force-field types of atoms, from the atom-type table.
#include "forcefield/force_field_type_names.h"

#include "forcefield/micro_object_type.h"

namespace CX
{

int Force_field_type_names::index(const char* name) const { return Micro_object_type::instance().index(name); }

const char* Force_field_type_names::name(int index) const { return Micro_object_type::instance().name(index); }

namespace
{

// Installs the names before main runs; the table itself is read at the first lookup.
struct Installation {
    Installation()
    {
        static Force_field_type_names names;
        install_mm_type_names(names);
    }
} installation;

} // namespace

} // namespace CX
