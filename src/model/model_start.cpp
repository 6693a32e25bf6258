// The model's start-up table: the prototypes every new atom, bond, residue, joint, molecule and
// model is cloned from, the builders, and the add-model dialog of the console modes.
#include "model/model_start.h"

#include "core/prototype_repository.h"
#include "core/registrations.h"
#include "model/add_builder.h"
#include "model/atom_impl.h"
#include "model/bond.h"
#include "model/crystal_builder.h"
#include "model/joint.h"
#include "model/model.h"
#include "model/molecule.h"
#include "model/residue.h"

namespace CX
{

namespace
{

// Carbon, with HyperChem attributes.
void register_atom()
{
    // The attributes are built with a pointer to their atom, so the atom has to exist first. It is
    // finished before it is adopted, because new atoms are cloned from it.
    auto* atom = new Atom_impl(Element("C"));
    atom->kit().set_hyperchem_attributes(new Hyperchem_attributes(atom));
    adopt_prototype<Atom>(atom);
}

} // namespace

void start_model()
{
    // Static, so the table outlives the call. Each row gives a registration list, a place in it, a
    // label and the function that makes the prototype. The list is named as a function and not
    // called here, and a lambda without captures serves where one statement is enough. The model
    // row uses the constructor tagged Prototype, and the last row alone goes to the console list.
    static const Start_step steps[] = {
        {core_prototype_registrations, Start_place::atom, "atom", register_atom},
        {core_prototype_registrations, Start_place::bond, "bond", [] { adopt_prototype<Bond>(new Default_bond); }},
        {core_prototype_registrations, Start_place::residue, "residue",
         [] { adopt_prototype<Residue>(new Residue_impl); }},
        {core_prototype_registrations, Start_place::joint, "joint", [] { adopt_prototype<Joint>(new Joint); }},
        {core_prototype_registrations, Start_place::molecule, "molecule",
         [] { adopt_prototype<Molecule>(new Molecule_impl); }},
        {core_prototype_registrations, Start_place::model, "model",
         [] { adopt_prototype<Model>(new Model_impl(Model_impl::Prototype{})); }},
        {core_prototype_registrations, Start_place::add_builder, "add builder",
         [] { adopt_prototype<Add_builder>(new Add_builder_impl); }},
        {core_prototype_registrations, Start_place::crystal_builder, "crystal builder",
         [] { adopt_prototype<Crystal_builder>(new Crystal_builder_impl); }},
        {console_registrations, Start_place::add_model_dialog, "add-model dialog",
         [] { adopt_prototype<Add_model_dialog>(new No_add_model_dialog); }},
    };
    // The whole array is passed, so a new row needs no count adjusted here.
    add_start_steps(steps);
}

} // namespace CX
