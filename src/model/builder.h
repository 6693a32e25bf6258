// Builder: the one way tools and file readers create atoms, bonds, monitors, restraints,
// molecules, residues and joints inside a model; Default_builder makes them from prototypes.
#pragma once

#include "core/dbc.h"
#include "core/text.h"
#include "model/element.h"
#include "model/order.h"

namespace CX
{

class Atom;
class Bond;
class Collect_angle;
class Collect_distance;
class Collect_torsion;
class Distance_restraint;
class Joint;
class Model;
class Molecule;
class Residue;

// Every result is owned by the model (or its kit) from the moment the operation returns.
class Builder
{
public:
    virtual ~Builder() = default;
    virtual Atom* add_atom(Model& model, Element element) = 0;
    virtual Bond* add_bond(Model& model, Atom& first, Atom& second, const Order& order) = 0;
    virtual Collect_distance* make_distance_monitor(Model& model, Atom& a1, Atom& a2) = 0;
    virtual Collect_angle* make_angle_monitor(Model& model, Atom& a1, Atom& a2, Atom& a3) = 0;
    virtual Collect_torsion* make_torsion_monitor(Model& model, Atom& a1, Atom& a2, Atom& a3, Atom& a4) = 0;
    // Target length in ångström, force constant in kcal/(mol·Å).
    virtual Distance_restraint* add_distance_restraint(Model& model, Atom& a1, Atom& a2, const Text& label,
                                                       double length, double force_constant) = 0;
    virtual Molecule* add_molecule(Model& model) = 0;
    virtual Residue* add_residue(Model& model) = 0;
    virtual Joint* add_joint(Model& model, Atom& a1, Atom& a2, Atom& a3) = 0;
};

// Atoms and bonds come from the model's own prototypes, molecules, residues and joints from
// the registered ones. Monitors and restraints belong to the layers above the model, which
// extend this builder with them; here they are not implemented.
class Default_builder : public Builder, public DbC
{
public:
    Atom* add_atom(Model& model, Element element) override;
    Bond* add_bond(Model& model, Atom& first, Atom& second, const Order& order) override;
    Collect_distance* make_distance_monitor(Model& model, Atom& a1, Atom& a2) override;
    Collect_angle* make_angle_monitor(Model& model, Atom& a1, Atom& a2, Atom& a3) override;
    Collect_torsion* make_torsion_monitor(Model& model, Atom& a1, Atom& a2, Atom& a3, Atom& a4) override;
    Distance_restraint* add_distance_restraint(Model& model, Atom& a1, Atom& a2, const Text& label, double length,
                                               double force_constant) override;
    Molecule* add_molecule(Model& model) override;
    Residue* add_residue(Model& model) override;
    Joint* add_joint(Model& model, Atom& a1, Atom& a2, Atom& a3) override;
};

} // namespace CX
