// The model: one molecular system, the document of the program. It owns its atoms, bonds,
// molecules, residues and joints; everything else that belongs to it lives in its Model_kit.
// Coordinates in ångström, angles in radians.
#pragma once

#include "core/array.h"
#include "core/own.h"
#include "core/slot_pool.h"
#include "core/text.h"
#include "model/atom.h"
#include "model/bond.h"
#include "model/model_kit.h"
#include "model/molecular_groups.h"

namespace CX
{

class ID;
class Molecule;
class Residue;
class Joint;

class Model : public Atom_group, public Bond_group, public Molecular_group, public Residue_group, public Joint_group
{
public:
    // A new model holding one copy of this model's objects (the kit is not copied); caller owns.
    virtual Model* clone() = 0;
    // Appends n copies of this model's objects; every new atom also goes to the collector.
    virtual void replicate(int n, Arbitrary_atom_group* collector) = 0;
    // Removes the atom with everything that depends on it (bonds, joints, memberships, picks).
    virtual void remove_atom(Atom& atom) = 0;
    // Asks the project to drop this model and deletes it.
    virtual void close() = 0;
    virtual void clear() = 0;
    // Empties the lists without deleting anything (the objects have gone to another model).
    virtual void release_all() = 0;
    // Deletes every erased object and everything that depends on it.
    virtual void remove_erased() = 0;
    virtual const Model_kit& kit() const = 0;
    virtual Model_kit& kit() = 0;
    // Moves every object of the other model into this one; the other is left empty.
    virtual void add(Model& other) = 0;
    virtual void move(const Vector_3D& v) = 0;
    virtual void rotate(const Vector_3D& axis, const Point_3D& centre, double angle) = 0;
    virtual Atom& atom_prototype() = 0;
    virtual void set_atom_prototype(Atom* prototype) = 0;
    virtual const Atom& atom_by_id(const ID& id) const = 0;
    virtual Atom& atom_by_id(const ID& id) = 0;
    virtual void add_atom(Atom* atom) = 0;
    virtual Bond& bond_prototype() = 0;
    virtual void set_bond_prototype(Bond* prototype) = 0;
    virtual void add_bond(Bond* bond) = 0;
    virtual void detect_molecules() = 0;
    virtual void add_molecule(Molecule* molecule) = 0;
    // Takes the molecule out of the list without deleting it; the caller owns it.
    virtual Molecule* remove_molecule(Molecule& molecule) = 0;
    virtual void redetect_molecules() = 0;
    virtual void add_residue(Residue* residue) = 0;
    virtual void unfinished_operation() = 0;
    virtual Joint& joint_by_local_id(const Text& id) = 0;
    virtual void add_joint(Joint* joint) = 0;
    virtual bool save() = 0;
    virtual bool save_as(const Text& file_name, const Text& format) = 0;
    // Replaces the model's contents by the file's.
    virtual bool load(const Text& file_name, const Text& format) = 0;
    // Adds the file's contents to the model.
    virtual bool add_file(const Text& file_name, const Text& format) = 0;
    // Takes the file's coordinates onto the model's atoms.
    virtual bool pull_on(const Text& file_name, const Text& format) = 0;
    virtual void clear_comments() = 0;
};

class Model_impl : public Model
{
public:
    // The tag of the constructor of the repository's prototype model.
    struct Prototype {
    };

    Model_impl();
    explicit Model_impl(Prototype);
    Model_impl(const Model_impl&) = delete;
    Model_impl& operator=(const Model_impl&) = delete;
    ~Model_impl() override;

    int atom_count() const override { return atoms_.size(); }
    const Atom& atom(int i) const override { return atoms_.at(i); }
    Atom& atom(int i) override { return atoms_.at(i); }
    int bond_count() const override { return bonds_.size(); }
    const Bond& bond(int i) const override { return bonds_.at(i); }
    Bond& bond(int i) override { return bonds_.at(i); }
    int molecule_count() const override { return molecules_.size(); }
    const Molecule& molecule(int i) const override { return molecules_.at(i); }
    Molecule& molecule(int i) override { return molecules_.at(i); }
    int residue_count() const override { return residues_.size(); }
    const Residue& residue(int i) const override { return residues_.at(i); }
    Residue& residue(int i) override { return residues_.at(i); }
    void remove_erased_residues() override;
    int joint_count() const override { return joints_.size(); }
    const Joint& joint(int i) const override { return joints_.at(i); }
    Joint& joint(int i) override { return joints_.at(i); }

    Model* clone() override;
    void replicate(int n, Arbitrary_atom_group* collector) override;
    void remove_atom(Atom& atom) override;
    void close() override;
    void clear() override;
    void release_all() override;
    void remove_erased() override;
    const Model_kit& kit() const override { return kit_; }
    Model_kit& kit() override { return kit_; }
    void add(Model& other) override;
    void move(const Vector_3D& v) override;
    void rotate(const Vector_3D& axis, const Point_3D& centre, double angle) override;
    Atom& atom_prototype() override { return atom_prototype_(); }
    void set_atom_prototype(Atom* prototype) override;
    const Atom& atom_by_id(const ID& id) const override;
    Atom& atom_by_id(const ID& id) override;
    void add_atom(Atom* atom) override;
    Bond& bond_prototype() override { return bond_prototype_(); }
    void set_bond_prototype(Bond* prototype) override;
    void add_bond(Bond* bond) override;
    void detect_molecules() override;
    void add_molecule(Molecule* molecule) override;
    Molecule* remove_molecule(Molecule& molecule) override;
    void redetect_molecules() override { detect_molecules(); }
    void add_residue(Residue* residue) override;
    void unfinished_operation() override;
    Joint& joint_by_local_id(const Text& id) override;
    void add_joint(Joint* joint) override;
    bool save() override;
    bool save_as(const Text& file_name, const Text& format) override;
    bool load(const Text& file_name, const Text& format) override;
    bool add_file(const Text& file_name, const Text& format) override;
    bool pull_on(const Text& file_name, const Text& format) override;
    void clear_comments() override;

private:
    // Appends n copies of this model's objects to the target, renumbering this model first.
    void copy_into(Model& target, int n, Arbitrary_atom_group* collector);
    void copy_once(Model& target, int atom_offset, int joint_offset, Arbitrary_atom_group* collector);
    // Returns the atom's index (Flaw "No such reference." when it is not here).
    int index_of(const Atom& atom) const;
    void notify(Model_event::Hint hint);

    Model_kit kit_;
    Own<Atom> atom_prototype_;
    Own<Bond> bond_prototype_;
    Array_of_own<Atom> atoms_;
    Array_of_own<Bond> bonds_;
    Array_of_own<Molecule> molecules_;
    Array_of_own<Residue> residues_;
    Array_of_own<Joint> joints_;
};

// The owner link of the model's atoms: an atom that asks its owner to forget it is removed
// through the model's erase pass, with everything that depends on it.
template <>
class Owner_impl<Model_impl, Atom> : public Owner<Atom>
{
public:
    explicit Owner_impl(Model_impl& model) : model_(&model) {}
    void forget(Atom* atom) override { model_->remove_atom(*atom); }
    // One per atom: from a pool of slots rather than one by one from the heap.
    static void* operator new(std::size_t size) { return pooled_new<Owner_impl>(size); }
    static void operator delete(void* object, std::size_t size) noexcept { pooled_delete<Owner_impl>(object, size); }

private:
    Model_impl* model_;
};

} // namespace CX
