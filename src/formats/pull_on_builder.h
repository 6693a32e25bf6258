// Pull_on_builder: the builder of a pull-on, which moves a model's existing atoms to the
// coordinates of a file of the same atoms in the same order. The reader works on a scratch model;
// the builder checks each atom it is asked for against the model's atom of the same place, so a
// file that does not fit stops the read before any atom of the model has moved.
#pragma once

#include "core/dbc.h"
#include "model/builder.h"

namespace CX
{

class Atom_group;

class Pull_on_builder : public Builder, public DbC
{
public:
    // The atoms pulled on, in order; not owned.
    explicit Pull_on_builder(Atom_group& targets);

    // A new atom of the scratch model standing for the next target atom; throws the Text "Pull on
    // more atoms than number of atoms in model." past the last target, "Pull on diffetent
    // elements." when the target is of another element.
    Atom* add_atom(Model& model, Element element) override;
    // A bond the two atoms already have takes the order (a file may list a bond from both of its
    // atoms); two or more such bonds are reported, the last one taken.
    Bond* add_bond(Model& model, Atom& first, Atom& second, const Order& order) override;
    // A pull-on brings coordinates only: no monitor and no restraint is made (null).
    Monitor* make_distance_monitor(Model&, Atom&, Atom&) override { return nullptr; }
    Monitor* make_angle_monitor(Model&, Atom&, Atom&, Atom&) override { return nullptr; }
    Monitor* make_torsion_monitor(Model&, Atom&, Atom&, Atom&, Atom&) override { return nullptr; }
    Distance_restraint* add_distance_restraint(Model&, Atom&, Atom&, const Text&, double, double) override
    {
        return nullptr;
    }
    Molecule* add_molecule(Model& model) override { return made_.add_molecule(model); }
    Residue* add_residue(Model& model) override { return made_.add_residue(model); }
    Joint* add_joint(Model& model, Atom& a1, Atom& a2, Atom& a3) override { return made_.add_joint(model, a1, a2, a3); }

private:
    Atom_group& targets_;
    int next_atom_ = 0;
    Default_builder made_;
};

} // namespace CX
