// Times the pair-list engine on water boxes (list build, long-range force with one thread and
// with all threads), by the bare builder and kernels and through the pair-list interaction of a
// model, and the same boxes on OpenMM's CPU platform, and prints the ratio; then the energy and
// the forces of a step together, through the set and on OpenMM's platform, and a minimiser's step.
// Usage: pair_list_bench [steps [ours]]. On a shared machine run it with OMP_WAIT_POLICY=passive:
// spinning waits of idle threads otherwise take the processors the working threads need.
#include "bench_start.h"
#include "bench_support.h"
#include "core/configuration.h"
#include "core/console.h"
#include "core/dbc.h"
#include "core/prototype_repository.h"
#include "core/thread_team.h"
#include "core/user.h"
#include "forcefield/force_field.h"
#include "interactions/composite_interaction.h"
#include "interactions/list_interactions.h"
#include "interactions/lock.h"
#include "interactions/test_support/test_kit_parts.h"
#include "model/atom_impl.h"
#include "model/atom_kit.h"
#include "model/bond.h"
#include "model/box.h"
#include "nonbonded/pair_kernels.h"
#include "nonbonded/pair_list_builder.h"
#include "simulation/model_adapter.h"

#include <OpenMM.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace CX;

namespace
{

// TIP3P water (W. L. Jorgensen et al., J. Chem. Phys. 79, 926 (1983)): charges (e), geometry (Å),
// oxygen Lennard-Jones σ (Å) and ε (kcal/mol).
constexpr double q_O = -0.834, q_H = 0.417;
constexpr double r_OH = 0.9572, angle_HOH = 104.52 * M_PI / 180;
constexpr double sigma_O = 3.15061, epsilon_O = 0.1521;
constexpr double volume_per_water = 29.91; // Å³ at 1 g/cm³
constexpr double cutoff = 9.0, skin = 1.0;

struct Water_box {
    std::vector<Kernel_atom> atoms;
    double edge = 0;
};

// Waters on a cubic lattice with random orientations, at the density of liquid water.
Water_box make_water_box(int waters)
{
    Water_box box;
    box.edge = std::cbrt(waters * volume_per_water);
    const int side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(waters))));
    const double spacing = box.edge / side;
    std::mt19937 random(7);
    std::normal_distribution<double> normal;
    for (int w = 0; w < waters; ++w) {
        const double o[3] = {(w % side + 0.5) * spacing, ((w / side) % side + 0.5) * spacing,
                             (w / (side * side) + 0.5) * spacing};
        // Two orthonormal directions at random; the hydrogens in their plane.
        double u[3], v[3];
        for (double& c : u)
            c = normal(random);
        for (double& c : v)
            c = normal(random);
        const double nu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        for (double& c : u)
            c /= nu;
        const double uv = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
        for (int c = 0; c < 3; ++c)
            v[c] -= uv * u[c];
        const double nv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (double& c : v)
            c /= nv;
        box.atoms.push_back({o[0], o[1], o[2], q_O});
        for (int s : {-1, 1}) {
            const double a = 0.5 * angle_HOH;
            Kernel_atom h{0, 0, 0, q_H};
            h.x = o[0] + r_OH * (std::cos(a) * u[0] + s * std::sin(a) * v[0]);
            h.y = o[1] + r_OH * (std::cos(a) * u[1] + s * std::sin(a) * v[1]);
            h.z = o[2] + r_OH * (std::cos(a) * u[2] + s * std::sin(a) * v[2]);
            box.atoms.push_back(h);
        }
    }
    return box;
}

// Processor time of the whole process (all its threads), in seconds: single-threaded figures
// stay fair on a loaded machine. Threaded figures are wall time.
double process_seconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + 1e-9 * t.tv_nsec;
}

double wall_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The best of a few repetitions of an operation, in seconds of processor time for one thread,
// else of wall time.
template <class Operation>
double best_time(int repetitions, int threads, Operation&& operation)
{
    double best = 1e30;
    for (int r = 0; r < repetitions; ++r) {
        const double start = threads == 1 ? process_seconds() : wall_seconds();
        operation();
        best = std::min(best, (threads == 1 ? process_seconds() : wall_seconds()) - start);
    }
    return best;
}

