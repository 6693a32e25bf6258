/*
 * Turns pair lists into forces, virials and energies added to the caller's arrays. A public call
 * resolves the image mode, picks a compiled kernel from a table by task, switch group, mode and
 * lanes, and run cuts the list into chunks that run_chunks hands to one or more threads. Each
 * chunk goes through a wide walk where one is available, otherwise through walk, which loads a
 * batch, evaluates it and scatters the forces. Kernels only add, so old forces must be cleared
 * first, and threaded calls use the buffers inside Kernel_atoms, so two calls must not share one
 * object at once. Reference_kernel computes the same sums pair by pair from the formulas.
 */
#include "nonbonded/pair_kernels.h"

#include "nonbonded/pair_kernel_lanes.h"

#include "core/dbc.h"
#include "core/text.h"
#include "core/thread_team.h"
#include "core/user.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

namespace CX
{

// Atoms already there keep their values and new ones start at zero. The per-thread buffers are not
// touched here; run_chunks notices the changed size and refits them at the next threaded call.
void Kernel_atoms::resize(int count)
{
    atoms.resize(count);
    forces.resize(count);
}

// Needed before a fresh force evaluation, because every kernel adds to what the array holds.
void Kernel_atoms::zero_forces() { std::fill(forces.begin(), forces.end(), Kernel_force{}); }

void set_periodic_box(Kernel_setup& setup, const double a[3], const double b[3], const double c[3])
{
    const double* cell[3] = {a, b, c};
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < 3; ++k) {
            // Off-axis parts up to a relative 1e-9 are rounding of an aligned box.
            const double limit = 1e-9 * std::abs(cell[v][v]);
            // A diagonal part must be positive, and an off-axis part may be at most 1e-9 of the
            // diagonal of its own vector: for an edge of 50 Å that is 5e-8 Å.
            if (k == v ? cell[v][v] <= 0 : std::abs(cell[v][k]) > limit)
                throw Text("The pair-list forces need a rectangular periodic box with its edges along x, y and z; "
                           "this box has cell vectors (") +
                    Text(a[0]) + ", " + Text(a[1]) + ", " + Text(a[2]) + "), (" + Text(b[0]) + ", " + Text(b[1]) +
                    ", " + Text(b[2]) + "), (" + Text(c[0]) + ", " + Text(c[1]) + ", " + Text(c[2]) +
                    "). Use a rectangular box or no box.";
        }
    // Written only after all nine components have passed, so a throw leaves the setup as it was.
    // The image mode is not changed here and still decides which formula the kernels apply.
    setup.box = true;
    for (int v = 0; v < 3; ++v)
        setup.edge[v] = cell[v][v];
}

bool switch_group_of(Switch_kind switch_kind, Switch_group& group)
{
    // The range takes in the unnamed values 2 to 4, so 3 gives the cutoff group while 0 and 7 give
    // false. On false, group keeps its old value and must not be used.
    if (switch_kind >= cutoff_switch && switch_kind < cubic_switch)
        group = Switch_group::cutoff;
    else if (switch_kind == cubic_switch)
        group = Switch_group::cubic;
    else if (switch_kind == degree_11_switch)
        group = Switch_group::degree_11;
    else
        return false;
    return true;
}

