// Stand-ins for a model: Model_proxy forwards every operation to a model that its owner can
// change at any time (simulators and protocols keep their model so); No_model is the null model,
// without objects, used wherever no model is open.
#pragma once

#include "core/prototype_repository.h"
#include "model/joint.h"
#include "model/model.h"
#include "model/molecule.h"
#include "model/residue.h"

namespace CX
{

// Apart from invariant() and clone(), the operations go through target without a null check, so a
// model must be set before they are used. References obtained through the proxy belong to the
// target of that moment and do not follow a later switch.
class Model_proxy : public Model
{
public:
    // A proxy may start without a target and be given one later through the public member.
    explicit Model_proxy(Model* target = nullptr) : target(target) {}
    // Not copyable by value; clone() is the way to get a second proxy.
    Model_proxy(const Model_proxy&) = delete;
    Model_proxy& operator=(const Model_proxy&) = delete;
    // Only the pointer is dropped; the model lives on with its owner.
    ~Model_proxy() override { target = nullptr; }

    // Tells whether a target is set; the target's own invariant is not asked.
    bool invariant() const override { return target != nullptr; }
    // Counts are read from the target at each call, so one taken before a switch must not bound a
    // loop after it.
    int atom_count() const override { return target->atom_count(); }
    // Constness stops at the pointer: target is still a Model* in a const method, so this call
    // picks the target's non-const overload. The same holds for the other const accessors here.
    const Atom& atom(int i) const override { return target->atom(i); }
    Atom& atom(int i) override { return target->atom(i); }
    int bond_count() const override { return target->bond_count(); }
    const Bond& bond(int i) const override { return target->bond(i); }
    Bond& bond(int i) override { return target->bond(i); }
    int molecule_count() const override { return target->molecule_count(); }
    const Molecule& molecule(int i) const override { return target->molecule(i); }
    Molecule& molecule(int i) override { return target->molecule(i); }
    int residue_count() const override { return target->residue_count(); }
    const Residue& residue(int i) const override { return target->residue(i); }
    Residue& residue(int i) override { return target->residue(i); }
    // The whole erase pass of the target, not only its residues.
    void remove_erased_residues() override { target->remove_erased(); }
    int joint_count() const override { return target->joint_count(); }
    const Joint& joint(int i) const override { return target->joint(i); }
    Joint& joint(int i) override { return target->joint(i); }

    // A second proxy of the same target; the model itself is not copied.
    Model* clone() override { return new Model_proxy(target); }
    // The copies go into the target itself, so its owner and its other proxies see them too.
    void replicate(int n, Arbitrary_atom_group* collector) override { target->replicate(n, collector); }
    // The atom must be one of the target's; a model cloned from the prototype refuses a stranger
    // with a Flaw.
    void remove_atom(Atom& atom) override { target->remove_atom(atom); }
    void close() override { target->close(); }
    // Empties the target for everyone who uses it; the proxy goes on pointing to it.
    void clear() override { target->clear(); }
    void release_all() override { target->release_all(); }
    void remove_erased() override { target->remove_erased(); }
    // This is the target's own kit. A listener added to its events through the proxy hangs on that
    // model and stays there when target changes, so it has to be moved by hand.
    const Model_kit& kit() const override { return target->kit(); }
    Model_kit& kit() override { return target->kit(); }
    // A target cloned from the prototype takes over the objects of the other model and leaves that
    // one empty.
    void add(Model& other) override { target->add(other); }
    void move(const Vector_3D& v) override { target->move(v); }
    void rotate(const Vector_3D& axis, const Point_3D& centre, double angle) override
    {
        target->rotate(axis, centre, angle);
    }
    Atom& atom_prototype() override { return target->atom_prototype(); }
    void set_atom_prototype(Atom* prototype) override { target->set_atom_prototype(prototype); }
    const Atom& atom_by_id(const ID& id) const override { return target->atom_by_id(id); }
    Atom& atom_by_id(const ID& id) override { return target->atom_by_id(id); }
    // The proxy keeps no record of the atom. What becomes of the pointer depends on the target:
    // No_model, for one, neither keeps nor deletes it.
    void add_atom(Atom* atom) override { target->add_atom(atom); }
    Bond& bond_prototype() override { return target->bond_prototype(); }
    void set_bond_prototype(Bond* prototype) override { target->set_bond_prototype(prototype); }
    void add_bond(Bond* bond) override { target->add_bond(bond); }
    void detect_molecules() override { target->detect_molecules(); }
    void add_molecule(Molecule* molecule) override { target->add_molecule(molecule); }
    // May be null, as it is when the target is No_model.
    Molecule* remove_molecule(Molecule& molecule) override { return target->remove_molecule(molecule); }
    void redetect_molecules() override { target->redetect_molecules(); }
    void add_residue(Residue* residue) override { target->add_residue(residue); }
    void unfinished_operation() override { target->unfinished_operation(); }
    Joint& joint_by_local_id(const Text& id) override { return target->joint_by_local_id(id); }
    void add_joint(Joint* joint) override { target->add_joint(joint); }
    // False also when the target is No_model, which refuses every file operation.
    bool save() override { return target->save(); }
    bool save_as(const Text& file_name, const Text& format) override { return target->save_as(file_name, format); }
    bool load(const Text& file_name, const Text& format) override { return target->load(file_name, format); }
    bool add_file(const Text& file_name, const Text& format) override { return target->add_file(file_name, format); }
    bool pull_on(const Text& file_name, const Text& format) override { return target->pull_on(file_name, format); }
    void clear_comments() override { target->clear_comments(); }

