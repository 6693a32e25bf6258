// The Protein Data Bank format: fixed-column ATOM and HETATM records of the first model of a
// file, one conformer of each residue with alternate locations, residues by chain, number and
// insertion code (a name met again starts a new one), the periodic box of a simulation cell
// (CRYST1 in P 1), and this program's joint remarks. Columns 61-66 hold a partial charge only
// in files this program wrote, which say so in a remark.
#pragma once

#include "formats/model_file.h"

#include <functional>
#include <vector>

namespace CX
{

class Pdb_file : public Model_file
{
public:
    explicit Pdb_file(Model* model = nullptr);
    Model_file* create(Model& model) const override { return new Pdb_file(&model); }
    const Text& format_name() const override;
    bool can_read() const override { return true; }
    bool can_write() const override { return true; }
    unsigned stored() const override { return atoms | residues | charges | box | joints | names; }
    void write(bool with_comments) override;
    void read(const Text& file_name) override;
    // Builds the rigid-body joints of the remarks over the atoms of this read.
    void finish_transfer(Model& target, int first_atom) override;

    // What follows every read that brought atoms: nothing at first; the graphic mode brings the
    // atom-matching panel forward so that the PDB names can become atom types.
    static void set_follow_up(std::function<void()> follow_up);

    // The remark that marks columns 61-66 as partial charges.
    static const char* charge_remark();
    // The element of an atom-name field (columns 13-16 as they stand).
    static Element element_from_name(std::string_view name);

    // "REMARK @cx joint fixed|float a1 a2 a3 [of m1 m2 ...]": 1-based atom positions in the read.
    struct Joint_record {
        bool fixed;
        int atoms[3];
        std::vector<int> members;
    };

private:
    std::vector<Joint_record> joint_records_;
};

} // namespace CX