namespace
{

// The arithmetic of the pair factors: one pair at a time, or packed lanes.
enum class Lanes { one, packed };

// Fills displacements and charge products for the first count pairs from the indices in i and j.
// The caller must have set i, j, A and B of those pairs already.
[[gnu::always_inline]] inline void gather(Batch& b, const Kernel_atom* atoms)
{
    for (int e = 0; e < b.count; ++e) {
        const Kernel_atom& ai = atoms[b.i[e]];
        const Kernel_atom& aj = atoms[b.j[e]];
        b.dx[e] = ai.x - aj.x, b.dy[e] = ai.y - aj.y, b.dz[e] = ai.z - aj.z;
        b.qq[e] = ai.q * aj.q;
    }
    // The evaluation works on a whole batch, so unused places are padded: A = -1 marks an empty
    // pair, and the zeros replace values left from the previous batch. The indices there stay
    // stale, which does no harm because scatter stops at count.
    for (int e = b.count; e < Batch::size; ++e)
        b.dx[e] = b.dy[e] = b.dz[e] = 0, b.qq[e] = 0, b.A[e] = -1, b.B[e] = 0;
}

// The unpacked form, with double as its lane type. Its address is stored in a Walk, so the
// signature has to stay that of Evaluate.
template <Task T, Switch_group S, int mode>
[[gnu::noinline]] void evaluate_one(Batch& b, const Constants& c, const Axes& axes)
{
    evaluate<double, T, S, mode>(b, c, axes);
}
// The two-lane form, which packed kernels fall back to when no wider evaluation exists or the
// setup allows fewer than four lanes.
template <Task T, Switch_group S, int mode>
[[gnu::noinline]] void evaluate_two(Batch& b, const Constants& c, const Axes& axes)
{
    evaluate<v2d, T, S, mode>(b, c, axes);
}

// The packed evaluation: four lanes where the processor has AVX2, else two.
template <Task T, Switch_group S, int mode>
Evaluate packed_evaluate(bool four_lanes)
{
    // Looked up once for each combination of template arguments and kept, since the answer depends
    // on the processor and not on the call. The caller's lane limit can change between calls, so
    // it is tested outside the static.
    static const Evaluate wide = wide_evaluate(T, S, mode);
    return wide && four_lanes ? wide : &evaluate_two<T, S, mode>;
}

// Where one thread adds its forces, virial and energies.
struct Sink {
    // Either the shared force array, on a single thread, or the thread's own buffer. It is null in
    // the total that run_chunks returns from a threaded call, where only the sums count.
    Kernel_force* forces;
    Kernel_virial virial;
    Pair_energies energies;
};

// Adds the force components of a batch (in dx, dy, dz after evaluate): the summed force on a
// block's one central atom, or each pair's to its own central atom.
template <Task T, bool one_centre>
[[gnu::always_inline]] inline void scatter(const Batch& b, Sink& sink)
{
    for (int e = 0; e < b.count; ++e) {
        Kernel_force& fj = sink.forces[b.j[e]];
        // The partner gets the opposite of the central atom's force, so each pair needs to be in
        // the list only once.
        fj.x -= b.dx[e], fj.y -= b.dy[e], fj.z -= b.dz[e];
        if constexpr (!one_centre) {
            Kernel_force& fc = sink.forces[b.i[e]];
            fc.x += b.dx[e], fc.y += b.dy[e], fc.z += b.dz[e];
        }
    }
    if constexpr (one_centre) {
        // All pairs of a block share the atom in i[0], so its force is written once from the sum
        // that evaluate formed, not once per pair.
        Kernel_force& fc = sink.forces[b.i[0]];
        fc.x += b.sum[0], fc.y += b.sum[1], fc.z += b.sum[2];
    }
    if constexpr (T == Task::long_force)
        add_to(sink.virial, b.virial);
}

// What one kernel call needs besides its list position.
struct Walk {
    // Points into the arrays and constants of the running call, so a Walk must not outlive the run
    // that built it.
    const Kernel_atom* atoms;
    unsigned count;
    Axes axes;
    const Constants* constants;
    Evaluate evaluate;
};

// Each walk skips an item that names an atom beyond the count and then returns false.
template <Task T, int mode>
bool walk(const Pair_blocks& blocks, long n, const Walk& w, Batch& b, Sink& sink)
{
    const Pair_block& block = blocks[n];
    // The test comes before any atom is read, since a bad index would reach outside the array. One
    // bad slot drops the whole block.
    if (!names_atoms(block, w.count))
        return false;
    const Kernel_atom& ai = w.atoms[block.atom];
    // A block fills the batch completely, empty slots included, so no padding is needed. An empty
    // slot still has to name an existing atom, because its partner is loaded like any other.
    b.count = Batch::size;
    // Only the first place of i is set: scatter with one centre reads no other.
    b.i[0] = block.atom;
    for (int e = 0; e < Batch::size; ++e) {
        const Pair_entry& entry = block.entries[e];
        const Kernel_atom& aj = w.atoms[entry.partner];
        b.j[e] = entry.partner;
        b.A[e] = entry.A, b.B[e] = entry.B;
        b.dx[e] = ai.x - aj.x, b.dy[e] = ai.y - aj.y, b.dz[e] = ai.z - aj.z;
        b.qq[e] = ai.q * aj.q;
    }
    w.evaluate(b, *w.constants, w.axes);
    scatter<T, true>(b, sink);
    return true;
}

// Records go sixteen to a batch: item n is the n-th group of sixteen.
constexpr int records_per_batch = Batch::size / 2;

// Each record yields two pairs with the same central atom. With 35 records, item 2 covers records
// 32 to 34 and fills 6 places of the batch; gather pads the rest.
template <Task T, int mode>
bool walk(const Pair_records& records, long n, const Walk& w, Batch& b, Sink& sink)
{
    const long first = n * records_per_batch;
    const long last = std::min<long>(first + records_per_batch, static_cast<long>(records.size()));
    // Counts only the pairs of good records, so those after a skipped record move up and leave no
    // gap. If all are skipped, the batch is pure padding and scatter adds no force.
    b.count = 0;
    bool all_named = true;
    for (long r = first; r < last; ++r) {
        const Pair_record& record = records[r];
        if (!names_atoms(record, w.count)) {
            all_named = false;
            continue;
        }
        b.i[b.count] = record.atom, b.j[b.count] = record.partner_1;
        b.A[b.count] = record.A1, b.B[b.count] = record.B1;
        ++b.count;
        b.i[b.count] = record.atom, b.j[b.count] = record.partner_2;
        b.A[b.count] = record.A2, b.B[b.count] = record.B2;
        ++b.count;
    }
    gather(b, w.atoms);
    w.evaluate(b, *w.constants, w.axes);
    // The pairs of a batch may have different central atoms here, so each adds its force to its
    // own.
    scatter<T, false>(b, sink);
    return all_named;
}

long items_of(const Pair_blocks& blocks) { return static_cast<long>(blocks.size()); }
long items_of(const Pair_records& records)
{
    // Rounds up so that a last partial group is still walked: 35 records give (35 + 15) / 16 = 3
    // items, and an empty list gives 0.
    return (static_cast<long>(records.size()) + records_per_batch - 1) / records_per_batch;
}

// The four-lane block walk of a kernel, or null where the processor lacks it.
template <Task T, Switch_group S, int mode>
Block_walk packed_block_walk(int widest)
{
    // Both lookups happen once per instantiation; either can be null.
    static const Block_walk eight = eight_lane_block_walk(T, S, mode), four = wide_block_walk(T, S, mode);
    // Eight lanes need both permission and a walk for them; failing that, a limit of 4 or more
    // takes the four-lane walk. A null result sends run back to the batch walk.
    return widest >= 8 && eight ? eight : widest >= 4 ? four : nullptr;
}

// Takes no Task, unlike the block version, because records serve the switched force alone.
template <Switch_group S, int mode>
Record_walk packed_record_walk(int widest)
{
    static const Record_walk eight = eight_lane_record_walk(S, mode), four = wide_record_walk(S, mode);
    return widest >= 8 && eight ? eight : widest >= 4 ? four : nullptr;
}

// Items walked between two calls of the interface clock; threads take chunks in turn.
constexpr long items_per_chunk = 64;

// The first atom index of a list that is not below count.
int index_beyond(const Pair_blocks& blocks, int count)
{
    // Checks the central atom of a block before its entries, so the index reported is the first
    // bad one in list order.
    for (const Pair_block& block : blocks) {
        if (block.atom < 0 || block.atom >= count)
            return block.atom;
        for (const Pair_entry& e : block.entries)
            if (e.partner < 0 || e.partner >= count)
                return e.partner;
    }
    // Means that nothing was found, but -1 can also be the bad index itself, so the result alone
    // does not prove a list good. It is used for the message after a walk has already reported a
    // bad index.
    return -1;
}

int index_beyond(const Pair_records& records, int count)
{
    for (const Pair_record& r : records)
        for (int index : {r.atom, r.partner_1, r.partner_2})
            if (index < 0 || index >= count)
                return index;
    return -1;
}

// Throws the Flaw of a list that names an atom beyond the atoms.
template <class List>
void require_atoms(bool out_of_range, const List& list, const Kernel_atoms& atoms)
{
    // The list is searched again only on failure, which leaves the walks to keep a single flag and
    // not the offending index.
    if (out_of_range)
        CX_FLAW("A pair list names atom record " + Text(index_beyond(list, atoms.count())) + " of " +
                Text(atoms.count()) + "; rebuild the list.");
}

// Runs walk_chunk (chunk, batch, sink) over the chunks on the calling thread, calling the setup's
// clock before each chunk when clocked, or on several threads with a force buffer each, summed
// afterwards in thread order so that results do not depend on timing. Returns the virial and
// energies of the sinks, summed in thread order, for the caller to add once the list is known good.
template <class Walk_chunk>
Sink run_chunks(const Kernel_setup& setup, bool clocked, Kernel_atoms& atoms, long chunks, Walk_chunk walk_chunk)
{
    // Zero or a negative thread count runs on the calling thread.
    const int threads = std::max(1, setup.threads);
    if (threads == 1) {
        Batch batch;
        // With one thread the forces go straight into the shared array, with no buffer and no
        // summing afterwards.
        Sink sink{atoms.forces.data(), {}, {}};
        for (long chunk = 0; chunk < chunks; ++chunk) {
            if (clocked && setup.clock)
                setup.clock->clock();
            walk_chunk(chunk, batch, sink);
        }
        return sink;
    }
    // A call that failed left its buffers as they were.
    if (!atoms.thread_forces_zero)
        atoms.thread_forces.clear();
    // Stays false until the summing loop has finished. If a walk throws in between, the next
    // threaded call finds it false and discards the half-filled buffers instead of adding their
    // leftovers.
    atoms.thread_forces_zero = false;
    // Buffers that survive are already zero. Ones added by a higher thread count are empty, and
    // the size test inside the team then allocates them.
    atoms.thread_forces.resize(threads);
    atoms.thread_virials.assign(threads, Kernel_virial{});
    atoms.thread_energies.assign(threads, Pair_energies{});
    in_team(threads, [&](int t, int size) {
        std::vector<Kernel_force>& buffer = atoms.thread_forces[t];
        if (buffer.size() != atoms.forces.size())
            buffer.assign(atoms.forces.size(), Kernel_force{});
        Batch batch;
        Sink sink{buffer.data(), {}, {}};
        // Each thread gets a fixed range of chunks and writes only its own buffer, virial and
        // energies, so no locking is needed during the walk.
        const auto [first, end] = share_of(chunks, t, size);
        for (long chunk = first; chunk < end; ++chunk)
            walk_chunk(chunk, batch, sink);
        atoms.thread_virials[t] = sink.virial;
        atoms.thread_energies[t] = sink.energies;
    });
    for_each_index(static_cast<long>(atoms.forces.size()), threads, [&](long a) {
        // Floating-point sums depend on order, so every atom takes its buffers in thread order.
        // The same thread count gives the same result, but another count may differ in the last
        // bits.
        for (int u = 0; u < threads; ++u) {
            Kernel_force& f = atoms.thread_forces[u][a];
            atoms.forces[a].x += f.x;
            atoms.forces[a].y += f.y;
            atoms.forces[a].z += f.z;
            // Clears the buffer in the same pass that reads it, which is what makes the flag set
            // after the loop true.
            f = Kernel_force{};
        }
    });
    atoms.thread_forces_zero = true;
    Sink total{nullptr, {}, {}};
    for (int t = 0; t < threads; ++t) {
        add_to(total.virial, atoms.thread_virials[t]);
        add_to(total.energies, atoms.thread_energies[t]);
    }
    return total;
}

// Runs the walk over a list as run_chunks does. Packed kernels take the widest walks the
// processor and the setup allow.
template <Lanes lanes, Task T, Switch_group S, int mode, class List>
void run(const Kernel_setup& setup, double R, double w, Kernel_atoms& atoms, const List& list, Kernel_virial& virial)
{
    // Lives until run returns, and walker keeps a pointer to it, so run_chunks must be finished
    // before then.
    const Constants constants = constants_of(setup, R, w);
    const Walk walker{atoms.atoms.data(), static_cast<unsigned>(atoms.count()), axes_of(setup), &constants,
                      lanes == Lanes::one ? &evaluate_one<T, S, mode>
                                          : packed_evaluate<T, S, mode>(setup.widest_lanes >= 4)};
    constexpr bool blocks = std::is_same_v<List, Pair_blocks>;
    Block_walk block_walk = nullptr;
    Record_walk record_walk = nullptr;
    if constexpr (lanes == Lanes::packed && blocks)
        block_walk = packed_block_walk<T, S, mode>(setup.widest_lanes);
    if constexpr (lanes == Lanes::packed && !blocks)
        record_walk = packed_record_walk<S, mode>(setup.widest_lanes);
    const long count = items_of(list);
    // Rounds up: 130 items make 3 chunks, the last holding items 128 and 129. An empty list makes
    // none, and nothing is walked.
    const long chunks = (count + items_per_chunk - 1) / items_per_chunk;
    // Set by a thread that met an item naming an atom beyond the atoms; such items are skipped.
    std::atomic<bool> out_of_range{false};
    auto walk_chunk = [&](long chunk, Batch& batch, Sink& sink) {
        const long first = chunk * items_per_chunk, last = std::min(count, first + items_per_chunk);
        bool all_named = true;
        // At most one of the two pointers can be set, the one for this list type. Both are null
        // for one-lane kernels and where no wide walk is available.
        if (block_walk || record_walk) {
            if constexpr (blocks)
                all_named = block_walk(list.data(), first, last, walker.atoms, walker.count, sink.forces, constants,
                                       walker.axes, sink.virial);
            else
                all_named = record_walk(list.data(), first * records_per_batch,
                                        std::min<long>(last * records_per_batch, static_cast<long>(list.size())),
                                        walker.atoms, walker.count, sink.forces, constants, walker.axes);
        } else {
            for (long n = first; n < last; ++n)
                all_named = walk<T, mode>(list, n, walker, batch, sink) && all_named;
        }
        if (!all_named)
            out_of_range.store(true, std::memory_order_relaxed);
    };
    const Sink total = run_chunks(setup, T == Task::long_force, atoms, chunks, walk_chunk);
    require_atoms(out_of_range, list, atoms);
    // Comes after the check, so a bad list throws with the virial unchanged. The forces of the
    // good items have been added by then.
    add_to(virial, total.virial);
}

// ---- the kernel tables: one instantiation per (family, image mode) ----

template <class List>
using Kernel = void (*)(const Kernel_setup&, double, double, Kernel_atoms&, const List&, Kernel_virial&);

// Expands to one run per image mode in ascending order, so a mode's number is its index in the
// array.
template <Lanes L, Task T, Switch_group S, class List, int... modes>
constexpr std::array<Kernel<List>, image_modes> table(std::integer_sequence<int, modes...>)
{
    return {&run<L, T, S, modes, List>...};
}

template <Lanes L, Task T, Switch_group S, class List>
constexpr auto kernels = table<L, T, S, List>(std::make_integer_sequence<int, image_modes>{});

// Indexes the table without a range check. The mode must come from mode_of, with -1 turned away
// first.
template <Task T, Switch_group S, class List>
Kernel<List> kernel_of(Lanes lanes, int mode)
{
    return lanes == Lanes::one ? kernels<Lanes::one, T, S, List>[mode] : kernels<Lanes::packed, T, S, List>[mode];
}

// The image mode a call runs: 0 without a box; -1 (nothing) for an unknown mode.
int mode_of(const Kernel_setup& setup)
{
    if (!setup.box)
        return 0;
    // The mode can hold any number taken from a run's settings, hence the range test. Without a
    // box it is not looked at, so even an unknown number then runs as mode 0.
    return setup.image_mode >= 0 && setup.image_mode < image_modes ? setup.image_mode : -1;
}

template <Task T, class List>
bool run_switched(Switch_group group, const Kernel_setup& setup, double R, double w, Kernel_atoms& atoms,
                  const List& list)
{
    const int mode = mode_of(setup);
    if (mode < 0)
        return false;
    // Fills the common kernel signature. The switched force reports no virial, so whatever is here
    // is dropped.
    Kernel_virial unused;
    const Lanes lanes = Lanes::packed;
    switch (group) {
    case Switch_group::cutoff:
        kernel_of<T, Switch_group::cutoff, List>(lanes, mode)(setup, R, w, atoms, list, unused);
        break;
    case Switch_group::cubic:
        kernel_of<T, Switch_group::cubic, List>(lanes, mode)(setup, R, w, atoms, list, unused);
        break;
    case Switch_group::degree_11:
        kernel_of<T, Switch_group::degree_11, List>(lanes, mode)(setup, R, w, atoms, list, unused);
        break;
    }
    return true;
}

} // namespace

