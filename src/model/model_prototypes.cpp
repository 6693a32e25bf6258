// The model's prototypes in the repository: the residue, joint, molecule and model from which
// builders, readers and the new-model command clone new ones.
#include "core/prototype_repository.h"
#include "core/registrations.h"
#include "model/joint.h"
#include "model/model.h"
#include "model/molecule.h"
#include "model/residue.h"

namespace CX
{

namespace
{

void register_residue() { adopt_prototype<Residue>(new Residue_impl); }
void register_joint() { adopt_prototype<Joint>(new Joint); }
void register_molecule() { adopt_prototype<Molecule>(new Molecule_impl); }
void register_model() { adopt_prototype<Model>(new Model_impl(Model_impl::Prototype{})); }

const Registration residue_registration(core_prototype_registrations(), Start_place::residue, "residue",
                                        register_residue);
const Registration joint_registration(core_prototype_registrations(), Start_place::joint, "joint", register_joint);
const Registration molecule_registration(core_prototype_registrations(), Start_place::molecule, "molecule",
                                         register_molecule);
const Registration model_registration(core_prototype_registrations(), Start_place::model, "model", register_model);

} // namespace

} // namespace CX
