/*
 * Each scheme splits one time step into drifts and kicks, each kind with fractions that add up to
 * 1. Forces are renewed between a drift and the kick after it; the velocity forms open with a kick
 * that needs forces already computed for the present positions.
 */
#include "simulation/omelyan.h"

namespace CX
{

void OPVL::step_scheme()
{
    const double x = xi();
    drift(x);
    rebuild_lists_if_due();
    all_forces();
    kick_all(0.5);
    drift(1 - 2 * x);
    all_forces();
    kick_all(0.5);
    drift(x);
    count_step();
}

void OVVL::step_scheme()
{
    const double x = xi();
    rebuild_lists_if_due();
    kick_all(x);
    drift(0.5);
    all_forces();
    kick_all(1 - 2 * x);
    drift(0.5);
    all_forces();
    kick_all(x);
    count_step();
}

void VEFRL::step_scheme()
{
    const double x = xi(), l = lambda(), c = chi();
    kick_all(x);
    drift((1 - 2 * l) / 2);
    rebuild_lists_if_due();
    all_forces();
    kick_all(c);
    drift(l);
    all_forces();
    kick_all(1 - 2 * (c + x));
    drift(l);
    all_forces();
    kick_all(c);
    drift((1 - 2 * l) / 2);
    all_forces();
    kick_all(x);
    count_step();
}

void PEFRL::step_scheme()
{
    // lambda and chi are negative, so some substeps run backwards: the kicks are about 0.712,
    // -0.212, -0.212 and 0.712, which add up to 1.
    const double x = xi(), l = lambda(), c = chi();
    drift(x);
    rebuild_lists_if_due();
    all_forces();
    kick_all((1 - 2 * l) / 2);
    drift(c);
    all_forces();
    kick_all(l);
    drift(1 - 2 * (c + x));
    all_forces();
    kick_all(l);
    drift(c);
    all_forces();
    kick_all((1 - 2 * l) / 2);
    drift(x);
    count_step();
}

} // namespace CX
