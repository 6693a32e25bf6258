/*
 * Computes long-range forces, virial and pair energies over all pairs of atoms and adds them to
 * the caller's totals. Atom data are copied into padded columns, a row walker is chosen for the
 * processor's lanes, and the rows are split into tasks that run on threads, each adding to buffers
 * of its own. The virials and energies of the tasks are summed at the end of the walk, the forces
 * afterwards in add_force. These buffers live in the All_pairs_walk object and are rewritten by
 * the next call, so one object can serve only one call at a time.
 */
#include "nonbonded/all_pairs.h"

#include "nonbonded/all_pairs_rows.h"

#include "core/dbc.h"
#include "core/thread_team.h"
#include "core/user.h"

#include <algorithm>
#include <functional>
#include <numeric>

namespace CX
{

void All_pairs_topology::coefficients(int i, int j, double& pair_A, double& pair_B) const
{
    // With 3 types, atom i of type 2 and atom j of type 1 read entry 2·3 + 1 = 7.
    const int k = type[i] * types + type[j];
    pair_A = A[k];
    // The correction is added to the unrounded B and the sum rounded once, as walk_row does;
    // rounding B first could give another last digit than the walk.
    pair_B = induction
                 ? static_cast<float>(B_unrounded[k] + (share[j] * polarisability[i] + share[i] * polarisability[j]))
                 : B[k];
}

namespace
{

// Rows walked between two calls of the interface clock on one thread.
constexpr int units_per_clock = 64;
// The widest lanes padded for.
constexpr int padding = 8;

// Rounds up to whole lanes of eight: 10 atoms take 16 places, 16 stay 16 and 0 stays 0.
int padded(int n) { return (n + padding - 1) / padding * padding; }

template <class T>
void fill_column(std::vector<T>& column, int n, auto value)
{
    // The tail is cleared as well, because the last chunk loads it. A type of 0 there keeps the
    // index in gather_row within the coefficient table.
    column.assign(padded(n), T{});
    for (int i = 0; i < n; ++i)
        column[i] = value(i);
}

Row_walk row_walk(int widest, Row_kind kind)
{
    // The wide versions return null on a processor without their instructions, so the choice falls
    // from eight lanes to four and then two. A limit of 4 skips the eight-lane version even where
    // it would run.
    const Row_walk eight = widest >= 8 ? eight_lane_row_walk(kind) : nullptr;
    const Row_walk four = widest >= 4 ? four_lane_row_walk(kind) : nullptr;
    return eight ? eight : four ? four : row_walk_of<v2d>(kind);
}

} // namespace

void All_pairs_walk::add_force(const Kernel_setup& setup, const All_pairs_topology& topology, Kernel_atoms& atoms,
                               Kernel_virial& virial, const std::vector<Energy_atom>* extra, Pair_energies* sums)
{
    // A non-null extra switches the energy kernels on in walk, so it is passed on only when there
    // are sums to receive the result.
    walk(setup, topology, atoms, sums ? extra : nullptr, true, virial, sums);
    // The size has to match the layout written by walk: for 10 atoms x starts at 0, y at 16 and z
    // at 32.
    const int n = topology.atom_count(), size = padded(n);
    const int tasks = static_cast<int>(task_forces_.size());
    // In task order, so that a thread count repeats its forces.
    for_each_index(n, setup.threads, [&](int a) {
        // Each index touches the force of its own atom alone, so the threads need no lock.
        Kernel_force& f = atoms.forces[a];
        for (int t = 0; t < tasks; ++t) {
            const double* column = task_forces_[t].data();
            f.x += column[a], f.y += column[size + a], f.z += column[2 * size + a];
        }
    });
}

void All_pairs_walk::add_energies(const Kernel_setup& setup, const All_pairs_topology& topology,
                                  const Kernel_atoms& atoms, const std::vector<Energy_atom>& extra, Pair_energies& sums)
{
    // Without forces the kernels leave the virial at zero; walk still needs somewhere to add it.
    Kernel_virial unused;
    walk(setup, topology, atoms, &extra, false, unused, &sums);
}

void All_pairs_walk::walk(const Kernel_setup& setup, const All_pairs_topology& topology, const Kernel_atoms& atoms,
                          const std::vector<Energy_atom>* extra, bool forces, Kernel_virial& virial,
                          Pair_energies* sums)
{
    const int n = topology.atom_count();
    CX_REQUIRE(atoms.count() >= n && (!extra || extra->size() >= static_cast<std::size_t>(n)),
               "The all-pairs walk has " + Text(n) + " atoms and is given " + Text(atoms.count()) +
                   "; rebuild the list.");
    const int threads = std::max(1, setup.threads);
    Columns& c = columns_;
    fill_column(c.x, n, [&](int i) { return atoms.atoms[i].x; });
    fill_column(c.y, n, [&](int i) { return atoms.atoms[i].y; });
    fill_column(c.z, n, [&](int i) { return atoms.atoms[i].z; });
    fill_column(c.q, n, [&](int i) { return atoms.atoms[i].q; });
    fill_column(c.type, n, [&](int i) { return topology.type[i]; });
    // One polarisable atom among the first n is enough to need the induction kernels for the
    // energies, even if the topology corrects no B.
    const bool energy_induction = extra && std::any_of(extra->begin(), extra->begin() + n,
                                                       [](const Energy_atom& a) { return a.polarisability != 0; });
    const bool induction = topology.induction || energy_induction;
    if (induction) {
        // When only the energies need induction, zeros here leave B as it was: it is already
        // rounded to float, and rounding it again changes nothing.
        const bool own = topology.induction;
        fill_column(c.polarisability, n, [&](int i) { return own ? topology.polarisability[i] : 0.0; });
        fill_column(c.share, n, [&](int i) { return own ? topology.share[i] : 0.0; });
    }
    if (extra) {
        fill_column(c.energy_polarisability, n, [&](int i) { return (*extra)[i].polarisability; });
        fill_column(c.molecule, n, [&](int i) { return static_cast<double>((*extra)[i].molecule); });
    }
    // B before rounding serves where the correction is added, the rounded one where none is.
    const double* B_unrounded = topology.induction ? topology.B_unrounded.data() : topology.B.data();
    // These are bare pointers into the columns, which must not be resized until the tasks have
    // ended. The null ones belong to kinds of walk that do not read them.
    const Rows rows{n,
                    c.x.data(),
                    c.y.data(),
                    c.z.data(),
                    c.q.data(),
                    c.type.data(),
                    topology.types,
                    topology.A.data(),
                    topology.B.data(),
                    B_unrounded,
                    induction ? c.polarisability.data() : nullptr,
                    induction ? c.share.data() : nullptr,
                    topology.left_out_start.data(),
                    topology.left_out.data(),
                    topology.marks.data(),
                    extra ? c.energy_polarisability.data() : nullptr,
                    extra ? c.molecule.data() : nullptr,
                    axes_of(setup)};
    const Row_walk walk_rows = row_walk(setup.widest_lanes, {forces, extra != nullptr, induction, setup.box});
    const Pair_lanes::Constants constants = constants_of(setup, 0, 1);
    // A few tasks per thread, each with forces of its own: the threads that run take the share of
    // one that another program holds up.
    // Where every atom shares a mark (a box of water alone) no pair is walked.
    const unsigned char common = std::accumulate(topology.marks.begin(), topology.marks.begin() + n,
                                                 static_cast<unsigned char>(0xff), std::bit_and<>());
    // A unit pairs a long row with a short one: 5 atoms give 3 units, rows 0 and 4, 1 and 3, and 2
    // alone.
    const int units = n > 0 && common != 0 ? 0 : (n + 1) / 2;
    // 128 atoms on 4 threads make 64 units in 8 tasks. With no units, several threads get no task
    // and one thread gets a task with an empty range.
    const int tasks = threads == 1 ? 1 : std::min(units, 2 * threads);
    const int size = padded(n);
    task_forces_.resize(tasks);
    task_virials_.assign(tasks, Kernel_virial{});
    task_energies_.assign(tasks, Pair_energies{});
    run_tasks(tasks, threads, [&](int t, int) {
        std::vector<double>& column = task_forces_[t];
        // The kernels add to the column, so it starts from zero. A walk for energies alone leaves
        // old forces in it, which add_energies does not read.
        if (forces)
            column.assign(3 * static_cast<std::size_t>(size), 0.0);
        Task_sums s{column.data(), column.data() + size, column.data() + 2 * size, {}, {}};
        const auto [first, last] = share_of(units, t, tasks);
        for (int k = first; k < last; k += units_per_clock) {
            // The clock is called only where one task does all the work, before each piece of at
            // most 64 units, that is 128 rows.
            if (tasks == 1 && setup.clock)
                setup.clock->clock();
            walk_rows(rows, k, std::min(last, k + units_per_clock), constants, s);
        }
        task_virials_[t] = s.virial;
        task_energies_[t] = s.energies;
    });
    // Summed after the run in task order, so the rounding does not depend on which task finished
    // first.
    for (int t = 0; t < tasks; ++t) {
        add_to(virial, task_virials_[t]);
        if (sums)
            add_to(*sums, task_energies_[t]);
    }
}

} // namespace CX
