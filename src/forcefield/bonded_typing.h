// Force-field types for atoms that carry no fine type (drawn molecules, kernels, atoms of files
// without residue names), read from their elements and bonds: the AMBER atom classes (W. D.
// Cornell et al., J. Am. Chem. Soc. 117, 5179 (1995)), which both installed force fields name
// alike.
#pragma once

namespace CX
{

class Atom;
class Model;

// The atom's class by its element and bonds: carbons CT (four neighbours), CA (aromatic), C
// (double bond to O or S), CM (other sp2), CZ (sp); hydrogens by their atom: HC, H1 (carbon with
// N or O), HA (sp2 carbon), HO, HW (water), H (nitrogen), HS; oxygens O (one neighbour), OH, OS,
// OW; nitrogens N3, N (amide), NA (aromatic with three neighbours), NB (sp2), NZ (sp); sulphurs S,
// SH; P, F, Cl, Br, I. Null where no rule covers the atom.
const char* bonded_atom_class(const Atom& atom);

// Gives each atom that has neither a fine type nor a force-field type its class, where the
// model's force field has van der Waals parameters for the class, with the class's mass. The
// number of atoms typed.
int type_by_bonds(Model& model);

} // namespace CX
