// Turns a model read from a structure file into one the force field can use: fine atom types
// from the PDB residue and atom names against the residue templates ("pdb types"), removal of
// the atoms left untyped, and completion with the hydrogens the templates (or, for atoms without
// a template, the valences of their elements) call for. The matching panel, scripts and the
// console run modes call these steps.
#pragma once

#include "core/text.h"

#include <vector>

namespace CX
{

class Atom;
class Model;

// What the steps did; distances are never involved, only names and bonds.
struct Matching_report {
    int typed = 0;      // atoms given a fine type by their names
    int disulfides = 0; // cysteine pairs typed as bridged (CYX)
    int N_termini = 0;  // residues typed as charged chain starts
    int C_termini = 0;  // residues typed as charged chain ends
    int removed = 0;    // untyped atoms removed
    int hydrogens = 0;  // hydrogens added
    // "residue HOH 47: not in the templates", "atom HXT of ALA 12: not in the template NALA".
    std::vector<Text> unknown;

    // One paragraph for the user: the counts and the first unknown names.
    Text text() const;
};

namespace Atom_matching
{

// Registers the fine types of the force-field folder ("FineType.cxm") unless some fine type
// is already known, and fills the residue template tables from "prototype.cxm" once.
void fill_tables();

// Gives every atom that carries PDB attributes the fine type of its atom name in the template
// of its residue, and the template's integer charge. The template is the residue's name with
// its form read from the bonds: N or C before it for a chain end (the N bonded to no C of
// another residue, the C to no N), CYX for a cysteine whose SG is bonded to a sulphur, HID,
// HIE or HIP for a histidine by the hydrogens it carries (HIE when it carries none). Atoms and
// residues the templates do not know are named in the report, never typed as something else.
Matching_report pdb_types(Model& model);

// The number of atoms without a fine type.
int untyped_count(Model& model);
// Erases every atom without a fine type; the number erased.
int remove_unknowns(Model& model);

// Erases every hydrogen atom with its bonds; the heavy atoms stay where they are. The number
// erased.
int remove_hydrogens(Model& model);

// The valence of the atom's bonds: the sum of the weights of their orders (aromatic 1.5,
// single 1, double 2 ... octuple 8, any other 1), plus 0.6, cut to an integer.
int bond_order_sum(const Atom& atom);

// Adds up to n hydrogens bonded to the atom where the placement rules cover its number of
// bound atoms; the i-th gets the i-th of the fine types (the last one when fewer are given,
// none when none are). The number added. Molecules are not detected again.
int place_hydrogens(Model& model, Atom& atom, int n, const std::vector<Text>& fine_types);

// Completes the atoms that carry no hydrogen: a fine type of the templates gets the template's
// hydrogens, any other C, N, O or S fills its valence (4, 3, 2, 2). Then detects the molecules
// and applies the model's force field again so that the new atoms are typed, and types the atoms
// without fine types (a drawn molecule) by their elements and bonds. The number added.
int add_hydrogens(Model& model);

// "Match pdb": the tables, pdb types, remove unknowns and add hydrogens, in this order.
Matching_report match_pdb(Model& model);

} // namespace Atom_matching

} // namespace CX
