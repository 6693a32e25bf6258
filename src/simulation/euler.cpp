/*
 * Advances a run by one step, with three orders of the same drift, kick and force calls.
 */
#include "simulation/euler.h"

namespace CX
{

void Classic_Euler::step_scheme()
{
    rebuild_lists_if_due();
    all_forces();
    drift(1.0);
    kick_all(1.0);
    count_step();
}

void Position_Euler::step_scheme()
{
    // The list check follows the drift because the forces are taken at the moved positions.
    drift(1.0);
    rebuild_lists_if_due();
    all_forces();
    kick_all(1.0);
    count_step();
}

void Velocity_Euler::step_scheme()
{
    rebuild_lists_if_due();
    all_forces();
    kick_all(1.0);
    drift(1.0);
    count_step();
}

} // namespace CX
