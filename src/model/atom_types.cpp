#include "model/atom_types.h"

#include "core/dbc.h"

namespace CX
{

namespace
{

Atom_type_names*& installed()
{
    static Atom_type_names* names = nullptr;
    return names;
}

} // namespace

int No_atom_type_names::mm_type_index(const char*) const { return 0; }

const char* No_atom_type_names::mm_type_name(int index) const { return index == 1 ? "*" : "?"; }

// Only the type of atoms without a fine type, "-" at index 0, is known.
int No_atom_type_names::fine_type_index(const char* name) const
{
    const Text known = name ? name : "";
    if (known == "-")
        return 0;
    CX_FLAW("No Fine_type - " + known);
}

const char* No_atom_type_names::fine_type_name(int index) const
{
    if (index == 0)
        return "-";
    CX_FLAW("No Fine_type - " + Text(index));
}

const char* No_atom_type_names::fine_type_name_in(int index, const char*) const
{
    fine_type_name(index);
    return nullptr;
}

Atom_type_names& atom_type_names()
{
    static No_atom_type_names none;
    return installed() ? *installed() : none;
}

void install_atom_type_names(Atom_type_names& names) { installed() = &names; }

} // namespace CX
