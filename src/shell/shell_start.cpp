/*
 * Fills the start-up tables of the graphic program. start_up_to_shell runs the start functions
 * from the core layer upwards and ends with start_shell, which hands over the maker of the graphic
 * configuration, adds the feature modules group by group and then lists two registration steps.
 * Those steps are entered as function pointers under graphic_registrations; nothing here calls
 * them directly.
 */
#include "shell/shell_start.h"

#include "core/configuration.h"
#include "core/registrations.h"
#include "forcefield/forcefield_start.h"
#include "formats/formats_start.h"
#include "interactions/interactions_start.h"
#include "model/model_start.h"
#include "monitors/monitors_start.h"
#include "runs/runs_start.h"
#include "shell/feature_modules.h"
#include "shell/file_commands.h"
#include "shell/graphic_configuration.h"
#include "shell/shell_commands.h"
#include "simulation/simulation_start.h"
#include "testing/test_module.h"

namespace CX
{

void start_shell()
{
    set_graphic_configuration(make_graphic_configuration);
    add_base_modules();
    add_command_modules();
    add_panel_modules();
    add_view_module();
    static const Start_step steps[] = {
        {graphic_registrations, Start_place::shell_commands, "shell commands", register_shell_commands},
        {graphic_registrations, Start_place::file_commands, "file commands", register_file_commands},
    };
    add_start_steps(steps);
}

void start_up_to_shell()
{
    start_core();
    start_testing();
    start_model();
    start_forcefield();
    start_interactions();
    start_simulation();
    start_monitors();
    start_formats();
    start_runs();
    start_shell();
}

} // namespace CX
