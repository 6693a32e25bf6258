/*
 * Ties the panels to the shell when the program starts. start_panels first registers the openers
 * and the atom picker directly, then hands over a table of steps whose functions are only stored
 * here as pointers. A later request for a panel by name goes through its opener, and a request to
 * pick atoms lands in pick_in_geometry_panel.
 */
#include "panels/panels_start.h"

#include "core/registrations.h"
#include "core/user.h"
#include "monitors/monitor_kinds.h"
#include "panels/panel_boundary_conditions.h"
#include "panels/panel_dynamics.h"
#include "panels/panel_force_field.h"
#include "panels/panel_monitors.h"
#include "panels/panel_monte_carlo.h"
#include "panels/panel_optimize.h"
#include "panels/panel_performance.h"
#include "panels/panel_profiler.h"
#include "panels/panel_protocol.h"
#include "panels/panel_replica.h"
#include "panels/panel_solvation.h"
#include "panels/panel_water.h"
#include "panels/replica_window.h"
#include "shell/model_commands.h"
#include "shell/panel.h"

namespace CX
{

namespace
{

void pick_in_geometry_panel(Geometry_pick pick, bool)
{
    // Indexed by the value of Geometry_pick, so the order must match that enumeration: value 1
    // gives "Pick the three atoms of the angle to monitor." A value above 2 would read past the
    // end.
    static const char* const what[] = {"the two atoms of the distance", "the three atoms of the angle",
                                       "the four atoms of the dihedral angle"};
    open_panel("Panel_geometry", "geometry");
    user().status(Text("Pick ") + what[static_cast<int>(pick)] + " to monitor.");
}

// The simulation panels open through the openers of the shell's menu entries, and the monitor
// factory hands the picking of a geometric monitor's atoms to the geometry panel.
void register_panel_openers()
{
    // The string is the key that open_panel is called with, and the template argument is the class
    // shown. The compiler does not check that the two belong together.
    register_panel_opener("Panel_boundary_conditions", bring_panel_to_front<Panel_boundary_conditions>);
    register_panel_opener("Panel_dynamics", bring_panel_to_front<Panel_dynamics>);
    register_panel_opener("Panel_force_field", bring_panel_to_front<Panel_force_field>);
    register_panel_opener("Panel_monitors", bring_panel_to_front<Panel_monitors>);
    register_panel_opener("Panel_Monte_Carlo", bring_panel_to_front<Panel_Monte_Carlo>);
    register_panel_opener("Panel_optimize", bring_panel_to_front<Panel_optimize>);
    register_panel_opener("Panel_performance", bring_panel_to_front<Panel_performance>);
    register_panel_opener("Panel_profiler", bring_panel_to_front<Panel_profiler>);
    register_panel_opener("Panel_replica", bring_panel_to_front<Panel_replica>);
    register_panel_opener("Panel_protocol", bring_panel_to_front<Panel_protocol>);
    register_panel_opener("Panel_solvation", bring_panel_to_front<Panel_solvation>);
    register_panel_opener("Panel_Water", bring_panel_to_front<Panel_Water>);
    register_geometry_picker(pick_in_geometry_panel);
}

} // namespace

void start_panels()
{
    register_panel_openers();
    // Static storage keeps the rows valid after this function returns.
    static const Start_step steps[] = {
        {graphic_registrations, Start_place::replica_exchange_window, "replica exchange in the window",
         hook_replica_exchange},
        {graphic_registrations, Start_place::protocol_panel, "protocol panel", register_show_protocol},
        {graphic_registrations, Start_place::monitor_panel, "monitor panel", register_show_monitor},
    };
    add_start_steps(steps);
}

} // namespace CX
