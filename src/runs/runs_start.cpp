#include "runs/runs_start.h"

#include "core/registrations.h"
#include "runs/program_kit_parts.h"
#include "runs/protocol_run.h"

namespace CX
{

void start_runs()
{
    add_protocol_switch();
    static const Start_step steps[] = {
        // Before the project and its new-model strategy, which make models.
        {console_registrations, Start_place::model_kit_parts, "model kit parts", register_program_kit_parts},
        {graphic_registrations, Start_place::model_kit_parts, "model kit parts", register_program_kit_parts},
    };
    add_start_steps(steps);
}

} // namespace CX