bool add_long_force(bool packed, const Kernel_setup& setup, Kernel_atoms& atoms, const Pair_blocks& blocks,
                    Kernel_virial& virial)
{
    const int mode = mode_of(setup);
    if (mode < 0)
        return false;
    const Lanes lanes = packed ? Lanes::packed : Lanes::one;
    // The long-range force has no switching function, so the group, R = 0 and w = 1 are only
    // fillers for the shared signature.
    kernel_of<Task::long_force, Switch_group::cutoff, Pair_blocks>(lanes, mode)(setup, 0, 1, atoms, blocks, virial);
    return true;
}

bool add_switching_force(Switch_group group, const Kernel_setup& setup, double R, double w, Kernel_atoms& atoms,
                         const Pair_blocks& blocks)
{
    return run_switched<Task::switched_blocks>(group, setup, R, w, atoms, blocks);
}

bool add_switching_force(Switch_group group, const Kernel_setup& setup, double R, double w, Kernel_atoms& atoms,
                         const Pair_records& records)
{
    return run_switched<Task::switched_records>(group, setup, R, w, atoms, records);
}

// ---- pair energies ----

namespace
{

// Ends in the two-lane walk and so never returns null, unlike the other selectors; its caller can
// use the result untested.
template <int mode>
Energy_walk energy_walk_of(int widest)
{
    static const Energy_walk eight = eight_lane_energy_walk(mode), four = wide_energy_walk(mode);
    return widest >= 8 && eight ? eight : widest >= 4 && four ? four : &walk_energies<v2d, mode>;
}

} // namespace

