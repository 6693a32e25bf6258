/*
 * Lets the model treat the drawings of an atom or bond in several views as a single drawing. A
 * call on a composite runs through its parts in the order they were added and passes its arguments
 * on unchanged; with no parts it does nothing. Cloning builds a composite for the new kit and
 * fills it with clones of the parts, so that the drawings refer to the new atom or bond and not to
 * the old one.
 */
#include "model/visual.h"

namespace CX
{

namespace
{

// Calls the operation on every part, in view order.
template <class Part, class Operation>
void for_each_part(Array_of_own<Part>& parts, Operation operation)
{
    // The size is read again on every pass, so an operation must not add parts to the array it is
    // walking.
    for (int i = 0; i < parts.size(); ++i)
        operation(parts.at(i));
}

} // namespace

void Visual_atom_composite::show(bool on)
{
    for_each_part(parts_, [on](Visual_atom& part) { part.show(on); });
}

Visual_atom_composite* Visual_atom_composite::clone(Atom_kit& kit) const
{
    // The new composite belongs to the caller, and its parts belong to it.
    auto* composite = new Visual_atom_composite(kit);
    clone_parts_into(*composite);
    return composite;
}

void Visual_atom_composite::clone_parts_into(Visual_atom_composite& other) const
{
    // The other composite must not be this one: each add would lengthen the array being walked and
    // the loop would not end. It should also start empty, because clones are appended: with one
    // drawing already there, the clone for view 0 would land at index 1.
    for (int i = 0; i < parts_.size(); ++i)
        other.add(parts_.at(i).clone(other.kit()));
}

void Visual_atom_composite::set_color(int red, int green, int blue)
{
    for_each_part(parts_, [=](Visual_atom& part) { part.set_color(red, green, blue); });
}

void Visual_atom_composite::set_level_of_details(int level)
{
    for_each_part(parts_, [level](Visual_atom& part) { part.set_level_of_details(level); });
}

void Visual_atom_composite::renew_color()
{
    for_each_part(parts_, [](Visual_atom& part) { part.renew_color(); });
}

void Visual_atom_composite::renew_position()
{
    for_each_part(parts_, [](Visual_atom& part) { part.renew_position(); });
}

void Visual_atom_composite::update()
{
    for_each_part(parts_, [](Visual_atom& part) { part.update(); });
}

void Visual_atom_composite::renew()
{
    // Each part runs its own renew, unlike the bond composite, which splits the work into three
    // passes.
    for_each_part(parts_, [](Visual_atom& part) { part.renew(); });
}

void Visual_atom_composite::set_type(const Visual_style& style)
{
    for_each_part(parts_, [&style](Visual_atom& part) { part.set_type(style); });
}

Visual_bond_composite* Visual_bond_composite::clone(Bond_kit& kit) const
{
    auto* composite = new Visual_bond_composite(kit);
    clone_parts_into(*composite);
    return composite;
}

void Visual_bond_composite::clone_parts_into(Visual_bond_composite& other) const
{
    for (int i = 0; i < parts_.size(); ++i)
        other.add(parts_.at(i).clone(other.kit()));
}

void Visual_bond_composite::show(bool on)
{
    for_each_part(parts_, [on](Visual_bond& part) { part.show(on); });
}

void Visual_bond_composite::renew_view()
{
    for_each_part(parts_, [](Visual_bond& part) { part.renew_view(); });
}

void Visual_bond_composite::renew_position()
{
    for_each_part(parts_, [](Visual_bond& part) { part.renew_position(); });
}

void Visual_bond_composite::update()
{
    for_each_part(parts_, [](Visual_bond& part) { part.update(); });
}

void Visual_bond_composite::renew()
{
    // The parts' own renew is not called. Colours are renewed on every part first, then positions,
    // and the update comes last so that it follows both changes in every view.
    renew_view();
    renew_position();
    update();
}

void Visual_bond_composite::set_color(int red, int green, int blue)
{
    for_each_part(parts_, [=](Visual_bond& part) { part.set_color(red, green, blue); });
}

void Visual_bond_composite::set_type(const Visual_style& style)
{
    for_each_part(parts_, [&style](Visual_bond& part) { part.set_type(style); });
}

} // namespace CX
