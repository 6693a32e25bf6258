// Numbering of a model's molecules ("0", "1", ... and 0, 1, ...) and residues (local IDs "1",
// "2", ...); model copies and file writers number before they write, writers within a
// Numbering_kept that gives the model its own numbers back.
#pragma once

#include "core/dbc.h"
#include "model/molecular_groups.h"

#include <vector>

namespace CX
{

class Molecular_numerator : public DbC
{
public:
    explicit Molecular_numerator(Molecular_group& group);
};

class Residue_numerator : public DbC
{
public:
    explicit Residue_numerator(Residue_group& group);
};

// Keeps the atoms' comments (writers number atoms there), the residues' local IDs and the
// molecules' names and numbers of a model and sets them back when it ends, so that saving a file
// leaves the model the user works on as it was.
class Numbering_kept
{
public:
    Numbering_kept(Atom_group& atoms, Residue_group& residues, Molecular_group& molecules);
    ~Numbering_kept();
    Numbering_kept(const Numbering_kept&) = delete;
    Numbering_kept& operator=(const Numbering_kept&) = delete;

private:
    Atom_group& atoms_;
    Residue_group& residues_;
    Molecular_group& molecules_;
    std::vector<Text> comments_, local_ids_, names_;
    std::vector<int> numbers_;
};

} // namespace CX
