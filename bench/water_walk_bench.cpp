// Times the walk of the three-site water pairs over an outer list alone: a box of liquid-density
// waters (the 5,184 atoms of the protocol runs' largest test box by default), listed by oxygens to
// the outer level's radius: forces with the list sifted at every walk, then forces, and energies and
// forces, with the near pairs kept between walks, then forces with an inner level's switched forces
// from the same walk (cubic switch from 2 to 5 Å, as the multiple-time-step runs ask); on one thread
// and on all.
// On a shared machine the processor time of one thread is the steadier figure.
// Usage: water_walk_bench [molecules per edge] [walks] [lanes] [cut-off in Å, or "half" for half the
// box edge]. Run it from an optimised build.
#include "bench_clock.h"
#include "bench_start.h"
#include "bench_support.h"
#include "core/prototype_repository.h"
#include "core/thread_team.h"
#include "nonbonded/pair_list_builder.h"
#include "nonbonded/water/solvation_lists.h"
#include "nonbonded/water/switched_water.h"
#include "nonbonded/water/water_pairs.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <stdexcept>
#include <string>

using namespace CX;

namespace
{

constexpr double spacing = 3.104; // Å: one molecule per 29.9 Å³, water at 300 K
// Å: how much farther than the cut-off the list reaches, the outer skin of 4 Å and twice an O–H bond
constexpr double list_beyond = 6.0;

struct Box {
    std::vector<Site> x;
    std::vector<double> q;
    std::vector<int> parts;
    std::vector<Water_block> blocks;
    double edge = 0;
};

// Molecules on a lattice, each turned its own way and shaken off its place.
Box make_box(int n, double list_radius)
{
    Box box;
    box.edge = n * spacing;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int m = 0; m < n * n * n; ++m) {
        const Site o = {spacing * (m % n + 0.2 * unit(random)), spacing * (m / n % n + 0.2 * unit(random)),
                        spacing * (m / (n * n) + 0.2 * unit(random))};
        const double a = 3.2 * unit(random), b = 3.2 * unit(random), r = 0.9572;
        box.x.push_back(o);
        box.x.push_back({o[0] + r * std::cos(a), o[1] + r * std::sin(a), o[2]});
        box.x.push_back({o[0] + r * std::cos(a + 1.824), o[1] + r * std::sin(a + 1.824) * std::cos(b),
                         o[2] + r * std::sin(a + 1.824) * std::sin(b)});
        box.q.insert(box.q.end(), {-0.834, 0.417, 0.417});
        box.parts.insert(box.parts.end(), 3, 0);
    }
    const int molecules = n * n * n;
    for (int i = 0; i < molecules; ++i) {
        Water_block_writer writer(box.blocks, 3 * i);
        for (int j = i + 1; j < molecules; ++j) {
            double d2 = 0;
            for (int c = 0; c < 3; ++c) {
                const double d = nearest_image(box.x[3 * i][c] - box.x[3 * j][c], box.edge);
                d2 += d * d;
            }
            if (d2 < list_radius * list_radius)
                writer.add(3 * j);
        }
    }
    return box;
}

struct Times {
    double wall, processor; // ms per walk
};

// The inner level of the multiple-time-step runs over the box: a cubic switch from 2 to 5 Å.
Switched_water_setup inner_level(const Water_parameters& p, int lanes, int threads)
{
    Switched_water_setup inner;
    inner.kernel.cutoff = p.cutoff;
    inner.kernel.box = true;
    std::copy(p.edge, p.edge + 3, inner.kernel.edge);
    inner.kernel.widest_lanes = lanes, inner.kernel.threads = threads;
    inner.R = 5.0, inner.w = 3.0;
    inner.A[0][0] = static_cast<float>(p.A_OO), inner.B[0][0] = static_cast<float>(p.B_OO);
    return inner;
}

// With near, the walks keep the near molecule pairs between them, as a run's do; a run sifts them
// again every few walks, which `sifted` times. With switched, each walk also gives the inner level's
// switched forces (and no energies).
Times time_walks(const Box& box, const Water_parameters& p, bool energies, bool switched, int walks, int lanes,
                 int threads, Near_waters* near)
{
    std::vector<Site> f(box.x.size(), Site{0, 0, 0}), inner_f = f;
    Water_virial virial;
    Water_energy energy;
    const Switched_water_setup inner = inner_level(p, lanes, threads);
    const auto walk = [&](Water_energy* e) {
        if (!switched)
            water_water_terms(box.x, box.q, box.parts, box.blocks, p, e, f, &virial, lanes, threads, near);
        else if (!water_terms_with_switched(box.x, box.q, box.parts, box.blocks, p, f, &virial, inner, inner_f, lanes,
                                            threads, near))
            throw std::runtime_error("the water walk cannot give the inner level's forces alongside");
    };
    if (near)
        walk(nullptr);
    const double processor = 1e3 * bench::processor_seconds();
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < walks; ++k)
        walk(energies ? &energy : nullptr);
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    return {spent.count() / walks, (1e3 * bench::processor_seconds() - processor) / walks};
}

} // namespace

int main(int argc, char** argv)
try {
    const int n = argc > 1 ? std::atoi(argv[1]) : 12;
    const int walks = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    const int lanes = argc > 3 ? std::atoi(argv[3]) : 8;
    const bool half = argc > 4 && std::string(argv[4]) == "half";
    const double cutoff = half ? n * spacing / 2 : argc > 4 ? std::atof(argv[4]) : 9.0;
    const double list_radius = cutoff + list_beyond;
    start_up_to_simulation();
    Quiet_user quiet;
    hold_prototype<User>(&quiet);
    const Box box = make_box(n, list_radius);
    Water_parameters p;
    p.A_OO = 582000.0, p.B_OO = 595.0;
    p.cutoff = cutoff;
    p.box = true;
    std::fill(p.edge, p.edge + 3, box.edge);
    long listed = 0;
    for (const Water_block& block : box.blocks)
        for (int partner : block.partners)
            listed += partner >= 0;
    std::printf("%zu atoms, box %.2f Å, cut-off %.1f Å, %ld molecule pairs listed within %.1f Å, %d lanes\n",
                box.x.size(), box.edge, cutoff, listed, list_radius, lanes);
    const int all = team_threads();
    struct Row {
        const char* what;
        bool energies, kept, switched;
    } rows[] = {{"forces, sifted", false, false, false},
                {"forces", false, true, false},
                {"energies + forces", true, true, false},
                {"forces + inner level", false, true, true}};
    for (int threads : {1, all})
        for (const Row& row : rows) {
            Near_waters near;
            const Times t =
                time_walks(box, p, row.energies, row.switched, walks, lanes, threads, row.kept ? &near : nullptr);
            std::printf("  %-20s on %d thread%s: %8.3f ms per walk (wall), %8.3f ms processor, %6.2f ns per listed "
                        "pair (wall)\n",
                        row.what, threads, threads == 1 ? " " : "s", t.wall, t.processor, 1e6 * t.wall / listed);
        }
    return 0;
} catch (...) {
    return report_failure();
}
