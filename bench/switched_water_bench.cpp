// Times the inner level of the multiple-time-step runs on a box of liquid-density waters (5,184
// atoms by default): the cut of its list from the outer one (radius 5 Å and skin 2 Å from a list of
// 9 Å and skin 4 Å), its switched water force through the solvation set (cubic switch from 2 to
// 5 Å), and the switched water walk alone, sifting its partners at every call or keeping them
// between calls, on one thread and on all. Where the runs are kept, the molecules stand still (the
// runs kept from the first call serve every call) or drift as in a run, back and forth over a few
// frames, far enough that the runs are sifted again every few calls.
// Each figure is the least of ten rounds of calls; on a shared machine the processor time of one
// thread is the steadier one.
// Usage: switched_water_bench [waters] [calls] [lanes]. Run it from an optimised build.
#include "bench_clock.h"
#include "bench_start.h"
#include "bench_support.h"
#include "core/prototype_repository.h"
#include "core/registrations.h"
#include "core/thread_team.h"
#include "forcefield/force_field.h"
#include "forcefield/micro_object_type.h"
#include "forcefield/test_support/water_box.h"
#include "interactions/lock.h"
#include "interactions/main_interactions.h"
#include "interactions/test_support/test_kit_parts.h"
#include "nonbonded/pair_list.h"
#include "nonbonded/water/switched_water.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>

using namespace CX;

namespace
{

constexpr double cutoff = 9.0, outer_skin = 4.0;   // Å
constexpr double R = 5.0, skin = 2.0, width = 3.0; // Å

struct Times {
    double wall, processor; // ms per call
};

// The calls in ten rounds; the round least disturbed by other work on the machine counts.
template <class Call>
Times time_calls(int calls, Call call)
{
    Times best{1e300, 1e300};
    const int per_round = std::max(1, calls / 10);
    for (int round = 0; round < 10; ++round) {
        const double processor = 1e3 * bench::processor_seconds();
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < per_round; ++k)
            call();
        const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
        best.wall = std::min(best.wall, spent.count() / per_round);
        best.processor = std::min(best.processor, (1e3 * bench::processor_seconds() - processor) / per_round);
    }
    return best;
}

void print(const char* what, int threads, const Times& t)
{
    std::printf("  %-26s on %d thread%s: %8.3f ms per call (wall), %8.3f ms processor\n", what, threads,
                threads == 1 ? " " : "s", t.wall, t.processor);
}

// The molecules on a lattice, turned at random, each shaken off its place as in a liquid.
void shake(Model& model)
{
    std::mt19937 random(11);
    std::normal_distribution<double> offset(0.0, 0.25);
    for (int o = 0; o + 2 < model.atom_count(); o += 3) {
        const double d[3] = {offset(random), offset(random), offset(random)};
        for (int s = 0; s < 3; ++s) {
            Atom& atom = model.atom(o + s);
            atom.set_position_raw(atom.x() + d[0], atom.y() + d[1], atom.z() + d[2]);
        }
    }
}

// Frames of the molecules drifting from x, each molecule a step of about 0.04 Å along each axis
// from one frame to the next, whole: water a few femtoseconds apart.
std::vector<std::vector<Site>> drifting(const std::vector<Site>& x)
{
    std::mt19937 random(5);
    std::normal_distribution<double> step(0.0, 0.04);
    std::vector<std::vector<Site>> frames(20, x);
    for (std::size_t f = 1; f < frames.size(); ++f)
        for (std::size_t o = 0; o + 2 < x.size(); o += 3) {
            const double d[3] = {step(random), step(random), step(random)};
            for (std::size_t s = o; s < o + 3; ++s)
                for (int c = 0; c < 3; ++c)
                    frames[f][s][c] = frames[f - 1][s][c] + d[c];
        }
    return frames;
}

} // namespace

