// The group interfaces of a model's molecules, residues and joints, and of atom sets that no
// other set of the same kind shares.
#pragma once

#include "model/atom_group.h"

namespace CX
{

class Molecule;
class Residue;
class Joint;

class Molecular_group : public Object
{
public:
    virtual int molecule_count() const = 0;
    virtual const Molecule& molecule(int i) const = 0;
    virtual Molecule& molecule(int i) = 0;
};

// A group of atoms none of which belongs to another group of the same kind in the model
// (the atoms of one molecule, of one residue).
class Disjoint_group_of_atoms : public Atom_group
{
};

class Residue_group : public Object
{
public:
    virtual int residue_count() const = 0;
    virtual const Residue& residue(int i) const = 0;
    virtual Residue& residue(int i) = 0;
    // Drops the erased residues from the group (a model also deletes them).
    virtual void remove_erased_residues() = 0;
};

class Joint_group : public Object
{
public:
    virtual int joint_count() const = 0;
    virtual const Joint& joint(int i) const = 0;
    virtual Joint& joint(int i) = 0;
};

} // namespace CX
