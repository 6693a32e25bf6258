#include "interactions/interactions_start.h"

#include "core/registrations.h"
#include "interactions/main_interactions.h"
#include "interactions/restraints.h"

namespace CX
{

void start_interactions()
{
    static const Start_step steps[] = {
        {core_prototype_registrations, Start_place::distance_restraint, "distance restraint",
         register_distance_restraint},
        // The program's models, whatever the run mode, take the solvation set as their main interaction.
        {console_registrations, Start_place::main_interactions, "solvation interactions", use_solvation_interactions},
        {graphic_registrations, Start_place::main_interactions, "solvation interactions", use_solvation_interactions},
    };
    add_start_steps(steps);
}

} // namespace CX
