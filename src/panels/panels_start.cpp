#include "panels/panels_start.h"

#include "core/registrations.h"
#include "panels/panel_monitors.h"
#include "panels/panel_protocol.h"
#include "panels/replica_window.h"

namespace CX
{

void start_panels()
{
    static const Start_step steps[] = {
        {graphic_registrations, Start_place::replica_exchange_window, "replica exchange in the window",
         hook_replica_exchange},
        {graphic_registrations, Start_place::protocol_panel, "protocol panel", register_show_protocol},
        {graphic_registrations, Start_place::monitor_panel, "monitor panel", register_show_monitor},
    };
    add_start_steps(steps);
}

} // namespace CX