struct Our_figures {
    // List build with one thread and with all, then the long-range force.
    double build = 0, build_all = 0, one_thread = 0, all_threads = 0;
    long entries = 0, inside_cutoff = 0;
    // Through the set, one thread: the long-range force and the energy of one step.
    double energy_and_forces = 0;
};

Our_figures time_pair_lists(const Water_box& box, int steps)
{
    Our_figures figures;
    const double A_OO = 4 * epsilon_O * std::pow(sigma_O, 12), B_OO = 4 * epsilon_O * std::pow(sigma_O, 6);
    List_geometry geometry;
    geometry.box = true;
    geometry.edge[0] = geometry.edge[1] = geometry.edge[2] = box.edge;
    geometry.radius = cutoff + skin;
    auto accept = [&](int i, int j, float& A, float& B, int) {
        if (i / 3 == j / 3)
            return false; // same molecule
        const bool oxygens = i % 3 == 0 && j % 3 == 0;
        A = oxygens ? static_cast<float>(A_OO) : 0.0f;
        B = oxygens ? static_cast<float>(B_OO) : 0.0f;
        return true;
    };
    Pair_list_builder builder;
    Pair_blocks blocks;
    blocks.reserve(box.atoms.size() * 8);
    for (int threads : {1, team_threads()})
        (threads == 1 ? figures.build : figures.build_all) = best_time(5, threads, [&] {
            blocks.clear();
            builder.build(box.atoms, geometry, accept, blocks, Pair_list_builder::own_atom, threads);
        });
    for (const Pair_block& block : blocks)
        for (const Pair_entry& e : block.entries) {
            if (e.A < 0)
                continue;
            ++figures.entries;
            const Kernel_atom &a = box.atoms[block.atom], &b = box.atoms[e.partner];
            double r2 = 0;
            for (double d : {a.x - b.x, a.y - b.y, a.z - b.z}) {
                d = nearest_image(d, box.edge);
                r2 += d * d;
            }
            figures.inside_cutoff += r2 < cutoff * cutoff;
        }
    Kernel_atoms atoms;
    atoms.atoms = box.atoms;
    atoms.forces.resize(box.atoms.size());
    Kernel_setup setup;
    setup.cutoff = cutoff;
    setup.box = true;
    setup.edge[0] = setup.edge[1] = setup.edge[2] = box.edge;
    setup.image_mode = nearest_offset;
    Kernel_virial virial;
    for (int threads : {1, team_threads()}) {
        setup.threads = threads;
        add_long_force(true, setup, atoms, blocks, virial); // warm-up
        const double t = best_time(3, threads,
                                   [&] {
                                       for (int s = 0; s < steps; ++s) {
                                           atoms.zero_forces();
                                           add_long_force(true, setup, atoms, blocks, virial);
                                       }
                                   }) /
                         steps;
        (threads == 1 ? figures.one_thread : figures.all_threads) = t;
    }
    return figures;
}

// The box as a model with AMBER94 TIP3P types and the force field's cut-off.
void make_water_model(Model_impl& model, const Water_box& box)
{
    model.kit().set_force_field("AMBER94");
    model.kit().force_field().Rm = cutoff;
    for (size_t i = 0; i < box.atoms.size(); ++i) {
        const Kernel_atom& a = box.atoms[i];
        Atom* atom = new Atom_impl(Element(i % 3 == 0 ? "O" : "H"));
        atom->set_position_raw(a.x, a.y, a.z);
        atom->set_charge(a.q);
        atom->kit().set_mm_type(i % 3 == 0 ? "OW" : "HW");
        model.add_atom(atom);
        if (i % 3 != 0)
            model.add_bond(new Default_bond(model.atom(i - i % 3), model.atom(i), Order(1)));
    }
    model.kit().box().a() = Vector_3D_impl(box.edge, 0, 0);
    model.kit().box().b() = Vector_3D_impl(0, box.edge, 0);
    model.kit().box().c() = Vector_3D_impl(0, 0, box.edge);
    model.kit().boundary_conditions().set_type("Box");
}

