/*
 * Finds at run time whether the model's main interaction walks pair lists, and if so shares its
 * thread count; a null interaction also fails the cast and gives 1.
 */
#include "simulation/atom_loops.h"

#include "interactions/composite_interaction.h"
#include "interactions/list_interactions.h"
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