void add_pair_energies(const Kernel_setup& setup, const Kernel_atoms& atoms, const std::vector<Energy_atom>& extra,
                       const Pair_blocks& blocks, Pair_energies& sums)
{
    // Both arrays are read with the same atom index, so they must have equal lengths.
    CX_REQUIRE(extra.size() == atoms.atoms.size(), "One energy atom per kernel atom");
    const Energy_walk walk =
        setup.box ? energy_walk_of<nearest_rounded>(setup.widest_lanes) : energy_walk_of<no_image>(setup.widest_lanes);
    const Constants constants = constants_of(setup, 0, 1);
    const Axes axes = axes_of(setup);
    const long count = static_cast<long>(blocks.size());
    // Collects the energies apart from the caller's sums. The check inside the loop may throw
    // after several good chunks, and sums must not hold part of a list.
    Pair_energies added;
    for (long first = 0; first < count; first += items_per_chunk) {
        if (setup.clock)
            setup.clock->clock();
        const bool all_named = walk(blocks.data(), first, std::min(count, first + items_per_chunk), atoms.atoms.data(),
                                    extra.data(), static_cast<unsigned>(atoms.count()), constants, axes, added);
        require_atoms(!all_named, blocks, atoms);
    }
    add_to(sums, added);
}

// ---- the long-range force with the pair energies ----

