/*
 * Keeps a residue's lists of atoms and joints in step with the link each of them holds to its
 * residue; adding sets both sides, while the removals only drop list entries.
 */
#include "model/residue.h"

#include <algorithm>

#include "core/dbc.h"
#include "model/atom_kit.h"
#include "model/joint.h"

namespace CX
{

Residue& Residue::none()
{
    // One object shared by every caller, so a change made through the returned reference shows
    // everywhere.
    static Residue_impl placeholder;
    return placeholder;
}

Residue& Residue::of(const Atom& atom)
{
    Residue* residue = atom.kit().residue();
    return residue != nullptr ? *residue : none();
}

bool Residue_impl::is_set(const Text& value) { return value.size() > 0 && value != Text("-"); }

void Residue_impl::add_atom(Atom& atom)
{
    atoms_.push_back(&atom);
    atom.kit().set_residue(this);
}

void Residue_impl::remove_erased_atoms()
{
    std::erase_if(atoms_, [](const Atom* a) { return a->is_erased(); });
}

void Residue_impl::add_joint(Joint& joint)
{
    joints_.push_back(&joint);
    joint.residue = this;
}

Joint& Residue_impl::first_joint()
{
    CX_REQUIRE(!joints_.empty(), "The residue has no joint.");
    return *joints_.front();
}

Joint& Residue_impl::last_joint()
{
    CX_REQUIRE(!joints_.empty(), "The residue has no joint.");
    // Depends on the order of adding: the joint towards the previous residue must come first.
    return *joints_.at(joints_.size() == 1 ? 0 : 1);
}

void Residue_impl::remove_erased_joints()
{
    std::erase_if(joints_, [](const Joint* j) { return j->is_erased(); });
}

} // namespace CX