    // Set directly by the owner; never owned.
    Model* target;
};

// Counts are 0, element accessors give the null objects of their types, saving fails, and every
// other operation does nothing: objects passed in are neither kept nor deleted.
class No_model : public Model
{
public:
    // Code tells that no model is open by comparing with this address, as
    // Model_singleton_view::follow does, so a second No_model object would not be recognised.
    static No_model& instance();

    // True although nothing is held, so a Model_proxy aimed here counts as valid too; invariant()
    // cannot tell that no model is open.
    bool invariant() const override { return true; }
    // With every count 0, a loop over the elements simply does not run and callers need no special
    // case.
    int atom_count() const override { return 0; }
    // The index is ignored, so even one out of range gives the null atom.
    const Atom& atom(int) const override { return nil<Atom>(); }
    Atom& atom(int) override { return nil<Atom>(); }
    int bond_count() const override { return 0; }
    const Bond& bond(int) const override { return nil<Bond>(); }
    Bond& bond(int) override { return nil<Bond>(); }
    int molecule_count() const override { return 0; }
    const Molecule& molecule(int) const override { return nil<Molecule>(); }
    Molecule& molecule(int) override { return nil<Molecule>(); }
    int residue_count() const override { return 0; }
    const Residue& residue(int) const override { return nil<Residue>(); }
    Residue& residue(int) override { return nil<Residue>(); }
    void remove_erased_residues() override {}
    int joint_count() const override { return 0; }
    const Joint& joint(int) const override { return nil<Joint>(); }
    Joint& joint(int) override { return nil<Joint>(); }

    // Null and not another No_model: whoever clones a model that may be this one must check the
    // result.
    Model* clone() override { return nullptr; }
    void replicate(int, Arbitrary_atom_group*) override {}
    // Accepts any atom in silence, where a model cloned from the prototype throws a Flaw for a
    // stranger.
    void remove_atom(Atom&) override {}
    void close() override {}
    void clear() override {}
    void release_all() override {}
    void remove_erased() override {}
    // Model_singleton_view::follow attaches no listener to this kit.
    const Model_kit& kit() const override { return nil<Model_kit>(); }
    Model_kit& kit() override { return nil<Model_kit>(); }
    void add(Model&) override {}
    void move(const Vector_3D&) override {}
    void rotate(const Vector_3D&, const Point_3D&, double) override {}
    Atom& atom_prototype() override { return nil<Atom>(); }
    void set_atom_prototype(Atom*) override {}
    // An ID lookup cannot fail here; a model cloned from the prototype throws a Flaw for an
    // unknown ID.
    const Atom& atom_by_id(const ID&) const override { return nil<Atom>(); }
    Atom& atom_by_id(const ID&) override { return nil<Atom>(); }
    // An atom made with new for this call is still the caller's to delete afterwards.
    void add_atom(Atom*) override {}
    Bond& bond_prototype() override { return nil<Bond>(); }
    void set_bond_prototype(Bond*) override {}
    void add_bond(Bond*) override {}
    void detect_molecules() override {}
    void add_molecule(Molecule*) override {}
    // Null says that nothing was taken out, whatever molecule was passed.
    Molecule* remove_molecule(Molecule&) override { return nullptr; }
    void redetect_molecules() override {}
    void add_residue(Residue*) override {}
    void unfinished_operation() override {}
    Joint& joint_by_local_id(const Text&) override { return nil<Joint>(); }
    void add_joint(Joint*) override {}
    bool save() override { return false; }
    bool save_as(const Text&, const Text&) override { return false; }
    bool load(const Text&, const Text&) override { return false; }
    bool add_file(const Text&, const Text&) override { return false; }
    bool pull_on(const Text&, const Text&) override { return false; }
    void clear_comments() override {}
};

} // namespace CX
