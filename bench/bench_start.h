// The start-up tables a bench adds before it runs the start-up lists, as the program's main does,
// for the layers the bench links.
#pragma once

#include "core/registrations.h"
#include "interactions/interactions_start.h"
#include "model/model_start.h"
#include "runs/runs_start.h"
#include "simulation/simulation_start.h"

namespace CX
{

// The start-up tables of the layers up to the simulation, in layer order.
inline void start_up_to_simulation()
{
    start_core();
    start_model();
    start_interactions();
    start_simulation();
}

// The same with the headless runs, for benches that run protocols in their own process.
inline void start_up_to_runs()
{
    start_up_to_simulation();
    start_runs();
}

} // namespace CX
