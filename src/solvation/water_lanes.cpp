// The water pair terms in packed lanes: the choice of the widest walk the processor allows, and the
// two-lane walk every x86-64 processor runs.
#include "solvation/water_lanes.h"

#include "core/dbc.h"
#include "solvation/thread_site_forces.h"

#include <omp.h>

#include <cmath>

namespace CX
{

namespace
{

// How far the hydrogens of the molecules the blocks name lie from their oxygens, their charges
// where all have the same, and whether all are in one part.
struct Molecules {
    bool any = false;
    double reach = 0;
    bool same_charges = true, one_part = true;
    double charges[3] = {0, 0, 0};
    int part = 0;

    // Takes in the molecules of another run of blocks.
    void add(const Molecules& other)
    {
        if (!other.any)
            return;
        if (!any) {
            *this = other;
            return;
        }
        reach = std::max(reach, other.reach);
        same_charges = same_charges && other.same_charges && std::equal(charges, charges + 3, other.charges);
        one_part = one_part && other.one_part && part == other.part;
    }

    // The walk with these molecules' bound and shared charges; they outlive it.
    Walk apply_to(Walk walk) const
    {
        walk.reach = reach;
        walk.molecule_charges = same_charges ? charges : nullptr;
        walk.one_part = one_part;
        return walk;
    }
};

Molecules measure_molecules(const Walk& walk, std::size_t sites)
{
    // The oxygens named are marked first, without a branch (mark 0 takes the places after the last
    // partner, -1), then measured once each: most are named by many blocks.
    std::vector<char> named(sites + 1, 0);
    for (long b = 0; b < walk.block_count; ++b) {
        named[walk.blocks[b].atom + 1] = 1;
        for (int partner : walk.blocks[b].partners)
            named[partner + 1] = 1;
    }
    Molecules m;
    double reach2 = 0;
    for (std::size_t o = 0; o < sites; ++o) {
        if (!named[o + 1])
            continue;
        const Site* x = walk.x + o;
        for (int s = 1; s < 3; ++s) {
            const double dx = x[s][0] - x[0][0], dy = x[s][1] - x[0][1], dz = x[s][2] - x[0][2];
            // A site that is not a number is inside no cut-off, so it bounds nothing: std::max keeps
            // the reach then.
            reach2 = std::max(reach2, dx * dx + dy * dy + dz * dz);
        }
        const double* q = walk.q + o;
        if (!m.any)
            std::copy(q, q + 3, m.charges), m.part = walk.parts[o], m.any = true;
        m.same_charges = m.same_charges && std::equal(q, q + 3, m.charges);
        m.one_part = m.one_part && walk.parts[o] == m.part;
    }
    m.reach = std::sqrt(reach2);
    return m;
}

// The walk over the blocks on several threads, each over a run of whole blocks with forces,
// energies and virial of its own, summed afterwards in thread order. The threads measure the
// molecules of their runs first, and all walk with the bound of all.
void walk_on_threads(Walk_function chosen, const Walk& walk, std::size_t sites, int threads)
{
    Thread_site_forces& thread_forces = Thread_site_forces::of_this_thread(threads);
    std::vector<Water_energy> thread_energies(threads);
    std::vector<Water_virial> thread_virials(threads);
    std::vector<Molecules> thread_molecules(threads);
    int team = 1;
#pragma omp parallel num_threads(threads)
    {
        const int t = omp_get_thread_num();
        const int size = omp_get_num_threads();
#pragma omp single
        team = size;
        const long per = (walk.block_count + size - 1) / size;
        const long begin = std::min(walk.block_count, t * per), end = std::min(walk.block_count, begin + per);
        Walk own = walk;
        own.blocks = walk.blocks + begin;
        own.block_count = end - begin;
        own.clock = false;
        own.energy = walk.energy ? &thread_energies[t] : nullptr;
        if (walk.forces) {
            own.forces = thread_forces.zeroed(t, sites);
            own.virial = &thread_virials[t];
        }
        thread_molecules[t] = measure_molecules(own, sites);
#pragma omp barrier
        Molecules all;
        for (int u = 0; u < size; ++u)
            all.add(thread_molecules[u]);
        chosen(all.apply_to(own));
#pragma omp barrier
        if (walk.forces)
            thread_forces.add_to(walk.forces, sites, size);
    }
    for (int t = 0; t < team; ++t) {
        if (walk.energy) {
            const Water_energy& e = thread_energies[t];
            walk.energy->van_der_Waals += e.van_der_Waals, walk.energy->electrostatic += e.electrostatic;
            walk.energy->intermolecular_van_der_Waals += e.intermolecular_van_der_Waals;
            walk.energy->intermolecular_electrostatic += e.intermolecular_electrostatic;
        }
        if (walk.forces) {
            const Water_virial& v = thread_virials[t];
            walk.virial->total += v.total, walk.virial->x += v.x, walk.virial->y += v.y, walk.virial->z += v.z;
        }
    }
}

} // namespace

void water_water_terms(std::span<const Site> positions, const std::vector<double>& charges,
                       const std::vector<int>& parts, const std::vector<Water_block>& blocks,
                       const Water_parameters& parameters, Water_energy* energy, std::span<Site> forces,
                       Water_virial* virial, int widest_lanes, int threads)
{
    const bool with_forces = !forces.empty();
    CX_REQUIRE(!with_forces || virial, "The water pair forces need a virial to add to.");
    if (!energy && !with_forces)
        return;
    // The molecules' bound, shared charges and part come with their measure, on each thread.
    const Walk walk{positions.data(),
                    charges.data(),
                    parts.data(),
                    blocks.data(),
                    static_cast<long>(blocks.size()),
                    &parameters,
                    energy,
                    with_forces ? forces.data() : nullptr,
                    virial,
                    0,
                    nullptr,
                    false,
                    true};
    Walk_function chosen = nullptr;
    if (widest_lanes >= 8)
        chosen = eight_lane_walk(parameters.box, energy, with_forces);
    if (!chosen && widest_lanes >= 4)
        chosen = four_lane_walk(parameters.box, energy, with_forces);
    if (!chosen)
        chosen = water_walk_of<v2d>(parameters.box, energy, with_forces);
    if (threads > 1 && blocks.size() > 1)
        walk_on_threads(chosen, walk, positions.size(), threads);
    else
        chosen(measure_molecules(walk, positions.size()).apply_to(walk));
}

} // namespace CX
