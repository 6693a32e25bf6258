/*
 * Keeps one slot for each kind of type-name table and answers with a null table while the slot is
 * empty. The slot is read at each call, so a reference obtained before an install goes on naming
 * the earlier table.
 */
#include "model/atom_types.h"

#include "core/dbc.h"

namespace CX
{

namespace
{

template <class Names>
Names*& installed()
{
    // Local to the function, so the slot is ready even when it is first used during static
    // initialisation elsewhere.
    static Names* names = nullptr;
    return names;
}

template <class Names, class No_names>
Names& installed_or_none()
{
    static No_names none;
    Names* names = installed<Names>();
    return names != nullptr ? *names : none;
}

} // namespace

int No_mm_type_names::index(const char*) const { return 0; }

const char* No_mm_type_names::name(int index) const { return index == 1 ? "*" : "?"; }

int No_fine_type_names::index(const char* name) const
{
    const Text known = name ? name : "";
    if (known == "-")
        return 0;
    CX_FLAW("No Fine_type - " + known);
}

const char* No_fine_type_names::name(int index) const
{
    if (index == 0)
        return "-";
    CX_FLAW("No Fine_type - " + Text(index));
}

const char* No_fine_type_names::name_in(int index, const char*) const
{
    // Called only for its Flaw on an unregistered index.
    name(index);
    return nullptr;
}

Mm_type_names& mm_type_names() { return installed_or_none<Mm_type_names, No_mm_type_names>(); }

void install_mm_type_names(Mm_type_names& names) { installed<Mm_type_names>() = &names; }

Fine_type_names& fine_type_names() { return installed_or_none<Fine_type_names, No_fine_type_names>(); }

void install_fine_type_names(Fine_type_names& names) { installed<Fine_type_names>() = &names; }

} // namespace CX
