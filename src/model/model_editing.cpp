/*
 * Carries out editing commands on a model, largely on its selection: moving, deleting, freezing,
 * widening the selection and restyling drawings. The selected flags live with the atoms and bonds,
 * and the commands read them anew, so nothing is kept here between calls. Returned numbers differ
 * in meaning: some count what was changed, while the expanding commands give the size of the
 * resulting selection. Drawings are addressed by view index, and an object with no part for that
 * view is passed over.
 */
#include "model/model_editing.h"

#include "core/user.h"
#include "model/atom_groups.h"
#include "model/atom_kit.h"
#include "model/cleaner.h"
#include "model/measure.h"
#include "model/model.h"
#include "model/molecule.h"
#include "model/residue.h"

#include <set>

namespace CX
{

namespace
{

bool is_selected(Atom& atom) { return atom.kit().is_selected(); }

void select_all_of(Model& model, Atom_group& group)
{
    for (int i = 0; i < group.atom_count(); ++i)
        model.kit().selection().select(group.atom(i), true);
}

// The atom's molecule, or null after telling the user that it has none.
Molecule* molecule_or_report(Atom& atom)
{
    Molecule* molecule = atom.kit().molecule();
    // none() stands for the absence of a molecule and is treated like null.
    if (molecule == nullptr || molecule == &Molecule::none()) {
        user().error("There are atoms not included in molecules.\nTry to detect molecules.");
        return nullptr;
    }
    return molecule;
}

int selected_count(Model& model) { return Selected_atoms(model).atom_count(); }

template <class Visit>
void for_view_drawings(Model& model, int view, bool selected_only, Visit visit)
{
    for (int i = 0; i < model.atom_count(); ++i) {
        Visual_atom_composite& drawings = model.atom(i).kit().visual_atoms();
        if ((!selected_only || is_selected(model.atom(i))) && view < drawings.part_count())
            visit(drawings.part(view));
    }
    for (int i = 0; i < model.bond_count(); ++i) {
        Visual_bond_composite& drawings = model.bond(i).kit().visual_bonds();
        if ((!selected_only || model.bond(i).kit().is_selected()) && view < drawings.part_count())
            visit(drawings.part(view));
    }
}

} // namespace

void centre_model(Model& model) { Mass_centre(model, model.kit().atom_settings).move_to(Point_3D_impl(0, 0, 0)); }

bool move_molecules_to_box(Model& model)
{
    Boundary_conditions& conditions = model.kit().boundary_conditions();
    conditions.move_molecules_to_box();
    // The move is requested in either case; the result only tells whether the conditions are a
    // box.
    return conditions.is_box();
}

int disorient_selected_molecules(Model& model)
{
    int turned = 0;
    for (int m = 0; m < model.molecule_count(); ++m) {
        Molecule& molecule = model.molecule(m);
        for (int i = 0; i < molecule.atom_count(); ++i)
            if (is_selected(molecule.atom(i))) {
                molecule.disorient(model.kit().atom_settings, false);
                ++turned;
                // One selected atom is enough, and stopping here turns a molecule once however
                // many of its atoms are selected.
                break;
            }
    }
    return turned;
}

int delete_selected_atoms(Model& model)
{
    // Atoms are gathered first and handled in one go by clean(), so the indexes hold during the
    // loop. The count is read before clean() runs.
    Cleaner cleaner(model);
    for (int i = 0; i < model.atom_count(); ++i)
        if (is_selected(model.atom(i)))
            cleaner.atoms.add(&model.atom(i));
    const int count = cleaner.atoms.size();
    cleaner.clean();
    return count;
}

int delete_selected_bonds(Model& model)
{
    Cleaner cleaner(model);
    for (int i = 0; i < model.bond_count(); ++i)
        if (model.bond(i).kit().is_selected())
            cleaner.bonds.add(&model.bond(i));
    const int count = cleaner.bonds.size();
    cleaner.clean();
    return count;
}

// Works as a switch. With 3 atoms selected and 1 of them frozen, the first call freezes 2 and
// returns 2; the second finds nothing to freeze, thaws the whole model, unselected atoms included,
// and returns 0. An empty selection thaws everything too.
int freeze_selected(Model& model)
{
    int frozen = 0;
    for (int i = 0; i < model.atom_count(); ++i) {
        Atom_kit& kit = model.atom(i).kit();
        if (kit.is_selected() && !kit.is_frozen()) {
            kit.set_frozen(true);
            ++frozen;
        }
    }
    if (frozen == 0)
        for (int i = 0; i < model.atom_count(); ++i)
            model.atom(i).kit().set_frozen(false);
    for (int i = 0; i < model.bond_count(); ++i)
        model.bond(i).kit().visual_bonds().renew_view();
    return frozen;
}

int expand_selection_to_molecules(Model& model)
{
    Selected_atoms selected(model);
    // Molecules are gathered before any is selected, and the set keeps each once however many of
    // its atoms are picked.
    std::set<Molecule*> molecules;
    for (int i = 0; i < selected.atom_count(); ++i)
        if (Molecule* molecule = molecule_or_report(selected.atom(i)))
            molecules.insert(molecule);
    for (Molecule* molecule : molecules)
        select_all_of(model, *molecule);
    return selected_count(model);
}

int expand_selection_to_residues(Model& model)
{
    Selected_atoms selected(model);
    std::set<Residue*> residues;
    std::set<Molecule*> molecules;
    for (int i = 0; i < selected.atom_count(); ++i) {
        Atom& atom = selected.atom(i);
        Residue* residue = atom.kit().residue();
        // An atom outside residues widens to its molecule instead; only one with neither is
        // reported.
        if (residue != nullptr && residue != &Residue::none())
            residues.insert(residue);
        else if (Molecule* molecule = molecule_or_report(atom))
            molecules.insert(molecule);
    }
    for (Residue* residue : residues)
        select_all_of(model, *residue);
    for (Molecule* molecule : molecules)
        select_all_of(model, *molecule);
    return selected_count(model);
}

void show_all(Model& model, int view)
{
    for_view_drawings(model, view, false, [](auto& drawing) { drawing.show(true); });
}

void hide_selected(Model& model, int view)
{
    for_view_drawings(model, view, true, [](auto& drawing) { drawing.show(false); });
}

void set_visual_style(Model& model, int view, const Visual_style& style)
{
    // An empty model is left alone, prototypes included.
    if (model.atom_count() == 0)
        return;
    auto restyle = [&](auto& drawings) {
        if (view < drawings.part_count())
            drawings.part(view).set_type(style);
    };
    // The prototypes take the style as well, so that atoms and bonds cloned from them later can
    // match.
    restyle(model.atom_prototype().kit().visual_atoms());
    restyle(model.bond_prototype().kit().visual_bonds());
    bool selected = false;
    for_view_drawings(model, view, true, [&](auto& drawing) {
        drawing.set_type(style);
        selected = true;
    });
    // When no selected object has a drawing in this view, the whole model is restyled.
    if (!selected)
        for_view_drawings(model, view, false, [&](auto& drawing) { drawing.set_type(style); });
}

// New objects are appended to the lists, so counts taken before an addition serve as starting
// indexes: with 10 atoms before and 14 after, atoms 10 to 13 are restyled. The style goes to the
// whole composite and not to one view's part.
void set_visual_style_from(Model& model, int first_atom, int first_bond, const Visual_style& style)
{
    for (int i = first_atom; i < model.atom_count(); ++i)
        model.atom(i).kit().visual_atoms().set_type(style);
    for (int i = first_bond; i < model.bond_count(); ++i)
        model.bond(i).kit().visual_bonds().set_type(style);
}

} // namespace CX
