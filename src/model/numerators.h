// Numbering of a model's molecules ("0", "1", ... and 0, 1, ...) and residues (local IDs "1",
// "2", ...); model copies and file writers number before they write.
#pragma once

#include "core/dbc.h"
#include "model/molecular_groups.h"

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

} // namespace CX