// The same box as a model, through the pair-list interaction: the build of its own list (records
// included) and the long-range force of that list on held records, with one thread and with all.
Our_figures time_list_interactions(const Water_box& box, int steps)
{
    Model_impl model;
    make_water_model(model, box);
    List_interactions set(&model);
    Lock<Interaction> hold(&set);
    Our_figures figures;
    for (int threads : {1, team_threads()}) {
        set.kernel_threads = threads;
        (threads == 1 ? figures.build : figures.build_all) = best_time(5, threads, [&] { set.make_list(skin); });
    }
    for (int threads : {1, team_threads()}) {
        set.kernel_threads = threads;
        set.add_long_force(set.own_list); // warm-up
        const double t = best_time(3, threads,
                                   [&] {
                                       for (int s = 0; s < steps; ++s) {
                                           set.zero_forces();
                                           set.add_long_force(set.own_list);
                                       }
                                   }) /
                         steps;
        (threads == 1 ? figures.one_thread : figures.all_threads) = t;
    }
    // The energy beside the force, as a run with energy monitors asks for it: the term lists made
    // current once (with the force field's cut-off as the list radius, as a simulation's water
    // box has it, so that this rebuild stays a cut-off list), then the list with its skin again.
    set.kernel_threads = 1;
    set.use_force_field_cutoff = true;
    set.start();
    set.use_force_field_cutoff = false;
    set.make_list(skin);
    figures.energy_and_forces = best_time(3, 1,
                                          [&] {
                                              for (int s = 0; s < steps; ++s) {
                                                  set.zero_forces();
                                                  set.add_long_force(set.own_list);
                                                  set.potential();
                                              }
                                          }) /
                                steps;
    set.finish();
    return figures;
}

// Seconds of one minimiser step on the model with the pair-list interaction as its set's main
// one: the energy and the gradient at a new point (a move of nothing makes the point new), one
// thread.
double time_minimiser_step(const Water_box& box, int steps)
{
    Model_impl model;
    make_water_model(model, box);
    model.kit().interaction().set_main(new List_interactions(&model));
    Model_adapter adapter(model);
    std::vector<double> g;
    auto step = [&] {
        adapter.first();
        adapter.add(0.0);
        adapter.value_and_gradient(g);
    };
    step();
    return best_time(3, 1,
                     [&] {
                         for (int s = 0; s < steps; ++s)
                             step();
                     }) /
           steps;
}

// OpenMM's CPU platform on the box: reaction-field cut-off, the same charges and Lennard-Jones,
// intramolecular pairs excluded, rigid waters, velocity Verlet steps. The constraints are what
// keeps each water whole: a hydrogen, without Lennard-Jones of its own, falls unhindered onto a
// neighbour's oxygen and the box flies apart within a few hundred steps.
struct Openmm_box {
    OpenMM::System system;
    OpenMM::VerletIntegrator integrator{0.0001};
    std::unique_ptr<OpenMM::Context> context;

    Openmm_box(const Water_box& box, int threads);
};

Openmm_box::Openmm_box(const Water_box& box, int threads)
{
    auto* nonbonded = new OpenMM::NonbondedForce();
    nonbonded->setNonbondedMethod(OpenMM::NonbondedForce::CutoffPeriodic);
    nonbonded->setCutoffDistance(cutoff / 10);
    nonbonded->setUseDispersionCorrection(false);
    std::vector<OpenMM::Vec3> positions;
    for (size_t i = 0; i < box.atoms.size(); ++i) {
        const bool oxygen = i % 3 == 0;
        system.addParticle(oxygen ? 15.9994 : 1.008);
        nonbonded->addParticle(box.atoms[i].q, oxygen ? sigma_O / 10 : 0.1, oxygen ? epsilon_O * 4.184 : 0.0);
        positions.emplace_back(box.atoms[i].x / 10, box.atoms[i].y / 10, box.atoms[i].z / 10);
    }
    const double r_HH = 2 * r_OH * std::sin(angle_HOH / 2);
    for (size_t o = 0; o < box.atoms.size(); o += 3) {
        nonbonded->addException(o, o + 1, 0, 0.1, 0);
        nonbonded->addException(o, o + 2, 0, 0.1, 0);
        nonbonded->addException(o + 1, o + 2, 0, 0.1, 0);
        system.addConstraint(o, o + 1, r_OH / 10);
        system.addConstraint(o, o + 2, r_OH / 10);
        system.addConstraint(o + 1, o + 2, r_HH / 10);
    }
    system.addForce(nonbonded);
    const double L = box.edge / 10;
    system.setDefaultPeriodicBoxVectors({L, 0, 0}, {0, L, 0}, {0, 0, L});
    OpenMM::Platform& platform = OpenMM::Platform::getPlatformByName("CPU");
    context = std::make_unique<OpenMM::Context>(
        system, integrator, platform, std::map<std::string, std::string>{{"Threads", std::to_string(threads)}});
    context->setPositions(positions);
}

