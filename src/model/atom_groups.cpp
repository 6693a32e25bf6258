/*
 * Fills each group once, in its constructor, by walking a model, another group or one side of a
 * bond and adding the atoms that qualify.
 */
#include "model/atom_groups.h"

#include "model/atom_kit.h"
#include "model/model.h"
#include "model/molecular_iterator.h"
#include "model/molecule.h"

namespace CX
{

All_atoms::All_atoms(Model& model)
{
    for (int i = 0; i < model.atom_count(); ++i) {
        Atom& atom = model.atom(i);
        atom.kit().visual_atoms().show(true);
        add(atom);
    }
}

Backbone::Backbone(const Atom_group& group)
{
    for (int i = 0; i < group.atom_count(); ++i)
        if (group.atom(i).is_backbone())
            add(const_cast<Atom&>(group.atom(i)));
}

Selected_atoms::Selected_atoms(Model& model)
{
    for (int i = 0; i < model.atom_count(); ++i)
        if (model.atom(i).kit().is_selected())
            add(model.atom(i));
}

Branch::Branch(Atom& a, Atom& b)
{
    for (Branch_iterator it(a, b); it.is_valid(); it.next())
        add(it.current());
    clear_visited(*this);
    set_visited(b, false);
    // A b bound to a alone also leaves the walk one atom short of the molecule, though no ring
    // exists, so b's bound count is tested first.
    if (b.bound_count() > 1 && Molecule::of(a).atom_count() == atom_count() + 1) {
        add(b);
        is_cyclic = true;
    }
}

} // namespace CX
