/*
 * Gives a model's atoms and bonds their drawings in one or more views. The prototypes' kits hold
 * the pattern: add_drawings fills it, and add_missing_drawings clones it into kits that have no
 * drawings. A view that comes later is served by add_drawings_like_first, which extends prototypes
 * and existing items alike.
 */
#include "view/model_drawings.h"

#include "model/atom_kit.h"
#include "model/bond.h"
#include "model/model.h"
#include "view/openrm_atom.h"
#include "view/openrm_bond.h"
#include "view/openrm_widget.h"

namespace CX
{

void add_drawings(Model& model, std::initializer_list<OpenRMWidget*> views)
{
    Atom_kit& atoms = model.atom_prototype().kit();
    Bond_kit& bonds = model.bond_prototype().kit();
    for (OpenRMWidget* view : views) {
        atoms.add_visual_atom(new OpenRM_atom(&atoms, view->object_node(), view));
        bonds.add_visual_bond(new OpenRM_bond(&bonds, view->object_node(), view));
    }
    // Comes after the loop because the clones take whatever drawings the prototypes hold at this
    // moment.
    add_missing_drawings(model);
}

void add_missing_drawings(Model& model)
{
    const Visual_atom_composite& atom_drawings = model.atom_prototype().kit().visual_atoms();
    const Visual_bond_composite& bond_drawings = model.bond_prototype().kit().visual_bonds();
    for (int i = 0; i < model.atom_count(); ++i) {
        Atom_kit& kit = model.atom(i).kit();
        // Kits with drawings are passed over, so repeated calls add no duplicates.
        if (!kit.has_visual_atoms())
            atom_drawings.clone_parts_into(kit.visual_atoms());
    }
    const Visual_style ball_and_stick(Visual_style::ball_and_stick);
    for (int i = 0; i < model.bond_count(); ++i) {
        Bond_kit& kit = model.bond(i).kit();
        if (!kit.visual_bonds().is_empty())
            continue;
        bond_drawings.clone_parts_into(kit.visual_bonds());
        // Set on newly cloned drawings only; bonds drawn earlier keep their style.
        kit.visual_bonds().set_type(ball_and_stick);
    }
}

namespace
{

// Gives the drawings of one atom or bond the copy of their first for the view that comes at
// `index`, unless they have none yet (the prototypes give them theirs later) or have it.
template <class Drawing, class Composite>
void copy_first(Composite& drawings, int index, OpenRMWidget& view)
{
    // With index 1, one part gains a second, while none or two stay unchanged. The index must be
    // at least 1, since 0 would ask an empty composite for its first part.
    if (drawings.part_count() == index)
        drawings.add(dynamic_cast<const Drawing&>(drawings.part(0)).copy_in(view.object_node(), &view));
}

} // namespace

void add_drawings_like_first(Model& model, OpenRMWidget& view, int index)
{
    // The prototypes are extended too, so that atoms and bonds filled from them later also appear
    // in this view.
    copy_first<OpenRM_atom>(model.atom_prototype().kit().visual_atoms(), index, view);
    copy_first<OpenRM_bond>(model.bond_prototype().kit().visual_bonds(), index, view);
    for (int i = 0; i < model.atom_count(); ++i)
        copy_first<OpenRM_atom>(model.atom(i).kit().visual_atoms(), index, view);
    for (int i = 0; i < model.bond_count(); ++i)
        copy_first<OpenRM_bond>(model.bond(i).kit().visual_bonds(), index, view);
}

void renew_drawn_positions(Model& model)
{
    for (int i = 0; i < model.atom_count(); ++i)
        model.atom(i).kit().visual_atoms().renew_position();
    for (int i = 0; i < model.bond_count(); ++i)
        model.bond(i).kit().visual_bonds().renew_position();
}

} // namespace CX
