// The simulation's start-up table: the simulators' prototypes, the run modes' protocol view, project
// and new-model strategy.
#pragma once

namespace CX
{

// Adds the simulation's steps to the start-up lists; main calls it after start_interactions().
void start_simulation();

} // namespace CX
