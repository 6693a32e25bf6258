/*
 * Matches the atoms of a read one by one with the target atoms, then leaves the making of objects
 * to a default builder. The position in the targets only moves forward, so an instance serves a
 * single read.
 */
#include "formats/pull_on_builder.h"

#include "core/user.h"
#include "model/atom.h"
#include "model/atom_group.h"
#include "model/atom_kit.h"
#include "model/bond.h"

namespace CX
{

Pull_on_builder::Pull_on_builder(Atom_group& targets) : targets_(targets) {}

Atom* Pull_on_builder::add_atom(Model& model, Element element)
{
    // The count has to be checked first, because the next test uses next_atom_ as an index into
    // the targets.
    if (next_atom_ >= targets_.atom_count())
        throw Text("Pull on more atoms than number of atoms in model.");
    if (targets_.atom(next_atom_).element() != element)
        throw Text("Pull on diffetent elements.");
    ++next_atom_;
    return made_.add_atom(model, element);
}

Bond* Pull_on_builder::add_bond(Model& model, Atom& first, Atom& second, const Order& order)
{
    Bond* found = nullptr;
    int count = 0;
    for (int k = 0; k < first.bound_count(); ++k)
        if (&first.bound(k) == &second) {
            found = &first.bond(k);
            ++count;
        }
    if (count > 1)
        user().error("Atoms " + Text(first.kit().number()) + " and " + Text(second.kit().number()) +
                     " were bound more than one time.");
    if (found == nullptr)
        return made_.add_bond(model, first, second, order);
    found->set_order(order);
    return found;
}

} // namespace CX
