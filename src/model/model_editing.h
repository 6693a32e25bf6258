// The Edit and Select menus' operations on a model: centring, wrapping molecules into the box,
// turning the selected molecules, deleting the selected atoms or bonds, freezing, expanding the
// selection to whole residues or molecules, and showing or hiding atoms in one view. Each
// leaves the model consistent (the erase pass removes whatever depends on what goes).
#pragma once

namespace CX
{

class Model;
class Visual_style;

// Translates every atom so that the mass centre lands on the origin.
void centre_model(Model& model);
// In a "Box" model shifts every molecule by whole cell extents into the cell around the
// origin; nothing in vacuum. Returns whether the model is in a box.
bool move_molecules_to_box(Model& model);
// A random rotation about its mass centre for every molecule with a selected atom; returns how
// many turned.
int disorient_selected_molecules(Model& model);
// Erases the selected atoms (with their bonds, memberships and picks); returns how many went.
int delete_selected_atoms(Model& model);
// Erases the bonds whose two atoms are selected; returns how many went.
int delete_selected_bonds(Model& model);

// Freezes every selected atom that is not frozen yet; when that freezes none (nothing selected,
// or all of it frozen already), unfreezes every atom. Returns how many froze.
int freeze_selected(Model& model);
// Selects every atom of each molecule that holds a selected atom; an atom without a molecule is
// reported (once per atom) and left as it is. Returns how many atoms the selection holds.
int expand_selection_to_molecules(Model& model);
// The same with residues; an atom outside any residue expands to its whole molecule.
int expand_selection_to_residues(Model& model);

// The drawings of one view (0 or 1) of every atom and bond shown; nothing for an empty model.
void show_all(Model& model, int view);
// The drawings of one view of the selected atoms and bonds hidden; the selection stays.
void hide_selected(Model& model, int view);
// The style in one view: of the model's atom and bond prototypes (what is added later in that view
// takes it) and of the selected atoms and bonds, or of all of them when none is selected.
// Nothing for an empty model.
void set_visual_style(Model& model, int view, const Visual_style& style);
// Gives the atoms from first_atom on and the bonds from first_bond on the style in every view:
// atoms just added, or (from 0) the whole model.
void set_visual_style_from(Model& model, int first_atom, int first_bond, const Visual_style& style);

} // namespace CX
