/*
 * Orders drifts, kicks and force evaluations into the leapfrog and Verlet schemes. Where the start
 * shifts positions or velocities by half a step, the finish closes that gap, so both end at the
 * same time.
 */
#include "simulation/leapfrog.h"

namespace CX
{

void Leapfrog::position_verlet_step()
{
    drift(0.5);
    all_forces();
    rebuild_lists_if_due();
    kick_all(1.0);
    drift(0.5);
    count_step();
}

void Position_leapfrog::start_scheme()
{
    list(all_levels, list_skin);
    drift(0.5);
}

void Position_leapfrog::step_scheme()
{
    rebuild_lists_if_due();
    all_forces();
    kick_all(1.0);
    drift(1.0);
    count_step();
}

void Position_leapfrog::finish_scheme()
{
    all_forces();
    kick_all(1.0);
    drift(0.5);
}

void Velocity_leapfrog::start_scheme()
{
    single_level_start();
    kick_all(0.5);
}

void Velocity_leapfrog::step_scheme()
{
    drift(1.0);
    rebuild_lists_if_due();
    all_forces();
    kick_all(1.0);
    count_step();
}

void Velocity_leapfrog::finish_scheme()
{
    drift(1.0);
    all_forces();
    kick_all(0.5);
}

void Velocity_verlet::step(double x)
{
    Busy busy(owner());
    advance(x);
}

void Velocity_verlet::advance(double x)
{
    // Uses forces evaluated before this call, by the previous step or the start; the closing half
    // kick uses the new ones.
    kick_all(x / 2);
    drift(x);
    all_forces();
    rebuild_lists_if_due();
    kick_all(x / 2);
    count_step();
}

// Makes a whole step without count_step, which steps() allows for.
void Verlet::start_scheme()
{
    list(all_levels, list_skin);
    drift(0.5);
    all_forces();
    kick_all(1.0);
    drift(0.5);
}

} // namespace CX