// Seconds per step.
double time_openmm(const Water_box& box, int steps, int threads)
{
    Openmm_box run(box, threads);
    run.integrator.step(5);
    return best_time(3, threads, [&] { run.integrator.step(steps); }) / steps;
}

// Seconds per evaluation of the energy and the forces together, one thread.
double time_openmm_energy(const Water_box& box, int steps)
{
    Openmm_box run(box, 1);
    const int both = OpenMM::State::Energy | OpenMM::State::Forces;
    run.context->getState(both);
    return best_time(3, 1,
                     [&] {
                         for (int s = 0; s < steps; ++s)
                             run.context->getState(both);
                     }) /
           steps;
}

} // namespace

int main(int argc, char** argv)
{
    const int steps = argc > 1 ? std::atoi(argv[1]) : 20;
    // A second argument "ours" leaves OpenMM out, for profiling.
    const bool with_openmm = argc < 3 || std::string(argv[2]) != "ours";
    OpenMM::Platform::loadPluginsFromDirectory(OpenMM::Platform::getDefaultPluginsDirectory());
    const int all = team_threads();
    std::printf("Pair-list long-range force, TIP3P water, cut-off %.0f Å, list radius %.0f Å, %d steps, "
                "%d threads for 'all'\n",
                cutoff, cutoff + skin, steps, all);
    std::printf("%7s %9s %9s %9s %9s | %10s %10s %10s %10s | %10s %10s | %7s %7s\n", "atoms", "build s", "build/at",
                "bld/at Nt", "pairs/at", "eval 1t s", "pairs/s 1t", "at-st/s 1t", "at-st/s Nt", "OpenMM 1t",
                "OpenMM Nt", "ratio 1t", "ratio Nt");
    start_up_to_simulation();
    Core_prototypes prototypes;
    adopt_prototype<User>(new Console_user);
    Test_models<> models;
    try {
        for (int waters : {883, 1667, 10667}) {
            const Water_box box = make_water_box(waters);
            const double n = static_cast<double>(box.atoms.size());
            const Our_figures ours = time_pair_lists(box, steps);
            Our_figures through = time_list_interactions(box, steps);
            const Our_figures* both[] = {&ours, &through};
            through.entries = ours.entries;
            through.inside_cutoff = ours.inside_cutoff;
            const double openmm_1 = with_openmm ? time_openmm(box, steps, 1) : 0;
            const double openmm_all = with_openmm ? time_openmm(box, steps, all) : 0;
            const double openmm_energy = with_openmm ? time_openmm_energy(box, steps) : 0;
            for (const Our_figures* f : both)
                std::printf(
                    "%7.0f %9.2e %9.2e %9.2e %9.1f | %10.2e %10.2e %10.2e %10.2e | %10.2e %10.2e | %7.2f %7.2f %s\n", n,
                    f->build, f->build / n, f->build_all / n, f->inside_cutoff / n, f->one_thread,
                    f->entries / f->one_thread, n / f->one_thread, n / f->all_threads, n / openmm_1, n / openmm_all,
                    openmm_1 / f->one_thread, openmm_all / f->all_threads,
                    f == &ours ? "kernels" : "List_interactions");
            std::printf("%7.0f energy and forces, one thread: List_interactions %.2e s, OpenMM %.2e s, ratio %.2f\n", n,
                        through.energy_and_forces, openmm_energy, openmm_energy / through.energy_and_forces);
            std::printf("%7.0f minimiser step (energy and gradient of the model's set), one thread: %.2e s\n", n,
                        time_minimiser_step(box, steps));
        }
    } catch (...) {
        return report_failure();
    }
    std::printf("build/at, bld/at Nt: list build per atom (s), one thread and all; pairs/at: pairs inside the "
                "cut-off per atom; pairs/s: listed pairs evaluated per second; "
                "at-st/s: atom-steps per second; ratio: OpenMM time over ours (above 1: ours is faster);\n"
                "one-thread times are processor time of the process, N-thread times wall time.\n");
    return 0;
}
