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
    int typed = 0;       // atoms given a fine type by their names
    int disulfides = 0;  // cysteine pairs typed as bridged (CYX)
    int N_termini = 0;   // residues typed as charged chain starts
    int C_termini = 0;   // residues typed as charged chain ends
    int nucleotides = 0; // nucleotides typed
    int waters = 0;      // water molecules typed
    int ions = 0;        // monatomic ions typed
    int removed = 0;     // untyped atoms removed
    int hydrogens = 0;   // hydrogens added
    // "residue LIG A 301: not in the templates", "atom HXT of ALA A 12: not in the template CALA".
    std::vector<Text> unknown;
    // Residues left untyped for lack of heavy atoms: "LYS A 12: CD, CE, NZ missing".
    std::vector<Text> incomplete;

    // One paragraph for the user: the counts and the first problems.
    Text text() const;
    // What was found, the kinds there are: "1 chain start, 3 disulfide bridges, 3466 waters".
    Text kinds() const;
    // The unknown names and the incomplete residues, the first `shown` of each list; empty when
    // there are none.
    Text problems(std::size_t shown) const;
};

// What "Remove unknowns" would do: the atoms without a fine type and the residues they are in,
// the residues bonded to them that take another form without them (a chain end), and those
// that would have none, in which case nothing is removed.
struct Removal {
    int atoms = 0;
    std::vector<Text> residues; // "LIG B 301"
    std::vector<Text> reformed; // "ALA A 46 becomes a chain end (CALA, with an OXT where it lacks one)."
    std::vector<Text> refused;  // "ALA A 46 would have no form of its own without them: ..."
    Text text() const;
};

namespace Atom_matching
{

// Registers the fine types of the force-field folder ("FineType.cxm") unless some fine type
// is already known, and fills the residue template tables from "prototype.cxm", on the first
// call only. Every step below that reads the tables calls it before it changes the model, so
// that reading them waits until they are needed; a failure throws a Text naming the file and
// the next call tries again. The callers run on the window thread (scripts hand their calls
// to it), so the tables are not guarded against other threads.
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
// What remove_unknowns would do, nothing changed.
Removal removal_of(Model& model);
// Erases every atom without a fine type and gives the residues bonded to them the form they
// take without them: the N or C terminus (an OXT added where the C terminus lacks it), a
// strand's 5' or 3' end, CYS for a bridged cysteine. The number erased. When a residue would
// have no form of its own, throws a Text that names it, and nothing is removed.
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

// The residues whose atoms' charges do not add up to a whole number (within 1e-4), "LIG A 301
// (-0.3520)"; empty when the model's net charge is whole.
std::vector<Text> fractional_charges(Model& model);

// Makes a model read with PDB names ready for a run without the window: pdb types, then, when
// every residue was typed whole, the hydrogens, the force field, and a check that the net charge
// is whole. Never removes an atom: unknown names, incomplete residues and fractional charges
// end it with a Text that names the first few and says that the log holds them all. `what`
// names the model in the messages.
Matching_report prepare_for_run(Model& model, const Text& what);

} // namespace Atom_matching

} // namespace CX
