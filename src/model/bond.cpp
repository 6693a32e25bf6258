/*
 * Keeps a bond and the lists of its two atoms in step. The two-atom constructor enters the bond in
 * both atoms and the destructor takes it out, so the atoms must still exist when the bond goes.
 * Picked, selected and frozen are not stored but worked out from the atoms' kits.
 */
#include "model/bond.h"

#include "core/id.h"
#include "core/prototype_repository.h"
#include "model/atom_impl.h"

#include <memory>

namespace CX
{

template <class State>
bool Bond_kit::every_atom(State state) const
{
    // A bond without atoms, such as the prototype, passes every test, since the loop finds nothing
    // to refuse.
    for (int i = 0; i < bond_->atom_count(); ++i)
        if (!state(bond_->atom(i).kit()))
            return false;
    return true;
}

bool Bond_kit::is_picked() const
{
    return every_atom([](const Atom_kit& kit) { return kit.is_picked(); });
}

bool Bond_kit::is_selected() const
{
    return every_atom([](const Atom_kit& kit) { return kit.is_selected(); });
}

bool Bond_kit::is_frozen() const
{
    return every_atom([](const Atom_kit& kit) { return kit.is_frozen(); });
}

void Bond_kit::select(bool on)
{
    for (int i = 0; i < bond_->atom_count(); ++i)
        bond_->atom(i).kit().select(on);
    // Comes after the loop because the bond counts as selected only once its last atom does.
    visual_bonds_.renew_view();
}

Default_bond::Default_bond() : kit_(*this), order_(1), id_(prototype<ID>().clone()) {}

Default_bond::Default_bond(Atom& a, Atom& b, const Order& order)
    : kit_(*this), order_(order), id_(prototype<ID>().clone())
{
    atoms_.add(&a);
    atoms_.add(&b);
    // Neighbour and bond are added in pairs, so one index finds both in an atom's lists.
    a.add_bound_atom(b);
    a.add_bond(*this);
    b.add_bound_atom(a);
    b.add_bond(*this);
}

Default_bond::~Default_bond()
{
    if (atoms_.size() != 2)
        return;
    Atom& a = atoms_.at(0);
    Atom& b = atoms_.at(1);
    try {
        a.remove_bound_atom(b);
        a.remove_bond(*this);
        b.remove_bound_atom(a);
        b.remove_bond(*this);
    } catch (const Flaw&) {
        // Lists that lost this bond already: the Flaw has written itself to the log, and a
        // destructor must not throw.
    }
}

Default_bond* Default_bond::clone(Atom& a, Atom& b, const Order& order) const
{
    // If copying the drawings throws, the pointer deletes the new bond, which also leaves the
    // lists of a and b.
    auto copy = std::make_unique<Default_bond>(a, b, order);
    kit_.visual_bonds().clone_parts_into(copy->kit().visual_bonds());
    return copy.release();
}

Default_bond* Default_bond::clone() const
{
    auto copy = std::make_unique<Default_bond>();
    kit_.visual_bonds().clone_parts_into(copy->kit().visual_bonds());
    return copy.release();
}

void Default_bond::set_order(Order order)
{
    order_ = order;
    kit_.visual_bonds().renew();
}

bool Default_bond::is_backbone() const
{
    return atoms_.size() == 2 && atoms_.at(0).is_backbone() && atoms_.at(1).is_backbone();
}

} // namespace CX