namespace
{

template <int mode, bool induction>
Force_energy_walk packed_force_energy_walk(int widest)
{
    static const Force_energy_walk eight = eight_lane_force_energy_walk(mode, induction),
                                   four = wide_force_energy_walk(mode, induction);
    return widest >= 8 && eight ? eight : widest >= 4 ? four : nullptr;
}

// Turns the run-time mode into a template argument. The default stands for mode 6, which is right
// only because the caller has already refused every mode but 0, 1 and 6.
template <bool induction>
Force_energy_walk force_energy_walk_of(int mode, int widest)
{
    switch (mode) {
    case 0:
        return packed_force_energy_walk<0, induction>(widest);
    case 1:
        return packed_force_energy_walk<1, induction>(widest);
    default:
        return packed_force_energy_walk<6, induction>(widest);
    }
}

} // namespace

bool add_long_force_and_energies(const Kernel_setup& setup, Kernel_atoms& atoms, const std::vector<Energy_atom>& extra,
                                 const Pair_blocks& blocks, Kernel_virial& virial, Pair_energies& sums)
{
    CX_REQUIRE(extra.size() == atoms.atoms.size(), "One energy atom per kernel atom");
    const int mode = mode_of(setup);
    // In a box this also refuses no_image and the -1 of an unknown mode. Without a box the mode is
    // 0 and passes.
    if (setup.box && !takes_nearest_image(mode))
        return false;
    // Most force fields have no induction term: then the walk reads no polarisabilities.
    const bool induction =
        std::any_of(extra.begin(), extra.end(), [](const Energy_atom& a) { return a.polarisability != 0; });
    const Force_energy_walk walk = induction ? force_energy_walk_of<true>(mode, setup.widest_lanes)
                                             : force_energy_walk_of<false>(mode, setup.widest_lanes);
    if (!walk) {
        // Two lanes have no walk of their own for both.
        add_long_force(true, setup, atoms, blocks, virial);
        add_pair_energies(setup, atoms, extra, blocks, sums);
        return true;
    }
    const Constants constants = constants_of(setup, 0, 1);
    const Axes axes = axes_of(setup);
    const Kernel_atom* kernel_atoms = atoms.atoms.data();
    const unsigned atom_count = static_cast<unsigned>(atoms.count());
    const long count = static_cast<long>(blocks.size());
    const long chunks = (count + items_per_chunk - 1) / items_per_chunk;
    std::atomic<bool> out_of_range{false};
    // The batch goes unused because this walk takes the blocks directly; the parameter is there
    // for the call in run_chunks.
    auto walk_chunk = [&](long chunk, Batch&, Sink& sink) {
        const long first = chunk * items_per_chunk, last = std::min(count, first + items_per_chunk);
        if (!walk(blocks.data(), first, last, kernel_atoms, extra.data(), atom_count, sink.forces, constants, axes,
                  sink.virial, sink.energies))
            out_of_range.store(true, std::memory_order_relaxed);
    };
    const Sink total = run_chunks(setup, true, atoms, chunks, walk_chunk);
    require_atoms(out_of_range, blocks, atoms);
    // Both totals are added after the check, so a throw from it leaves the caller's virial and
    // energies untouched.
    add_to(virial, total.virial);
    add_to(sums, total.energies);
    return true;
}

