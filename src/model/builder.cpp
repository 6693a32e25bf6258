/*
 * Creates model parts by copying a prototype, adding the copy to the model and returning a pointer
 * to it. Monitors and restraints take another path: the call is forwarded to a maker function held
 * in a file-wide slot, which the layers above must fill before the first such request. An empty
 * slot raises a failure before anything is made.
 */
#include "model/builder.h"

#include "core/prototype_repository.h"
#include "model/atom.h"
#include "model/bond.h"
#include "model/joint.h"
#include "model/model.h"
#include "model/molecule.h"
#include "model/residue.h"

namespace CX
{

namespace
{

// The slot is a function-local static, set up on first use, so a maker can be registered from
// another file's static initialiser whatever the initialisation order.
Restraint_maker& restraint_maker()
{
    static Restraint_maker maker = nullptr;
    return maker;
}

Monitor_maker& monitor_maker()
{
    static Monitor_maker maker = nullptr;
    return maker;
}

// Checks the slot before calling through it, and names the requested kind in the failure.
Monitor* made_monitor(Model& model, const char* kind, const std::vector<Atom*>& atoms)
{
    CX_REQUIRE(monitor_maker() != nullptr, Text("No maker of monitors is registered for ") + kind + ".");
    return monitor_maker()(model, kind, atoms);
}

} // namespace

void register_restraint_maker(Restraint_maker maker) { restraint_maker() = maker; }

void register_monitor_maker(Monitor_maker maker) { monitor_maker() = maker; }

Atom* Default_builder::add_atom(Model& model, Element element)
{
    // The prototype comes from this model, so two models can create different kinds of atoms.
    Atom* atom = model.atom_prototype().clone(element);
    model.add_atom(atom);
    return atom;
}

Bond* Default_builder::add_bond(Model& model, Atom& first, Atom& second, const Order& order)
{
    Bond* bond = model.bond_prototype().clone(first, second, order);
    model.add_bond(bond);
    return bond;
}

Monitor* Default_builder::make_distance_monitor(Model& model, Atom& a1, Atom& a2)
{
    return made_monitor(model, "Collect_distance", {&a1, &a2});
}

Monitor* Default_builder::make_angle_monitor(Model& model, Atom& a1, Atom& a2, Atom& a3)
{
    return made_monitor(model, "Collect_angle", {&a1, &a2, &a3});
}

Monitor* Default_builder::make_torsion_monitor(Model& model, Atom& a1, Atom& a2, Atom& a3, Atom& a4)
{
    return made_monitor(model, "Collect_torsion", {&a1, &a2, &a3, &a4});
}

Distance_restraint* Default_builder::add_distance_restraint(Model& model, Atom& a1, Atom& a2, const Text& label,
                                                            double length, double force_constant)
{
    CX_REQUIRE(restraint_maker() != nullptr, "No maker of distance restraints is registered.");
    return restraint_maker()(model, a1, a2, label, length, force_constant);
}

Molecule* Default_builder::add_molecule(Model& model)
{
    Molecule* molecule = prototype<Molecule>().clone();
    model.add_molecule(molecule);
    return molecule;
}

Residue* Default_builder::add_residue(Model& model)
{
    Residue* residue = prototype<Residue>().clone();
    model.add_residue(residue);
    return residue;
}

Joint* Default_builder::add_joint(Model& model, Atom& a1, Atom& a2, Atom& a3)
{
    // A joint is created from its three atoms, in the order given, where molecules and residues
    // are plain clones.
    Joint* joint = prototype<Joint>().create(a1, a2, a3);
    model.add_joint(joint);
    return joint;
}

} // namespace CX
