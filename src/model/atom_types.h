// The force-field atom types and the fine atom types as atoms name them. The force-field
// subsystem installs the real tables; until it does, no type name is known.
#pragma once

namespace CX
{

class Atom_type_names
{
public:
    virtual ~Atom_type_names() = default;
    // Index of a force-field type name; 0 for a null, empty or unknown name.
    virtual int mm_type_index(const char* name) const = 0;
    // "?" for 0 (unknown), "*" for 1 (wildcard), else the type's name.
    virtual const char* mm_type_name(int index) const = 0;
    // Index of a fine type name; Flaw for a name that is not registered.
    virtual int fine_type_index(const char* name) const = 0;
    virtual const char* fine_type_name(int index) const = 0;
    // The fine type's name in a naming convention ("Name", "PDB", ...); null when it has none.
    virtual const char* fine_type_name_in(int index, const char* convention) const = 0;
};

// No tables loaded: every force-field type is unknown and no fine type is registered.
class No_atom_type_names : public Atom_type_names
{
public:
    int mm_type_index(const char* name) const override;
    const char* mm_type_name(int index) const override;
    int fine_type_index(const char* name) const override;
    const char* fine_type_name(int index) const override;
    const char* fine_type_name_in(int index, const char* convention) const override;
};

// The installed tables, else a No_atom_type_names.
Atom_type_names& atom_type_names();
// The tables must live until the end of the program; they are not deleted.
void install_atom_type_names(Atom_type_names& names);

} // namespace CX
