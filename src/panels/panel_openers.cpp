// The simulation panels open through the openers of the shell's menu entries, and the monitor
// factory hands the picking of a geometric monitor's atoms to the geometry panel.
#include "core/user.h"
#include "monitors/monitor_kinds.h"
#include "panels/panel_boundary_conditions.h"
#include "panels/panel_dynamics.h"
#include "panels/panel_force_field.h"
#include "panels/panel_monitors.h"
#include "panels/panel_performance.h"
#include "panels/panel_profiler.h"
#include "panels/panel_protocol.h"
#include "shell/model_commands.h"

namespace CX
{

namespace
{

template <class P>
void open()
{
    Dynamic_singleton<P>::instance()->bring_to_front();
}

void pick_in_geometry_panel(Geometry_pick pick, bool)
{
    static const char* const what[] = {"the two atoms of the distance", "the three atoms of the angle",
                                       "the four atoms of the dihedral angle"};
    open_panel("Panel_geometry", "geometry");
    user().status(Text("Pick ") + what[static_cast<int>(pick)] + " to monitor.");
}

const bool registered = [] {
    register_panel_opener("Panel_boundary_conditions", open<Panel_boundary_conditions>);
    register_panel_opener("Panel_dynamics", open<Panel_dynamics>);
    register_panel_opener("Panel_force_field", open<Panel_force_field>);
    register_panel_opener("Panel_monitors", open<Panel_monitors>);
    register_panel_opener("Panel_performance", open<Panel_performance>);
    register_panel_opener("Panel_profiler", open<Panel_profiler>);
    register_panel_opener("Panel_protocol", open<Panel_protocol>);
    register_geometry_picker(pick_in_geometry_panel);
    return true;
}();

} // namespace

} // namespace CX
