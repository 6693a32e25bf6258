/*
 * Builds the readable place of a residue from its PDB fields, and lets a HyperChem record be
 * copied to another atom while its bond orders are read live from the owner.
 */
#include "model/format_attributes.h"

#include "model/atom_impl.h"
#include "model/bond.h"

#include <string>

namespace CX
{

Text residue_place(const Text& residue_name, int chain_id, int residue_number, const Text& segment)
{
    Text text = residue_name;
    // Chain 5 prints as the digit 5 and chain 65 as the letter A; -1 or anything from 128 up adds
    // nothing.
    if (chain_id >= 0 && chain_id <= 9)
        text += " " + Text(chain_id);
    else if (chain_id > 9 && chain_id < 128)
        text += " " + Text(std::string(1, char(chain_id)).c_str());
    text += " " + Text(residue_number);
    return segment.size() > 0 ? text + " " + segment : text;
}

Text residue_place(const Pdb_attributes& atom)
{
    return residue_place(atom.residue_name(), atom.chain_id(), atom.residue_number(), atom.segment());
}

// The owner is not taken from the source record, so bond_order follows the new atom's bonds.
Hyperchem_attributes::Hyperchem_attributes(const Hyperchem_attributes& other, Atom_impl* owner)
    : owner_(owner), number_(other.number_), name_(other.name_), type_(other.type_), flags_(other.flags_)
{
}

bool Hyperchem_attributes::invariant() const { return name_.size() > 0 && type_.size() > 0 && flags_.size() > 0; }

Order Hyperchem_attributes::bond_order(int i) const { return owner_->bond(i).order(); }

} // namespace CX
