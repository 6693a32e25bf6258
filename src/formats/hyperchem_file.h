// The HyperChem format (".hin"): keyword records, molecule by molecule ("mol" ... "endmol"),
// residue by residue, one "atom" record per atom with its charge (e), coordinates (Å) and the
// numbers and bond letters of its bonded atoms within the molecule, and "box <a> <b> <c>" for a
// periodic box (Å).
#pragma once

#include "formats/model_file.h"

namespace CX
{

class Hyperchem_file : public Model_file
{
public:
    explicit Hyperchem_file(Model* model = nullptr);
    Model_file* create(Model& model) const override { return new Hyperchem_file(&model); }
    const Text& format_name() const override;
    bool can_read() const override { return true; }
    bool can_write() const override { return true; }
    unsigned stored() const override { return atoms | bonds | molecules | residues | charges | box | names; }
    void write(bool with_comments) override;
    void read(const Text& file_name) override;
};

} // namespace CX
