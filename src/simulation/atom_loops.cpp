#include "simulation/atom_loops.h"

#include "forcefield/composite_interaction.h"
#include "forcefield/list_interactions.h"
#include "model/model.h"
#include "model/model_kit.h"

namespace CX
{

int step_threads(Model& model)
{
    const auto* lists = dynamic_cast<const List_interactions*>(model.kit().interaction().main());
    return lists ? lists->pair_threads() : 1;
}

} // namespace CX
