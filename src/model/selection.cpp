/*
 * Selection flags live in the kits of atoms and bonds, and this code sets them and counts the
 * changes. A picked atom is recorded twice, as a flag in its kit and as a queue entry, so whatever
 * shortens the queue clears the flag as well. Picking an atom also tells the observers shared by
 * all selections; picking a bond does not.
 */
#include "model/selection.h"

#include <algorithm>

#include "core/array.h"
#include "core/prototype_repository.h"
#include "core/user.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/model_kit.h"

namespace CX
{

namespace
{

Array_of_own<Command_1<Atom&>>& pick_observers()
{
    // Created at the first call, so it is ready even for an observer added during static
    // initialisation.
    static Array_of_own<Command_1<Atom&>> observers;
    return observers;
}

} // namespace

void Selection::select(Atom& atom, bool on)
{
    atom.kit().select(on);
    // Counts calls: selecting an already selected atom also raises the number.
    ++changes_;
}

void Selection::select(Bond& bond, bool on)
{
    bond.kit().select(on);
    ++changes_;
}

void Selection::invert()
{
    for (int i = 0; i < model_->atom_count(); ++i) {
        Atom_kit& kit = model_->atom(i).kit();
        kit.select(!kit.is_selected());
    }
    ++changes_;
}

void Selection::clear()
{
    for (int i = 0; i < model_->atom_count(); ++i)
        model_->atom(i).kit().select(false);
    unpick_all();
    ++changes_;
}

void Selection::unpick_all()
{
    while (!picked_.empty()) {
        picked_.front()->kit().pick(false);
        picked_.pop_front();
    }
}

void Selection::pick(Atom& atom)
{
    if (show_atom_numbers)
        Atom_numerator numbering(*model_);
    picked_.push_back(&atom);
    // Several atoms can be over the limit, after a bond pick or a lowered maximum. With maximum 1
    // and a bond's two atoms queued, the next pick drops both.
    while (int(picked_.size()) > max_picked_) {
        picked_.front()->kit().pick(false);
        picked_.pop_front();
    }
    // Must follow the loop: if the same atom is picked twice with maximum 1, dropping its older
    // entry clears the flag that this line sets again.
    atom.kit().pick(true);
    // Composed before the observers run, so the text describes the atom as they found it.
    Text status = status_of(atom);
    execute_each(pick_observers(), atom);
    user().status(status);
}

Text Selection::status_of(const Atom& atom) const
{
    const Text gap = "    ";
    Text status;
    if (show_atom_numbers)
        status = Text("atom ") + Text(atom.kit().number()) + gap;
    status += Text(atom.element().symbol()) + gap + Text(atom.charge(model_->kit().atom_settings)) + Text(" e");
    if (atom.kit().has_mm_type())
        status += gap + atom.kit().mm_type();
    if (atom.kit().has_fine_type())
        status += gap + atom.kit().fine_type();
    return status;
}

void Selection::pick(Bond& bond)
{
    unpick_all();
    for (int i = 0; i < 2; ++i) {
        Atom& atom = bond.atom(i);
        atom.kit().pick(true);
        picked_.push_back(&atom);
    }
    user().status(Text(bond.order().name()) + Text("    "));
}

void Selection::remove_erased()
{
    std::erase_if(picked_, [](Atom* atom) {
        // The test also clears the flag, while the atom still exists.
        if (!atom->is_erased())
            return false;
        atom->kit().pick(false);
        return true;
    });
}

// Queues already longer than the new maximum shrink only at their next atom pick.
int Selection::set_max_picked(int max) { return std::exchange(max_picked_, max); }

void Selection::watch_picking(Command_1<Atom&>* observer, bool on) { pick_observers().add_or_remove(observer, on); }

} // namespace CX
