// The benchmarks' peer: flexible three-site waters (harmonic O-H bonds and H-O-H angle, TIP3P
// van der Waals on the oxygens) with a reaction-field cut-off in a cubic box, stepped by velocity
// Verlet on OpenMM's CPU platform. Lengths in Å, charges in e, the step in ps.
#pragma once

#include "bench_clock.h"
#include "water_boxes.h"

#include <OpenMM.h>

#include <cmath>
#include <string>
#include <vector>

namespace bench
{

// Seconds per step after ten steps of warming up: processor time on one thread, the wall clock on
// more.
inline double openmm_seconds_per_step(const std::vector<Water_site>& sites, double edge, double cutoff, double step_ps,
                                      int steps, int threads)
{
    static const bool loaded =
        (OpenMM::Platform::loadPluginsFromDirectory(OpenMM::Platform::getDefaultPluginsDirectory()), true);
    (void)loaded;
    OpenMM::System system;
    auto* nonbonded = new OpenMM::NonbondedForce();
    nonbonded->setNonbondedMethod(OpenMM::NonbondedForce::CutoffPeriodic);
    nonbonded->setCutoffDistance(cutoff / 10);
    nonbonded->setUseDispersionCorrection(false);
    auto* bonds = new OpenMM::HarmonicBondForce();
    auto* angles = new OpenMM::HarmonicAngleForce();
    std::vector<OpenMM::Vec3> positions;
    for (std::size_t i = 0; i < sites.size(); ++i) {
        const bool oxygen = i % 3 == 0;
        system.addParticle(oxygen ? 15.9994 : 1.008);
        nonbonded->addParticle(sites[i].charge, oxygen ? 0.315061 : 0.1, oxygen ? 0.1521 * 4.184 : 0.0);
        positions.emplace_back(sites[i].x / 10, sites[i].y / 10, sites[i].z / 10);
    }
    const double kcal_per_A2 = 4.184 * 100; // kJ/(mol·nm²)
    for (int o = 0; o + 2 < static_cast<int>(sites.size()); o += 3) {
        for (int h : {o + 1, o + 2}) {
            bonds->addBond(o, h, 0.09572, 2 * 553 * kcal_per_A2);
            nonbonded->addException(o, h, 0, 0.1, 0);
        }
        angles->addAngle(o + 1, o, o + 2, 104.52 * M_PI / 180, 2 * 100 * 4.184);
        nonbonded->addException(o + 1, o + 2, 0, 0.1, 0);
    }
    system.addForce(nonbonded);
    system.addForce(bonds);
    system.addForce(angles);
    const double L = edge / 10;
    system.setDefaultPeriodicBoxVectors({L, 0, 0}, {0, L, 0}, {0, 0, L});
    OpenMM::VerletIntegrator integrator(step_ps);
    OpenMM::Platform& platform = OpenMM::Platform::getPlatformByName("CPU");
    OpenMM::Context context(system, integrator, platform, {{"Threads", std::to_string(threads)}});
    context.setPositions(positions);
    integrator.step(10);
    const bool one = threads == 1;
    const double t0 = one ? processor_seconds() : wall_seconds();
    integrator.step(steps);
    return ((one ? processor_seconds() : wall_seconds()) - t0) / steps;
}

} // namespace bench
