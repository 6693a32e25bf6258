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

Atom* Default_builder::add_atom(Model& model, Element element)
{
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

Collect_distance* Default_builder::make_distance_monitor(Model&, Atom&, Atom&) { CX_FLAW("Fix me"); }

Collect_angle* Default_builder::make_angle_monitor(Model&, Atom&, Atom&, Atom&) { CX_FLAW("Fix me"); }

Collect_torsion* Default_builder::make_torsion_monitor(Model&, Atom&, Atom&, Atom&, Atom&) { CX_FLAW("Fix me"); }

Distance_restraint* Default_builder::add_distance_restraint(Model&, Atom&, Atom&, const Text&, double, double)
{
    CX_FLAW("Fix me");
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
    Joint* joint = prototype<Joint>().create(a1, a2, a3);
    model.add_joint(joint);
    return joint;
}

} // namespace CX