// ---- the near pairs of blocks ----

namespace
{

template <int mode>
Sift_walk packed_sift_walk(int widest)
{
    static const Sift_walk eight = eight_lane_sift_walk(mode), four = wide_sift_walk(mode);
    return widest >= 8 && eight ? eight : widest >= 4 ? four : nullptr;
}

// The sift of processors without the lanes, one pair at a time.
bool sift_one_by_one(const Kernel_setup& setup, const Kernel_atoms& atoms, const Pair_blocks& blocks, long first,
                     long last, double reach2, int* kept, int* counts)
{
    const int mode = mode_of(setup);
    const unsigned count = static_cast<unsigned>(atoms.count());
    bool all_named = true;
    for (long n = first; n < last; ++n) {
        const Pair_block& block = blocks[n];
        int found = 0;
        if (names_atoms(block, count)) {
            const Kernel_atom& a = atoms.atoms[block.atom];
            for (int e = 0; e < Pair_block::capacity; ++e) {
                const Kernel_atom& b = atoms.atoms[block.entries[e].partner];
                const double d[3] = {a.x - b.x, a.y - b.y, a.z - b.z};
                // Starting from the softening makes the test use the same softened distance as the
                // forces. With a reach of 10 Å, a pair at exactly 10 Å has r2 just above 100 and
                // is left out.
                double r2 = softening;
                for (int c = 0; c < 3; ++c) {
                    const double image = Reference_kernel::image(mode, d[c], setup.edge[c], setup.image_offset);
                    r2 += image * image;
                }
                // A negative A marks an empty slot. The negated comparison also keeps a pair whose
                // r2 is not a number, where a plain r2 <= reach2 would drop it.
                if (block.entries[e].A >= 0 && !(r2 > reach2))
                    kept[(n - first) * sift_places + found++] = e;
            }
        } else {
            all_named = false;
        }
        // Written for a bad block too, as 0, so the caller can read every count of the range.
        counts[n - first] = found;
    }
    return all_named;
}

} // namespace

