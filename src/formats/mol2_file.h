// The SYBYL mol2 format, read only: the MOLECULE, ATOM and BOND records, with each atom's
// element taken from its SYBYL atom type. Atom ids hold within one MOLECULE record.
#pragma once

#include "formats/model_file.h"

#include <map>
#include <string_view>

namespace CX
{

class Line_source;

class Mol2_file : public Model_file
{
public:
    explicit Mol2_file(Model* model = nullptr);
    Model_file* create(Model& model) const override { return new Mol2_file(&model); }
    const Text& format_name() const override;
    bool can_read() const override { return true; }
    bool can_write() const override { return false; }
    unsigned stored() const override { return atoms | bonds | charges | names; }
    // The format is not written: Storable sends such a save elsewhere.
    void write(bool) override {}
    void check_file_name() const override {}
    void read(const Text& file_name) override;

    // The element of a SYBYL atom type ("C.3" is carbon); false for a type that is none.
    static bool element_of_type(std::string_view type, Element& element);

private:
    using Record_reader = void (Mol2_file::*)(std::string_view line);

    void read_indicator(std::string_view line);
    void read_molecule(std::string_view line);
    void read_atom(std::string_view line);
    void read_bond(std::string_view line);
    void ignore(std::string_view) {}
    // Throws, naming the count line, when the molecule read last holds other numbers of atoms or
    // bonds than its MOLECULE record announced.
    void check_counts(const Line_source& lines) const;

    Record_reader record_ = nullptr;
    int data_line_ = 0;
    // The atoms of the current MOLECULE record by their ids.
    std::map<int, Atom*> atom_ids_;
    // The current molecule's announced counts (bonds -1 when not announced), the line that
    // announced them, and the atom and bond lines read.
    int announced_atoms_ = 0;
    int announced_bonds_ = -1;
    int count_line_ = 0;
    int line_ = 0;
    int atoms_read_ = 0;
    int bonds_read_ = 0;
};

} // namespace CX
