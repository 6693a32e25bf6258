#include "simulation/simulation_start.h"

#include "core/prototype_repository.h"
#include "core/registrations.h"
#include "simulation/mc_simulator.h"
#include "simulation/md_simulator.h"
#include "simulation/new_model.h"
#include "simulation/project.h"
#include "simulation/protocol.h"

namespace CX
{

void start_simulation()
{
    // The simulators' prototypes, which the protocols and panels make their simulators from.
    static MC_simulator mc_prototype{Register_prototype()};
    static MD_simulator_impl md_prototype{Register_prototype()};
    static const Start_step steps[] = {
        // Before the project, whose first protocol takes the view.
        {console_registrations, Start_place::protocol_view, "protocol view", register_protocol_view},
        {graphic_registrations, Start_place::protocol_view, "protocol view", register_protocol_view},
        {console_registrations, Start_place::project, "project", register_project},
        {graphic_registrations, Start_place::project, "project", register_project},
        {console_registrations, Start_place::new_model_strategy, "new-model strategy",
         [] { adopt_prototype<New_model_impl>(new New_model_console); }},
    };
    add_start_steps(steps);
}

} // namespace CX
