// The model's core prototypes: the atom (carbon, with HyperChem attributes) and the bond, which
// every new atom and bond of a model is cloned from.
#include "core/prototype_repository.h"
#include "core/registrations.h"
#include "model/atom_impl.h"
#include "model/bond.h"

namespace CX
{

namespace
{

void register_atom()
{
    auto* atom = new Atom_impl(Element("C"));
    atom->kit().set_hyperchem_attributes(new Hyperchem_attributes(atom));
    adopt_prototype<Atom>(atom);
}

void register_bond() { adopt_prototype<Bond>(new Default_bond); }

const Registration atom_registration(core_prototype_registrations(), Start_place::atom, "atom", register_atom);
const Registration bond_registration(core_prototype_registrations(), Start_place::bond, "bond", register_bond);

} // namespace

} // namespace CX