bool sift_pairs(const Kernel_setup& setup, const Kernel_atoms& atoms, const Pair_blocks& blocks, long first, long last,
                double reach, int* kept, int* counts)
{
    const int mode = mode_of(setup);
    // The edge-shifting and folding modes have no sift walk. They must be stopped here, since the
    // last branch below would treat them as nearest_offset.
    CX_REQUIRE(mode == no_image || takes_nearest_image(mode), "The near pairs are sifted at the nearest image");
    Sift_walk walk = nullptr;
    if (mode == no_image)
        walk = packed_sift_walk<no_image>(setup.widest_lanes);
    else if (mode == nearest_rounded)
        walk = packed_sift_walk<nearest_rounded>(setup.widest_lanes);
    else
        walk = packed_sift_walk<nearest_offset>(setup.widest_lanes);
    const double reach2 = reach * reach;
    if (!walk)
        return sift_one_by_one(setup, atoms, blocks, first, last, reach2, kept, counts);
    return walk(blocks.data(), first, last, atoms.atoms.data(), static_cast<unsigned>(atoms.count()), axes_of(setup),
                reach2, kept, counts);
}

// ---- the reference kernel: one pair at a time, as the formulas read ----

namespace Reference_kernel
{

// Mode 0 returns d without using the quotient, so L has no effect there. Numbers past 5 all take
// the last formula; callers reject unknown modes beforehand.
double image(int mode, double d, double L, double offset)
{
    const double s = d / L;
    switch (mode) {
    case 0:
        return d;
    case 1:
        // Rounds half away from zero. With L = 10, d = 7 gives trunc(1.2) = 1 and -3, and d = -7
        // gives 3.
        return d - std::trunc(s > 0 ? s + 0.5 : s - 0.5) * L;
    case 2:
        // Moves d by one edge at most, so it reaches the nearest image only from within one and a
        // half edges: with L = 10, d = 17 becomes 7, not -3.
        if (d > L / 2)
            return d - L;
        if (d < -L / 2)
            return d + L;
        return d;
    case 3:
        if (std::abs(d) > L / 2)
            return d >= 0 ? d - L : d + L;
        return d;
    case 4:
        // Right for displacements shorter than one edge: with L = 10, d = 7 gives -3. Beyond that
        // it can overshoot, as d = 12 gives trunc(2.4) = 2 and -8.
        return d - std::trunc(2 * d / L) * L;
    case 5:
        // The second fold repairs such an overshoot: -8 gives trunc(-1.6) = -1 and so 2, the
        // nearest image of 12.
        return image(4, image(4, d, L, offset), L, offset);
    default:
        // The offset keeps the argument of trunc positive, so that it rounds down for negative d
        // as well. With L = 10 and offset 2000, d = -7 gives trunc(1999.8) - 2000 = -1 and so 3.
        // This holds only while d / L stays above -(offset + 0.5).
        return d - (std::trunc(s + offset + 0.5) - offset) * L;
    }
}

double switch_factor(Switch_group group, double r2, double R, double w)
{
    const double Rin = R - w;
    switch (group) {
    case Switch_group::cutoff:
        // Leaves the force unscaled at any distance; the Coulomb part is still cut at Rc in
        // one_pair.
        return 1;
    case Switch_group::cubic: {
        if (r2 > R * R)
            return 0;
        if (r2 <= Rin * Rin)
            return 1;
        // Runs from 0 at Rin to 1 at R in the squared distance. With R = 10 and w = 2, r2 = 82
        // gives 18 / 36 = 0.5 and a factor of 0.5. For w = 0 the two tests above cover every
        // distance, so there is no division by zero.
        const double eta = (r2 - Rin * Rin) / (R * R - Rin * Rin);
        return 1 - 3 * eta * eta + 2 * eta * eta * eta;
    }
    case Switch_group::degree_11: {
        const double r = std::sqrt(r2);
        if (r > R)
            return 0;
        if (r <= Rin)
            return 1;
        // Linear in r, unlike the cubic's variable. With R = 10 and w = 2, r = 9 gives t = 0.5 and
        // a factor of 32 / 64 = 0.5.
        const double t = (r - Rin) / w;
        return std::pow(1 - t, 6) *
               (1 + 6 * t + 21 * t * t + 56 * std::pow(t, 3) + 126 * std::pow(t, 4) + 252 * std::pow(t, 5));
    }
    }
    return 0;
}

namespace
{

// Holds references, so the setup and atoms must outlive it. A null virial means that none is
// wanted, as for the switched forces.
struct Pair_input {
    const Kernel_setup& setup;
    Kernel_atoms& atoms;
    Task task;
    Switch_group group;
    double R, w;
    Kernel_virial* virial;
};

// Does not check its indices, so i and j must name existing atoms, even for an empty slot.
void one_pair(const Pair_input& in, int i, int j, double A, double B)
{
    const Kernel_setup& s = in.setup;
    const Kernel_atom& ai = in.atoms.atoms[i];
    const Kernel_atom& aj = in.atoms.atoms[j];
    const int mode = s.box ? s.image_mode : 0;
    double d[3] = {ai.x - aj.x, ai.y - aj.y, ai.z - aj.z};
    if (s.box)
        for (int c = 0; c < 3; ++c)
            d[c] = image(mode, d[c], s.edge[c], s.image_offset);
    const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + softening;
    const double r = std::sqrt(r2);
    const double Rc = cutoff_of(s);
    // Already divided by r, so multiplying by the components of d gives the force vector; this is
    // why the power is 8 and not 7.
    const double f_LJ = 6 * (2 * A / std::pow(r, 6) - B) / std::pow(r, 8);
    // The subtracted constant brings the force to zero at Rc, so cutting it there makes no jump.
    const double f_C = coulomb_constant / s.dielectric * ai.q * aj.q * (1 / (r * r2) - 1 / (Rc * Rc * Rc));
    const bool inside = r2 < Rc * Rc;
    double f = 0;
    // An empty slot has a negative A and keeps f = 0, so the additions below change nothing.
    if (A >= 0) {
        if (in.task == Task::long_force)
            f = inside ? f_LJ + f_C : 0;
        else
            f = switch_factor(in.group, r2, in.R, in.w) * (f_LJ + (inside ? f_C : 0));
    }
    Kernel_force& fi = in.atoms.forces[i];
    Kernel_force& fj = in.atoms.forces[j];
    fi.x += f * d[0], fi.y += f * d[1], fi.z += f * d[2];
    fj.x -= f * d[0], fj.y -= f * d[1], fj.z -= f * d[2];
    if (in.virial) {
        // Uses the softened r2, while the three parts below use the bare components, so total
        // exceeds their sum by f times the softening.
        in.virial->total += f * r2;
        in.virial->x += f * d[0] * d[0];
        in.virial->y += f * d[1] * d[1];
        in.virial->z += f * d[2] * d[2];
    }
}

void walk_blocks(const Pair_input& in, const Pair_blocks& blocks)
{
    // Matches mode_of: an unknown mode in a box adds nothing, where image would otherwise fall
    // into its last formula.
    if (in.setup.box && (in.setup.image_mode < 0 || in.setup.image_mode >= image_modes))
        return;
    for (const Pair_block& block : blocks)
        for (const Pair_entry& e : block.entries)
            one_pair(in, block.atom, e.partner, e.A, e.B);
}

} // namespace

void add_long_force(const Kernel_setup& setup, Kernel_atoms& atoms, const Pair_blocks& blocks, Kernel_virial& virial)
{
    // With this task one_pair reads neither the group nor R and w, so their values do not matter.
    walk_blocks({setup, atoms, Task::long_force, Switch_group::cutoff, 0, 1, &virial}, blocks);
}

void add_switching_force(Switch_group group, const Kernel_setup& setup, double R, double w, Kernel_atoms& atoms,
                         const Pair_blocks& blocks)
{
    walk_blocks({setup, atoms, Task::switched_blocks, group, R, w, nullptr}, blocks);
}

void add_switching_force(Switch_group group, const Kernel_setup& setup, double R, double w, Kernel_atoms& atoms,
                         const Pair_records& records)
{
    if (setup.box && (setup.image_mode < 0 || setup.image_mode >= image_modes))
        return;
    const Pair_input in{setup, atoms, Task::switched_records, group, R, w, nullptr};
    for (const Pair_record& r : records) {
        one_pair(in, r.atom, r.partner_1, r.A1, r.B1);
        one_pair(in, r.atom, r.partner_2, r.A2, r.B2);
    }
}

} // namespace Reference_kernel

} // namespace CX
