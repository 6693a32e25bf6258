// Residues: named building blocks of a polymer chain inside a molecule (an amino acid, say),
// with the joints by which they join their neighbours. A residue owns neither atoms nor joints.
#pragma once

#include <vector>

#include "core/text.h"
#include "model/atom.h"
#include "model/molecular_groups.h"

namespace CX
{

class Residue : public Living_frame, public Disjoint_group_of_atoms, public Joint_group
{
public:
    // The placeholder of atoms and joints that belong to no residue; never in a model.
    static Residue& none();
    // The atom's residue, or the placeholder.
    static Residue& of(const Atom& atom);

    // A new empty residue of this residue's class; nothing is copied.
    virtual Residue* clone() const = 0;
    // A value counts as set when it is neither empty nor "-".
    virtual bool has_name() const = 0;
    virtual bool has_alias() const = 0;
    virtual bool has_short_alias() const = 0;
    virtual bool has_comment_line() const = 0;
    virtual const Text& name() const = 0;
    virtual const Text& alias() const = 0;
    virtual const Text& short_alias() const = 0;
    virtual const Text& comment_line() const = 0;
    virtual void set_name(const Text& text) = 0;
    virtual void set_alias(const Text& text) = 0;
    virtual void set_short_alias(const Text& text) = 0;
    virtual void set_comment_line(const Text& text) = 0;
    // Identifies the residue within its model.
    virtual const Text& local_id() const = 0;
    virtual void set_local_id(const Text& id) = 0;
    virtual void add_atom(Atom& atom) = 0;
    virtual void remove_erased_atoms() = 0;
    virtual void add_joint(Joint& joint) = 0;
    // The joint towards the previous residue of the chain; Flaw without joints.
    virtual Joint& first_joint() = 0;
    // The joint towards the next residue: joint 1, or joint 0 for a residue with one joint.
    virtual Joint& last_joint() = 0;
    virtual void remove_erased_joints() = 0;
};

class Residue_impl : public Residue
{
public:
    Residue_impl() = default;
    Residue_impl(const Residue_impl&) = delete;
    Residue_impl& operator=(const Residue_impl&) = delete;

    int atom_count() const override { return int(atoms_.size()); }
    const Atom& atom(int i) const override { return *atoms_.at(i); }
    Atom& atom(int i) override { return *atoms_.at(i); }
    int joint_count() const override { return int(joints_.size()); }
    const Joint& joint(int i) const override { return *joints_.at(i); }
    Joint& joint(int i) override { return *joints_.at(i); }

    Residue* clone() const override { return new Residue_impl; }
    bool has_name() const override { return is_set(name_); }
    bool has_alias() const override { return is_set(alias_); }
    bool has_short_alias() const override { return is_set(short_alias_); }
    bool has_comment_line() const override { return is_set(comment_line_); }
    const Text& name() const override { return name_; }
    const Text& alias() const override { return alias_; }
    const Text& short_alias() const override { return short_alias_; }
    const Text& comment_line() const override { return comment_line_; }
    void set_name(const Text& text) override { name_ = text; }
    void set_alias(const Text& text) override { alias_ = text; }
    void set_short_alias(const Text& text) override { short_alias_ = text; }
    void set_comment_line(const Text& text) override { comment_line_ = text; }
    const Text& local_id() const override { return local_id_; }
    void set_local_id(const Text& id) override { local_id_ = id; }
    void add_atom(Atom& atom) override;
    void remove_erased_atoms() override;
    void add_joint(Joint& joint) override;
    Joint& first_joint() override;
    Joint& last_joint() override;
    void remove_erased_joints() override;

private:
    static bool is_set(const Text& value);

    Text local_id_ = "-";
    std::vector<Atom*> atoms_;
    std::vector<Joint*> joints_;
    Text name_ = "-";
    Text alias_ = "-";
    Text short_alias_ = "-";
    Text comment_line_;
};

} // namespace CX
