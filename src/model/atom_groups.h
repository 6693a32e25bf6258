// Ready-made atom groups of a model: every atom, the backbone, the selected atoms, and the atoms
// on one side of a bond. None owns its atoms; all are snapshots that a change of the model spoils.
#pragma once

#include "model/atom_group.h"

namespace CX
{

class Model;

// Every atom in model order; collecting an atom also shows its visual atoms.
class All_atoms : public Arbitrary_atom_group
{
public:
    explicit All_atoms(Model& model);
};

// The atoms of a group that are backbone atoms, in group order.
class Backbone : public Arbitrary_atom_group
{
public:
    explicit Backbone(const Atom_group& group);
};

class Selected_atoms : public Arbitrary_atom_group
{
public:
    explicit Selected_atoms(Model& model);
};

// The atoms on a's side of the bond a–b, a first. When the bond lies in a ring the walk reaches
// the whole molecule: then b is included too and is_cyclic is set.
class Branch : public Arbitrary_atom_group
{
public:
    Branch(Atom& a, Atom& b);
    bool is_cyclic = false;
};

} // namespace CX
