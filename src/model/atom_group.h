// Groups of atoms and of bonds on which bonds, molecules, residues, joints and the model rest;
// the arbitrary groups refer to objects owned elsewhere.
#pragma once

#include "core/array.h"
#include "core/dbc.h"

namespace CX
{

class Atom;
class Bond;

class Object
{
public:
    virtual ~Object() = default;
};

class Atom_group : public DbC
{
public:
    virtual int atom_count() const = 0;
    virtual const Atom& atom(int i) const = 0;
    virtual Atom& atom(int i) = 0;
};

class Expanded_atom_group : public Atom_group
{
public:
    virtual void add(Atom& atom) = 0;
};

class Arbitrary_atom_group : public Expanded_atom_group
{
public:
    int atom_count() const override { return atoms_.size(); }
    const Atom& atom(int i) const override { return atoms_.at(i); }
    Atom& atom(int i) override { return atoms_.at(i); }
    void add(Atom& atom) override { atoms_.add(&atom); }
    // Forgets the atoms; they stay where they are.
    void clear() { atoms_.clear(); }

private:
    Array_of_ref<Atom> atoms_;
};

class Bond_group : public Object
{
public:
    virtual int bond_count() const = 0;
    virtual const Bond& bond(int i) const = 0;
    virtual Bond& bond(int i) = 0;
};

class Arbitrary_bond_group : public Bond_group
{
public:
    int bond_count() const override { return bonds_.size(); }
    const Bond& bond(int i) const override { return bonds_.at(i); }
    Bond& bond(int i) override { return bonds_.at(i); }
    void add(Bond& bond) { bonds_.add(&bond); }

private:
    Array_of_ref<Bond> bonds_;
};

} // namespace CX
