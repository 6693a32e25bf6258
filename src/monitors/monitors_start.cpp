/*
 * Fills the tables through which the rest of the program makes monitors. It registers
 * attach_geometric_monitor and standard_monitors as makers, and adds one default-constructed
 * prototype for each of four monitor classes.
 */
#include "monitors/monitors_start.h"

#include "model/builder.h"
#include "model/monitor.h"
#include "monitors/geometric_monitors.h"
#include "monitors/monitor.h"
#include "monitors/phase_trajectory.h"
#include "monitors/simulator_monitors.h"
#include "monitors/thermodynamic_monitors.h"

namespace CX
{

void start_monitors()
{
    register_monitor_maker(attach_geometric_monitor);
    add_monitor_prototype(new Collect_phase_trajectory());
    register_standard_monitors_maker(&standard_monitors);
    add_monitor_prototype(new Collect_energy());
    add_monitor_prototype(new Collect_intermolecular_energy());
    add_monitor_prototype(new Collect_kinetic_energy());
}

} // namespace CX
