// The force-field atom types and the fine atom types as atoms name them. The force-field
// subsystem installs the real tables; until it does, no type name is known.
#pragma once

namespace CX
{

// The force field's table of atom types; an atom holds the index of its type.
class Mm_type_names
{
public:
    virtual ~Mm_type_names() = default;
    // Index of a type name; 0 for a null, empty or unknown name.
    virtual int index(const char* name) const = 0;
    // "?" for 0 (unknown), "*" for 1 (wildcard), else the type's name.
    virtual const char* name(int index) const = 0;
};

// The table of fine atom types; index 0 is "-", the type of atoms without one.
class Fine_type_names
{
public:
    virtual ~Fine_type_names() = default;
    // Flaw "No Fine_type - <name>" for a name that is not registered.
    virtual int index(const char* name) const = 0;
    // Flaw "No Fine_type - <index>" for an index that is not registered.
    virtual const char* name(int index) const = 0;
    // The type's name in a naming convention ("Name", "PDB", "PDB2", "SYBYL"); null when it has none.
    virtual const char* name_in(int index, const char* convention) const = 0;
};

// No table loaded: every type is unknown.
class No_mm_type_names : public Mm_type_names
{
public:
    int index(const char* name) const override;
    const char* name(int index) const override;
};

// No table loaded: only "-" is known.
class No_fine_type_names : public Fine_type_names
{
public:
    int index(const char* name) const override;
    const char* name(int index) const override;
    const char* name_in(int index, const char* convention) const override;
};

// The installed tables, else the null ones. Installed tables must live until the end of the
// program; they are not deleted.
Mm_type_names& mm_type_names();
void install_mm_type_names(Mm_type_names& names);
Fine_type_names& fine_type_names();
void install_fine_type_names(Fine_type_names& names);

} // namespace CX
