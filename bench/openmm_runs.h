// The benchmarks' OpenMM runs: a system stepped by velocity Verlet on OpenMM's CPU platform from
// given positions with velocities for 300 K, timed per step or followed by its total energy.
#pragma once

#include "bench_clock.h"
#include "energy_drift.h"

#include <OpenMM.h>

#include <memory>
#include <string>
#include <vector>

namespace bench
{

// Where a run starts: the positions and the box's edge vectors, in nm.
struct Openmm_start {
    std::vector<OpenMM::Vec3> positions;
    OpenMM::Vec3 box[3];
};

// A system and where it starts.
struct Openmm_system {
    std::unique_ptr<OpenMM::System> system = std::make_unique<OpenMM::System>();
    Openmm_start start;
};

// OpenMM's CPU platform, its plugins loaded once.
inline OpenMM::Platform& openmm_cpu_platform()
{
    static const bool loaded =
        (OpenMM::Platform::loadPluginsFromDirectory(OpenMM::Platform::getDefaultPluginsDirectory()), true);
    (void)loaded;
    return OpenMM::Platform::getPlatformByName("CPU");
}

// Calls use(context, integrator) on a context of the system on the CPU platform with the threads
// given, at the start, its constraints met and its velocities drawn for 300 K with the seed.
template <class Use>
auto with_openmm_context(const OpenMM::System& system, const Openmm_start& start, double step_ps, int threads, Use use,
                         int seed = 51)
{
    OpenMM::VerletIntegrator integrator(step_ps);
    OpenMM::Context context(system, integrator, openmm_cpu_platform(), {{"Threads", std::to_string(threads)}});
    context.setPeriodicBoxVectors(start.box[0], start.box[1], start.box[2]);
    context.setPositions(start.positions);
    context.applyConstraints(integrator.getConstraintTolerance());
    context.setVelocitiesToTemperature(300, seed);
    return use(context, integrator);
}

// Seconds per step after ten steps of warming up: processor time on one thread, the wall clock on
// more.
inline double openmm_seconds_per_step(const OpenMM::System& system, const Openmm_start& start, double step_ps,
                                      int steps, int threads)
{
    return with_openmm_context(system, start, step_ps, threads,
                               [&](OpenMM::Context&, OpenMM::VerletIntegrator& integrator) {
                                   integrator.step(10);
                                   const bool one = threads == 1;
                                   const double t0 = one ? processor_seconds() : wall_seconds();
                                   integrator.step(steps);
                                   return ((one ? processor_seconds() : wall_seconds()) - t0) / steps;
                               });
}

// The total energy (kcal/mol) at the start and every interval steps of a run of steps steps, from
// velocities drawn with the seed.
inline Time_series openmm_energies(const OpenMM::System& system, const Openmm_start& start, double step_ps, int steps,
                                   int interval, int threads, int seed = 51)
{
    return with_openmm_context(
        system, start, step_ps, threads,
        [&](OpenMM::Context& context, OpenMM::VerletIntegrator& integrator) {
            Time_series series;
            for (int done = 0;; done += interval) {
                const OpenMM::State state = context.getState(OpenMM::State::Energy);
                series.add(state.getTime(), (state.getPotentialEnergy() + state.getKineticEnergy()) / 4.184);
                if (done + interval > steps)
                    return series;
                integrator.step(interval);
            }
        },
        seed);
}

} // namespace bench
