#include "view/model_drawings.h"

#include "model/atom_kit.h"
#include "model/bond.h"
#include "model/model.h"
#include "view/openrm_atom.h"
#include "view/openrm_bond.h"
#include "view/openrm_widget.h"

#include <vector>

namespace CX
{

void add_drawings(Model& model, std::initializer_list<OpenRMWidget*> views)
{
    std::vector<OpenRM_atom*> atom_drawings;
    std::vector<OpenRM_bond*> bond_drawings;
    Atom_kit& atoms = model.atom_prototype().kit();
    Bond_kit& bonds = model.bond_prototype().kit();
    for (OpenRMWidget* view : views) {
        atom_drawings.push_back(new OpenRM_atom(&atoms, view->object_node(), view));
        atoms.add_visual_atom(atom_drawings.back());
        bond_drawings.push_back(new OpenRM_bond(&bonds, view->object_node(), view));
        bonds.add_visual_bond(bond_drawings.back());
    }
    for (int i = 0; i < model.atom_count(); ++i) {
        Atom_kit& kit = model.atom(i).kit();
        if (!kit.has_visual_atoms())
            for (const OpenRM_atom* drawing : atom_drawings)
                kit.add_visual_atom(drawing->clone(kit));
    }
    const Visual_style ball_and_stick(Visual_style::ball_and_stick);
    for (int i = 0; i < model.bond_count(); ++i) {
        Bond_kit& kit = model.bond(i).kit();
        if (!kit.visual_bonds().is_empty())
            continue;
        for (const OpenRM_bond* drawing : bond_drawings)
            kit.add_visual_bond(drawing->clone(kit));
        kit.visual_bonds().set_type(ball_and_stick);
    }
}

} // namespace CX
