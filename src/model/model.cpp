/*
 * Keeps the objects of one model in five owning lists and the references between them valid.
 * Molecules, residues, bonds and joints refer to atoms that the model owns. Copying goes by index:
 * this model is renumbered, the copies are built in another model, and replicate then moves them
 * back with add. Deletion goes by flag: objects are marked erased, and one pass in remove_erased
 * spreads the marks, drops the references and deletes. Operations such as clear, add and
 * remove_erased send their notification once the lists have settled.
 */
#include "model/model.h"

#include <memory>

#include "core/dbc.h"
#include "core/prototype_repository.h"
#include "model/atom_kit.h"
#include "model/joint.h"
#include "model/molecular_detector.h"
#include "model/molecule.h"
#include "model/numerators.h"
#include "model/project.h"
#include "model/residue.h"
#include "model/visual_style.h"

namespace CX
{

Model_impl::Model_impl()
    : kit_(this), atom_prototype_(prototype<Atom>().clone()), bond_prototype_(prototype<Bond>().clone())
{
    // kit_ is declared first and gets the model's address before the prototypes and lists exist,
    // so its parts are made here, when all members are built.
    kit_.make_parts();
}

// make_parts() is not called here. replicate uses such a model as scratch space, and remove_erased
// asks has_parts() before it touches the parts.
Model_impl::Model_impl(Prototype)
    : kit_(Model_kit::Prototype{}, this), atom_prototype_(prototype<Atom>().clone()),
      bond_prototype_(prototype<Bond>().clone())
{
}

// The lists go in reverse order of declaration: joints, residues, molecules, bonds, atoms, then
// the prototypes and the kit, so nothing outlives what it refers to.
Model_impl::~Model_impl() = default;

void Model_impl::notify(Model_event::Hint hint) { kit_.notify(hint); }

void Model_impl::remove_erased_residues() { residues_.remove_erased(); }

Model* Model_impl::clone()
{
    // Held by a unique_ptr so that an exception during the copying frees the half-filled model.
    auto copy = std::make_unique<Model_impl>();
    copy_into(*copy, 1, nullptr);
    return copy.release();
}

// The copies are built in a separate model because copy_once loops up to this model's own counts:
// appending here directly would raise the bound with each step, and the loop would not end.
void Model_impl::replicate(int n, Arbitrary_atom_group* collector)
{
    Model_impl copies{Prototype{}};
    copy_into(copies, n, collector);
    add(copies);
}

// The target must start empty, since an atom is found there by its number plus an offset. With 3
// atoms here, the second copy has offset 3, so source atom 2 becomes target atom 5.
void Model_impl::copy_into(Model& target, int n, Arbitrary_atom_group* collector)
{
    // Numbering comes first: target_atom uses kit().number() as an index, which works only when it
    // matches the atom's place in the list.
    Atom_numerator atoms(*this);
    Residue_numerator residues(static_cast<Residue_group&>(*this));
    Molecular_numerator molecules(static_cast<Molecular_group&>(*this));
    Atom* atom_prototype = atom_prototype_().clone();
    atom_prototype->kit().visual_atoms().show(false);
    target.set_atom_prototype(atom_prototype);
    Bond* bond_prototype = bond_prototype_().clone();
    bond_prototype->kit().visual_bonds().show(false);
    target.set_bond_prototype(bond_prototype);
    for (int copy = 0; copy < n; ++copy)
        copy_once(target, copy * atom_count(), copy * joint_count(), collector);
}

// The order matters: atoms come first because everything else looks them up by index, and joints
// precede residues because residues refer to joints of the target.
void Model_impl::copy_once(Model& target, int atom_offset, int joint_offset, Arbitrary_atom_group* collector)
{
    auto target_atom = [&](const Atom& source) -> Atom& { return target.atom(source.kit().number() + atom_offset); };
    for (int i = 0; i < atom_count(); ++i) {
        Atom* atom = atoms_.at(i).clone();
        target.add_atom(atom);
        if (collector != nullptr)
            collector->add(*atom);
    }
    for (int i = 0; i < bond_count(); ++i) {
        const Bond& source = bonds_.at(i);
        // The bond is made from the target's prototype, which copy_into has hidden, so it is shown
        // explicitly below. Its order is taken from the source, its drawing style is not.
        Bond* bond =
            target.bond_prototype().clone(target_atom(source.atom(0)), target_atom(source.atom(1)), source.order());
        target.add_bond(bond);
        bond->kit().visual_bonds().show(true);
        bond->kit().visual_bonds().set_type(Visual_style(Visual_style::ball_and_stick));
        bond->kit().visual_bonds().renew();
    }
    for (int i = 0; i < joint_count(); ++i) {
        Joint& source = joints_.at(i);
        // The local ID is overwritten with the list index so that a residue's joint can be traced
        // to its copy. With 4 joints, source joint 2 gets "2", and in the second round, at offset
        // 4, its copy is target joint 6.
        source.local_id = Text(i);
        auto* joint = new Joint(target_atom(*source.atom_1), target_atom(*source.atom_2), target_atom(*source.atom_3));
        target.add_joint(joint);
        joint->local_id = Text(i + joint_offset);
    }
    for (int i = 0; i < residue_count(); ++i) {
        Residue& source = residues_.at(i);
        Residue* residue = prototype<Residue>().clone();
        target.add_residue(residue);
        if (source.has_name())
            residue->set_name(source.name());
        if (source.has_alias())
            residue->set_alias(source.alias());
        if (source.has_short_alias())
            residue->set_short_alias(source.short_alias());
        if (source.has_comment_line())
            residue->set_comment_line(source.comment_line());
        for (int k = 0; k < source.atom_count(); ++k)
            residue->add_atom(target_atom(source.atom(k)));
        for (int k = 0; k < source.joint_count(); ++k)
            residue->add_joint(target.joint(source.joint(k).local_id.to_int() + joint_offset));
    }
    for (int i = 0; i < molecule_count(); ++i) {
        Molecule& source = molecules_.at(i);
        Molecule* molecule = prototype<Molecule>().clone();
        target.add_molecule(molecule);
        for (int k = 0; k < source.atom_count(); ++k)
            molecule->add_atom(target_atom(source.atom(k)));
        molecule->collect_residues();
    }
}

int Model_impl::index_of(const Atom& atom) const
{
    for (int i = 0; i < atom_count(); ++i)
        if (&atoms_.at(i) == &atom)
            return i;
    CX_FLAW("No such reference.");
}

void Model_impl::remove_atom(Atom& atom)
{
    // Called only for its check: a foreign atom raises the flaw before it is marked.
    index_of(atom);
    // Through the erase pass, so that no bond, joint, molecule, residue or pick keeps the atom.
    atom.set_erased(true);
    remove_erased();
}

void Model_impl::close()
{
    Model* removed = prototype<Project>().remove_model(this);
    // This destroys the object the method runs on, so nothing may touch a member afterwards. A
    // null result deletes nothing.
    delete removed;
}

void Model_impl::clear()
{
    // Picks go before the objects they point to, and atoms go last because the other lists refer
    // to them.
    kit_.selection().unpick_all();
    joints_.clear();
    residues_.clear();
    molecules_.clear();
    bonds_.clear();
    atoms_.clear();
    notify(Model_event::structure_changed);
}

// Sends no notification. Without this step at the end of add, both models would own the same
// objects and delete them twice.
void Model_impl::release_all()
{
    atoms_.release_all();
    bonds_.release_all();
    residues_.release_all();
    joints_.release_all();
    molecules_.release_all();
}

// Marks first travel down: from molecule to residues and atoms, from residue to joints and atoms,
// then from atoms to bonds and joints. Then they travel up: a residue or molecule left without
// atoms is erased too. Erasing one atom of a bonded pair removes the bond but keeps the molecule;
// erasing both removes the molecule as well.
void Model_impl::remove_erased()
{
    for (int i = 0; i < molecule_count(); ++i) {
        Molecule& molecule = molecules_.at(i);
        if (!molecule.is_erased())
            continue;
        for (int k = 0; k < molecule.residue_count(); ++k)
            molecule.residue(k).set_erased(true);
        for (int k = 0; k < molecule.atom_count(); ++k)
            molecule.atom(k).set_erased(true);
    }
    molecules_.remove_erased();
    for (int i = 0; i < residue_count(); ++i) {
        Residue& residue = residues_.at(i);
        if (!residue.is_erased())
            continue;
        for (int k = 0; k < residue.joint_count(); ++k)
            residue.joint(k).set_erased(true);
        for (int k = 0; k < residue.atom_count(); ++k)
            residue.atom(k).set_erased(true);
    }
    for (int i = 0; i < bond_count(); ++i) {
        Bond& bond = bonds_.at(i);
        if (bond.atom(0).is_erased() || bond.atom(1).is_erased())
            bond.set_erased(true);
    }
    bonds_.remove_erased();
    for (int i = 0; i < joint_count(); ++i) {
        Joint& joint = joints_.at(i);
        for (const Atom* atom : {joint.atom_1, joint.atom_2, joint.atom_3})
            if (atom != nullptr && atom->is_erased())
                joint.set_erased(true);
    }
    for (int i = 0; i < residue_count(); ++i) {
        Residue& residue = residues_.at(i);
        // The lists inside residues and molecules are purged while the erased objects still exist,
        // since their marks must be read.
        residue.remove_erased_joints();
        residue.remove_erased_atoms();
        // This also catches a residue that was already empty before the pass.
        if (residue.atom_count() == 0)
            residue.set_erased(true);
    }
    for (int i = 0; i < molecule_count(); ++i) {
        Molecule& molecule = molecules_.at(i);
        molecule.remove_erased_residues();
        molecule.remove_erased_atoms();
        if (molecule.atom_count() == 0)
            molecule.set_erased(true);
    }
    molecules_.remove_erased();
    residues_.remove_erased();
    joints_.remove_erased();
    kit_.selection().remove_erased();
    // Atoms are deleted after the bonds, residues, molecules and joints that point to them.
    atoms_.remove_erased();
    kit_.monitors().remove_erased();
    if (kit_.has_parts())
        kit_.parts().remove_erased_interactions();
    notify(Model_event::structure_changed);
}

void Model_impl::add(Model& other)
{
    // Each addition would lengthen the list being read, so the loops below would not end.
    CX_REQUIRE(&other != this, "A model cannot be added to itself.");
    for (int i = 0; i < other.atom_count(); ++i)
        add_atom(&other.atom(i));
    for (int i = 0; i < other.bond_count(); ++i)
        add_bond(&other.bond(i));
    for (int i = 0; i < other.residue_count(); ++i)
        add_residue(&other.residue(i));
    for (int i = 0; i < other.molecule_count(); ++i)
        add_molecule(&other.molecule(i));
    for (int i = 0; i < other.joint_count(); ++i)
        add_joint(&other.joint(i));
    other.release_all();
    notify(Model_event::structure_changed);
}

void Model_impl::move(const Vector_3D& v)
{
    for (int i = 0; i < atom_count(); ++i)
        atoms_.at(i).shift(v, false);
    notify(Model_event::positions_changed);
}

void Model_impl::rotate(const Vector_3D& axis, const Point_3D& centre, double angle)
{
    for (int i = 0; i < atom_count(); ++i)
        atoms_.at(i).rotate(axis, centre, angle, false);
    notify(Model_event::positions_changed);
}

void Model_impl::set_atom_prototype(Atom* prototype) { atom_prototype_ = Own<Atom>(prototype); }

void Model_impl::set_bond_prototype(Bond* prototype) { bond_prototype_ = Own<Bond>(prototype); }

const Atom& Model_impl::atom_by_id(const ID& id) const
{
    for (int i = 0; i < atom_count(); ++i)
        if (atoms_.at(i).id() == id)
            return atoms_.at(i);
    // Views showing the model refresh before the failure is reported.
    const_cast<Model_kit&>(kit_).notify(Model_event::positions_changed);
    CX_FLAW("No atom with such ID.");
}

Atom& Model_impl::atom_by_id(const ID& id)
{
    for (int i = 0; i < atom_count(); ++i)
        if (atoms_.at(i).id() == id)
            return atoms_.at(i);
    CX_FLAW("No atom with such ID.");
}

void Model_impl::add_atom(Atom* atom)
{
    atoms_.add(atom);
    atom->set_owner(this);
    // add() comes through here for atoms of another model too, so their requests to be forgotten
    // reach the new owner.
    atom->links().set_owner(new Owner_impl<Model_impl, Atom>(*this));
}

void Model_impl::add_bond(Bond* bond) { bonds_.add(bond); }

void Model_impl::detect_molecules() { Molecular_detector(*this).detect(); }

void Model_impl::add_molecule(Molecule* molecule) { molecules_.add(molecule); }

Molecule* Model_impl::remove_molecule(Molecule& molecule) { return molecules_.release(&molecule); }

void Model_impl::add_residue(Residue* residue) { residues_.add(residue); }

void Model_impl::unfinished_operation() { CX_FLAW("Fix me"); }

Joint& Model_impl::joint_by_local_id(const Text& id)
{
    // Duplicate IDs are not refused; the first match wins.
    for (int i = 0; i < joint_count(); ++i)
        if (joints_.at(i).local_id == id)
            return joints_.at(i);
    CX_FLAW(Text("No joint with local ID '") + id + Text("'."));
}

void Model_impl::add_joint(Joint* joint) { joints_.add(joint); }

bool Model_impl::save() { return kit_.parts().save(); }

bool Model_impl::save_as(const Text& file_name, const Text& format) { return kit_.parts().save_as(file_name, format); }

bool Model_impl::load(const Text& file_name, const Text& format)
{
    bool loaded = kit_.parts().reopen(file_name, format);
    // Both notifications go out whether or not the loading succeeded.
    notify(Model_event::structure_changed);
    notify(Model_event::file_loaded);
    // As the listeners left it: what they derive from the file is no change of the user's.
    if (loaded)
        kit_.mark_saved();
    return loaded;
}

bool Model_impl::add_file(const Text& file_name, const Text& format)
{
    // Unlike load, this does not mark the model as saved, since its contents may now differ from
    // its own file.
    bool loaded = kit_.parts().load(file_name, format, false);
    notify(Model_event::structure_changed);
    notify(Model_event::file_loaded);
    return loaded;
}

bool Model_impl::pull_on(const Text& file_name, const Text& format)
{
    bool pulled = kit_.parts().pull_on(file_name, format);
    notify(Model_event::structure_changed);
    return pulled;
}

void Model_impl::clear_comments()
{
    // Residue comment lines are left as they are.
    for (int i = 0; i < atom_count(); ++i)
        atoms_.at(i).set_comment("");
    for (int i = 0; i < molecule_count(); ++i)
        molecules_.at(i).clear_names();
}

} // namespace CX
