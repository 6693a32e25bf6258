// Builder: the one way tools and file readers create atoms, bonds, monitors, restraints,
// molecules, residues and joints inside a model; Default_builder makes them from prototypes.
#pragma once

#include "core/dbc.h"
#include "core/text.h"
#include "model/element.h"
#include "model/order.h"

#include <vector>

namespace CX
{

class Atom;
class Bond;
class Distance_restraint;
class Joint;
class Model;
class Molecule;
class Monitor;
class Residue;

// Every result is owned by the model (or its kit) from the moment the operation returns.
class Builder
{
public:
    virtual ~Builder() = default;
    virtual Atom* add_atom(Model& model, Element element) = 0;
    virtual Bond* add_bond(Model& model, Atom& first, Atom& second, const Order& order) = 0;
    // Monitors of the distance, the valence angle (a2 the vertex) and the torsion (about a2-a3).
    virtual Monitor* make_distance_monitor(Model& model, Atom& a1, Atom& a2) = 0;
    virtual Monitor* make_angle_monitor(Model& model, Atom& a1, Atom& a2, Atom& a3) = 0;
    virtual Monitor* make_torsion_monitor(Model& model, Atom& a1, Atom& a2, Atom& a3, Atom& a4) = 0;
    // Target length in ångström, force constant in kcal/(mol·Å).
    virtual Distance_restraint* add_distance_restraint(Model& model, Atom& a1, Atom& a2, const Text& label,
                                                       double length, double force_constant) = 0;
    virtual Molecule* add_molecule(Model& model) = 0;
    virtual Residue* add_residue(Model& model) = 0;
    virtual Joint* add_joint(Model& model, Atom& a1, Atom& a2, Atom& a3) = 0;
};

// Monitors and restraints belong to the layers above the model, which register how they are
// made. The restraint maker adds the restraint to the model's interaction set, the monitor
// maker makes the monitor of a kind ("Collect_distance", "Collect_angle", "Collect_torsion")
// over the atoms in order and attaches it to the model's kit.
using Restraint_maker = Distance_restraint* (*)(Model& model, Atom& a1, Atom& a2, const Text& label, double length,
                                                double force_constant);
using Monitor_maker = Monitor* (*)(Model& model, const Text& kind, const std::vector<Atom*>& atoms);
// Registering replaces the maker registered before.
void register_restraint_maker(Restraint_maker maker);
void register_monitor_maker(Monitor_maker maker);

// Atoms and bonds come from the model's own prototypes, molecules, residues and joints from
// the registered ones, restraints and monitors from the registered makers (a Flaw naming what
// is missing without one).
class Default_builder : public Builder, public DbC
{
public:
    Atom* add_atom(Model& model, Element element) override;
    Bond* add_bond(Model& model, Atom& first, Atom& second, const Order& order) override;
    Monitor* make_distance_monitor(Model& model, Atom& a1, Atom& a2) override;
    Monitor* make_angle_monitor(Model& model, Atom& a1, Atom& a2, Atom& a3) override;
    Monitor* make_torsion_monitor(Model& model, Atom& a1, Atom& a2, Atom& a3, Atom& a4) override;
    Distance_restraint* add_distance_restraint(Model& model, Atom& a1, Atom& a2, const Text& label, double length,
                                               double force_constant) override;
    Molecule* add_molecule(Model& model) override;
    Residue* add_residue(Model& model) override;
    Joint* add_joint(Model& model, Atom& a1, Atom& a2, Atom& a3) override;
};

} // namespace CX
