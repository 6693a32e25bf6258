// Joints: where two residues join. Three atoms of one residue: the stub atom removed on joining,
// the terminal atom that takes the new bond and the directional atom that fixes the torsion.
#pragma once

#include "core/own.h"
#include "core/text.h"
#include "model/atom.h"
#include "model/atom_group.h"

namespace CX
{

class Residue;

class Joint : public Living_frame
{
public:
    // The prototype joint: no atoms, no positions, no side group.
    Joint();
    // A joint over three atoms, following their positions; no side group.
    Joint(Atom& a1, Atom& a2, Atom& a3);
    // Takes ownership of the side group, which must not be null.
    Joint(const Point_3D* p1, const Point_3D* p2, const Point_3D* p3, Atom* a1, Atom* a2, Atom* a3, Atom_group* side);
    Joint(const Joint&) = delete;
    Joint& operator=(const Joint&) = delete;

    // Called on the prototype: a new joint over three atoms, owned by the caller.
    Joint* create(Atom& a1, Atom& a2, Atom& a3) const;
    void set_atom1(Atom& a);
    void set_atom3(Atom& a);
    // The atoms that move when this joint is attached: the side group's, or without one the
    // atoms reached through bonds from the terminal atom, breadth first.
    void for_each_side_atom(Expanded_atom_group& out) const;
    // Moves the other joint's side as one rigid body so that its terminal atom lies d ångström
    // from this joint's terminal atom, towards this joint's stub atom, the two planes of three
    // atoms coincide and its stub atom points back at this joint's terminal atom.
    void attach(Joint& other, double d);

    Text local_id;
    Text comment;
    const Point_3D* position_1 = nullptr;
    const Point_3D* position_2 = nullptr;
    const Point_3D* position_3 = nullptr;
    Atom* atom_1 = nullptr; // stub
    Atom* atom_2 = nullptr; // terminal
    Atom* atom_3 = nullptr; // directional
    Residue* residue;

private:
    Own<Atom_group> side_;
};

// A joint whose three positions are points of its own, not the atoms' positions.
class Fixed_joint : public Joint
{
public:
    // Takes ownership of the three points and of the side group.
    Fixed_joint(const Point_3D* p1, const Point_3D* p2, const Point_3D* p3, Atom* a1, Atom* a2, Atom* a3,
                Atom_group* side);
    ~Fixed_joint() override;
};

// A joint that follows the positions of its atoms, made with a side group.
class Float_joint : public Joint
{
public:
    Float_joint(Atom* a1, Atom* a2, Atom* a3, Atom_group* side);
};

} // namespace CX
