// The benchmarks' peer: three-site waters (TIP3P charges and van der Waals on the oxygens) with a
// reaction-field cut-off in a cubic box on OpenMM's CPU platform, flexible (harmonic O-H bonds
// and H-O-H angle) or rigid (OpenMM settles them). Lengths in Å, charges in e, the step in ps.
#pragma once

#include "openmm_runs.h"
#include "water_boxes.h"

#include <cmath>
#include <string>
#include <vector>

namespace bench
{

inline Openmm_system openmm_water(const std::vector<Water_site>& sites, double edge, double cutoff, bool rigid = false)
{
    Openmm_system water;
    OpenMM::System& system = *water.system;
    auto* nonbonded = new OpenMM::NonbondedForce();
    nonbonded->setNonbondedMethod(OpenMM::NonbondedForce::CutoffPeriodic);
    nonbonded->setCutoffDistance(cutoff / 10);
    nonbonded->setUseDispersionCorrection(false);
    for (std::size_t i = 0; i < sites.size(); ++i) {
        const bool oxygen = i % 3 == 0;
        system.addParticle(oxygen ? 15.9994 : 1.008);
        nonbonded->addParticle(sites[i].charge, oxygen ? 0.315061 : 0.1, oxygen ? 0.1521 * 4.184 : 0.0);
        water.start.positions.emplace_back(sites[i].x / 10, sites[i].y / 10, sites[i].z / 10);
    }
    constexpr double r_OH = 0.09572, theta_HOH = 104.52 * M_PI / 180; // nm, rad
    const double kcal_per_A2 = 4.184 * 100;                           // kJ/(mol·nm²)
    auto* bonds = new OpenMM::HarmonicBondForce();
    auto* angles = new OpenMM::HarmonicAngleForce();
    for (int o = 0; o + 2 < static_cast<int>(sites.size()); o += 3) {
        for (int h : {o + 1, o + 2}) {
            if (rigid)
                system.addConstraint(o, h, r_OH);
            else
                bonds->addBond(o, h, r_OH, 2 * 553 * kcal_per_A2);
            nonbonded->addException(o, h, 0, 0.1, 0);
        }
        if (rigid)
            system.addConstraint(o + 1, o + 2, 2 * r_OH * std::sin(theta_HOH / 2));
        else
            angles->addAngle(o + 1, o, o + 2, theta_HOH, 2 * 100 * 4.184);
        nonbonded->addException(o + 1, o + 2, 0, 0.1, 0);
    }
    system.addForce(nonbonded);
    system.addForce(bonds);
    system.addForce(angles);
    const double L = edge / 10;
    system.setDefaultPeriodicBoxVectors({L, 0, 0}, {0, L, 0}, {0, 0, L});
    water.start.box[0] = {L, 0, 0}, water.start.box[1] = {0, L, 0}, water.start.box[2] = {0, 0, L};
    return water;
}

// The sites after a run of the flexible waters of some picoseconds at 1 fs with a Langevin
// thermostat at 300 K (friction 10/ps) on the threads given, each water moved whole into the box
// (−edge/2 to edge/2 about its oxygen): a liquid to start runs without a thermostat from, where
// the tiled boxes are lattices that heat up by hundreds of kelvin as they melt.
inline std::vector<Water_site> equilibrated(const std::vector<Water_site>& sites, double edge, double cutoff,
                                            double picoseconds, int threads)
{
    const Openmm_system water = openmm_water(sites, edge, cutoff);
    OpenMM::LangevinIntegrator integrator(300, 10, 0.001);
    OpenMM::Context context(*water.system, integrator, openmm_cpu_platform(), {{"Threads", std::to_string(threads)}});
    context.setPositions(water.start.positions);
    context.setVelocitiesToTemperature(300, 51);
    integrator.step(static_cast<int>(picoseconds * 1000 + 0.5));
    const std::vector<OpenMM::Vec3> nm = context.getState(OpenMM::State::Positions).getPositions();
    std::vector<Water_site> moved = sites;
    for (std::size_t o = 0; o + 2 < sites.size(); o += 3) {
        double shift[3];
        for (int k = 0; k < 3; ++k)
            shift[k] = -edge * std::floor(10 * nm[o][k] / edge + 0.5);
        for (std::size_t i = o; i < o + 3; ++i)
            moved[i].x = 10 * nm[i][0] + shift[0], moved[i].y = 10 * nm[i][1] + shift[1],
            moved[i].z = 10 * nm[i][2] + shift[2];
    }
    return moved;
}

// Seconds per step of the flexible waters after ten steps of warming up: processor time on one
// thread, the wall clock on more.
inline double openmm_seconds_per_step(const std::vector<Water_site>& sites, double edge, double cutoff, double step_ps,
                                      int steps, int threads)
{
    const Openmm_system water = openmm_water(sites, edge, cutoff);
    return openmm_seconds_per_step(*water.system, water.start, step_ps, steps, threads);
}

} // namespace bench
