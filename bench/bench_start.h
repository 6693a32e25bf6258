// The start-up tables a bench calls before it runs the start-up lists, as the program's main does,
// for the layers the bench links.
#pragma once

#include "core/registrations.h"
#include "forcefield/forcefield_start.h"
#include "formats/formats_start.h"
#include "interactions/interactions_start.h"
#include "model/model_start.h"
#include "monitors/monitors_start.h"
#include "runs/runs_start.h"
#include "simulation/simulation_start.h"

namespace CX
{

// The start-up tables of the layers up to the simulation, in layer order.
inline void start_up_to_simulation()
{
    start_core();
    start_model();
    start_forcefield();
    start_interactions();
    start_simulation();
}

// The same with the monitors, for benches that link them.
inline void start_up_to_monitors()
{
    start_up_to_simulation();
    start_monitors();
}

// The same with the file formats.
inline void start_up_to_formats()
{
    start_up_to_monitors();
    start_formats();
}

// The same with the headless runs, for benches that run protocols in their own process.
inline void start_up_to_runs()
{
    start_up_to_formats();
    start_runs();
}

} // namespace CX