int main(int argc, char** argv)
try {
    const int waters = argc > 1 ? std::atoi(argv[1]) : 1728;
    const int calls = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    const int lanes = argc > 3 ? std::atoi(argv[3]) : 8;
    start_up_to_simulation();
    core_prototype_registrations().run();
    Quiet_user quiet;
    hold_prototype<User>(&quiet);
    Test_models<> models;
    Model_impl model;
    make_water_box(model, waters);
    shake(model);
    model.kit().force_field().Rm = cutoff;
    Solvation_interactions set(&model);
    set.use_force_field_cutoff = true;
    set.switch_method = 5;
    set.list_settings.widest_kernel_lanes = lanes;
    set.start();
    Lock<Interaction> hold(&set);
    Pair_blocks outer;
    set.make_list(outer, outer_skin);
    Pair_records level;
    set.make_list_from_blocks(level, R + skin, outer);
    const Water_blocks& blocks = set.water_pairs_of(level);
    long pairs = 0;
    for (const Water_block& block : blocks)
        pairs += static_cast<long>(block.partners.size());
    std::printf("%d atoms, cut-off %.1f Å, inner level %.1f Å, skin %.1f Å: %ld molecule pairs listed, %d lanes\n",
                model.atom_count(), cutoff, R, skin, pairs, lanes);

    // The walk alone, on the set's positions and charges.
    std::vector<Site> x(model.atom_count());
    std::vector<double> q(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = {set.records[i].x, set.records[i].y, set.records[i].z}, q[i] = set.records[i].charge;
    Switched_water_setup walk;
    walk.kernel.cutoff = cutoff;
    const Box& box = model.kit().boundary_conditions().box();
    walk.kernel.box = true;
    walk.kernel.edge[0] = box.a().x(), walk.kernel.edge[1] = box.b().y(), walk.kernel.edge[2] = box.c().z();
    walk.kernel.widest_lanes = lanes;
    walk.R = R, walk.w = width;
    walk.reach = 0.9572 + 1e-3;
    // Every molecule of the box has the charges of the first, as the set finds.
    walk.same_charges = true;
    std::copy(q.begin(), q.begin() + 3, walk.charges);
    const Force_field& ff = model.kit().force_field();
    const Micro_object_type& types = Micro_object_type::instance();
    const int OW = types.index("OW"), HW = types.index("HW");
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            const int hydrogens = (a > 0) + (b > 0);
            const Van_der_Waals_pair& p = hydrogens == 0   ? ff.pair_table[OW][OW]
                                          : hydrogens == 1 ? ff.pair_table[OW][HW]
                                                           : ff.pair_table[HW][HW];
            walk.A[a][b] = static_cast<float>(p.A), walk.B[a][b] = static_cast<float>(p.B);
        }
    std::vector<Site> forces(x.size());
    const std::vector<std::vector<Site>> frames = drifting(x);

    const int all = team_threads();
    for (int threads : {1, all}) {
        set.kernel_threads = threads;
        walk.kernel.threads = threads;
        print("list cut", threads, time_calls(calls, [&] { set.make_list_from_blocks(level, R + skin, outer); }));
        print("level force through the set", threads,
              time_calls(calls, [&] { set.add_switching_force(R, width, level); }));
        print("walk alone", threads,
              time_calls(calls, [&] { add_switched_water_forces(walk, x, q, set.water_pairs_of(level), forces); }));
        Near_waters kept;
        print("walk alone, runs kept", threads, time_calls(calls, [&] {
                  add_switched_water_forces(walk, x, q, set.water_pairs_of(level), forces, &kept);
              }));
        Near_waters drifted;
        std::size_t call = 0;
        print("walk alone, drifting", threads, time_calls(calls, [&] {
                  // Back and forth, so that no call jumps farther than a frame.
                  const std::size_t period = 2 * frames.size() - 2, k = call++ % period;
                  const std::vector<Site>& frame = frames[k < frames.size() ? k : period - k];
                  add_switched_water_forces(walk, frame, q, set.water_pairs_of(level), forces, &drifted);
              }));
        std::printf("  (the drifting walk sifted at %ld of %zu calls)\n", drifted.sifts(), call);
    }
    return 0;
} catch (...) {
    return report_failure();
}
