// The arithmetic of the pair-list kernels in lanes of one, two or four doubles, shared by the
// translation units built for different instruction sets. Everything here has internal linkage so
// that code built for a wider instruction set never stands in for the baseline one.
#pragma once

#include "nonbonded/pair_kernels.h"
#include "nonbonded/simd_lanes.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace CX
{

// Shared by both translation units; plain data only, so that no code built for AVX2 is shared.
namespace Pair_lanes
{

enum class Task { long_force, switched_blocks, switched_records };

struct Axis {
    double L = 0, inv_L = 0, half_L = 0, two_over_L = 0, offset = 0;
};

struct Axes {
    Axis axis[3];
};

// The constants of one call.
struct Constants {
    double Rc2, k, inv_Rc3, inv_Rc;
    double R2, Rin2, inv_span2; // cubic switch
    double Rin, inv_w;          // degree-11 switch
};

// Up to 32 pairs evaluated together: gathered raw displacements, then the image correction,
// the factors and the force components in packed lanes without a branch, then the scatter to
// the partners. Unused entries are empty (A = -1).
struct Batch {
    static constexpr int size = 32;
    alignas(64) double dx[size], dy[size], dz[size], r2[size], inv_r[size], inv_r2[size], A[size], B[size], qq[size];
    // Sums over the batch of the force components (the force on a block's central atom) and the
    // virial terms.
    double sum[3];
    Kernel_virial virial;
    int i[size], j[size];
    int count = 0;
};

// Evaluates a batch: images, factors and force components.
using Evaluate = void (*)(Batch&, const Constants&, const Axes&);

// The four-lane evaluation of a kernel when the processor runs AVX2 and FMA, else null.
Evaluate wide_evaluate(Task task, Switch_group group, int mode);

// The long-range or switched force of blocks [first, last) in four lanes: partners gathered,
// evaluated and their forces scattered without a staging batch; the long-range virial is added to
// virial. The walks read atoms [0, count); an item that names any other index is skipped, and the
// walk then returns false.
using Block_walk = bool (*)(const Pair_block* blocks, long first, long last, const Kernel_atom* atoms, unsigned count,
                            Kernel_force* forces, const Constants& c, const Axes& axes, Kernel_virial& virial);

// The block walk of a kernel over blocks when the processor runs AVX2 and FMA, else null (also for
// records).
Block_walk wide_block_walk(Task task, Switch_group group, int mode);

// The switched force of records [first, last) in four lanes, the same way.
using Record_walk = bool (*)(const Pair_record* records, long first, long last, const Kernel_atom* atoms,
                             unsigned count, Kernel_force* forces, const Constants& c, const Axes& axes);

// The record walk of a switch group when the processor runs AVX2 and FMA, else null.
Record_walk wide_record_walk(Switch_group group, int mode);

// The same walks in eight lanes when the processor runs AVX-512 (F and DQ), else null.
Block_walk eight_lane_block_walk(Task task, Switch_group group, int mode);
Record_walk eight_lane_record_walk(Switch_group group, int mode);

// Adds the pair energies of blocks [first, last) to sums; skips a block that names an atom
// beyond count and then returns false.
using Energy_walk = bool (*)(const Pair_block* blocks, long first, long last, const Kernel_atom* atoms,
                             const Energy_atom* extra, unsigned count, const Constants& c, const Axes& axes,
                             Pair_energies& sums);

// The energy walk of no_image or nearest_rounded in four lanes (AVX2 and FMA) or eight (AVX-512), or null
// where the processor lacks them.
Energy_walk wide_energy_walk(int mode);
Energy_walk eight_lane_energy_walk(int mode);

// The long-range force of blocks [first, last) with its virial, as a block walk adds them, and the
// pair energies of those blocks, as an energy walk sums them, in one pass over the pairs; skips a
// block that names an atom beyond count and then returns false.
using Force_energy_walk = bool (*)(const Pair_block* blocks, long first, long last, const Kernel_atom* atoms,
                                   const Energy_atom* extra, unsigned count, Kernel_force* forces, const Constants& c,
                                   const Axes& axes, Kernel_virial& virial, Pair_energies& sums);

// The force and energy walk of no_image, nearest_rounded or nearest_offset (the modes that take the nearest image) in
// four lanes (AVX2 and FMA) or eight (AVX-512); null for other modes or where the processor lacks
// the lanes. Without induction the walk reads no polarisability: every one must be zero.
Force_energy_walk wide_force_energy_walk(int mode, bool induction);
Force_energy_walk eight_lane_force_energy_walk(int mode, bool induction);

// As sift_pairs: writes to kept, from (n − first) × sift_places on, the numbers of the filled slots of block n in
// [first, last) whose pair lies within reach2 (Å², of the softened squared distance) at the walk's
// image, in slot order, and their count to counts[n − first]. A block that names an atom beyond
// count keeps nothing, and the walk then returns false.
using Sift_walk = bool (*)(const Pair_block* blocks, long first, long last, const Kernel_atom* atoms, unsigned count,
                           const Axes& axes, double reach2, int* kept, int* counts);

// The sift walk of no_image, nearest_rounded or nearest_offset in four lanes (AVX2 and FMA) or
// eight (AVX-512); null for other modes or where the processor lacks the lanes.
Sift_walk wide_sift_walk(int mode);
Sift_walk eight_lane_sift_walk(int mode);

} // namespace Pair_lanes

namespace
{

using namespace Pair_lanes;

// Whether a block's centre and every slot, or a record's three atoms, are below count (a negative
// index, taken unsigned, is not).
[[gnu::always_inline]] inline bool names_atoms(const Pair_block& block, unsigned count)
{
    unsigned largest = static_cast<unsigned>(block.atom);
    for (const Pair_entry& e : block.entries)
        largest = std::max(largest, static_cast<unsigned>(e.partner));
    return largest < count;
}

[[gnu::always_inline]] inline bool names_atoms(const Pair_record& r, unsigned count)
{
    return std::max({static_cast<unsigned>(r.atom), static_cast<unsigned>(r.partner_1),
                     static_cast<unsigned>(r.partner_2)}) < count;
}

constexpr double coulomb_constant = 332.05382;
constexpr double softening = 1e-6;
// Cut-off Rc = Rm, limited to half the shortest box edge.
inline double cutoff_of(const Kernel_setup& setup) { return setup.effective_cutoff(); }

inline Constants constants_of(const Kernel_setup& setup, double R, double w)
{
    const double Rc = cutoff_of(setup);
    const double Rin = R - w;
    return {Rc * Rc,
            coulomb_constant / setup.dielectric,
            1.0 / (Rc * Rc * Rc),
            1.0 / Rc,
            R * R,
            Rin * Rin,
            1.0 / (R * R - Rin * Rin),
            Rin,
            1.0 / w};
}

inline Axes axes_of(const Kernel_setup& setup)
{
    Axes axes;
    for (int c = 0; c < 3; ++c) {
        const double L = setup.box ? setup.edge[c] : 0;
        axes.axis[c] = {L, setup.box ? 1.0 / L : 0, 0.5 * L, setup.box ? 2.0 / L : 0, setup.image_offset};
    }
    return axes;
}

template <class V>
[[gnu::always_inline]] inline V clamp01(V x)
{
    const V zero = splat<V>(0), one = splat<V>(1);
    x = x < zero ? zero : x;
    return x > one ? one : x;
}

// The same, broadcast to the lanes.
template <class V>
struct Constant_lanes {
    V Rc2, k, inv_Rc3, inv_Rc, Rin2, inv_span2, Rin, inv_w;

    [[gnu::always_inline]] explicit Constant_lanes(const Constants& c)
        : Rc2(splat<V>(c.Rc2)), k(splat<V>(c.k)), inv_Rc3(splat<V>(c.inv_Rc3)), inv_Rc(splat<V>(c.inv_Rc)),
          Rin2(splat<V>(c.Rin2)), inv_span2(splat<V>(c.inv_span2)), Rin(splat<V>(c.Rin)), inv_w(splat<V>(c.inv_w))
    {
    }
};

template <class V, Switch_group S>
[[gnu::always_inline]] inline V switch_factor(V r2, V inv_r, const Constant_lanes<V>& c)
{
    if constexpr (S == Switch_group::cutoff) {
        return splat<V>(1);
    } else if constexpr (S == Switch_group::cubic) {
        // η clamped to [0, 1] gives exactly 1 inside Rin and 0 beyond R.
        const V eta = clamp01<V>((r2 - c.Rin2) * c.inv_span2);
        return 1.0 - eta * eta * (3.0 - 2.0 * eta);
    } else {
        const V t = clamp01<V>((r2 * inv_r - c.Rin) * c.inv_w);
        const V u = 1.0 - t;
        const V u3 = u * u * u;
        return u3 * u3 * (1.0 + t * (6.0 + t * (21.0 + t * (56.0 + t * (126.0 + t * 252.0)))));
    }
}

// The scalar factor f of the pair force f·d, for the pairs of all lanes at once.
template <class V, Task T, Switch_group S>
[[gnu::always_inline]] inline V pair_factor(V r2, V inv_r, V inv_r2, V A, V B, V qq, const Constant_lanes<V>& c)
{
    const V zero = splat<V>(0);
    const V inv_r6 = inv_r2 * inv_r2 * inv_r2;
    const V f_LJ = 6.0 * (2.0 * A * inv_r6 - B) * inv_r6 * inv_r2;
    const auto inside = r2 < c.Rc2;
    const V f_C = inside ? c.k * qq * (inv_r * inv_r2 - c.inv_Rc3) : zero;
    V f;
    if constexpr (T == Task::long_force)
        f = inside ? f_LJ + f_C : zero;
    else
        f = switch_factor<V, S>(r2, inv_r, c) * (f_LJ + f_C);
    return A >= zero ? f : zero;
}

// One axis of the image conventions in lanes; trunc is truncation toward zero (through 32-bit
// integers in one and two lanes).
template <class V>
struct Axis_lanes {
    V L, inv_L, half_L, two_over_L, offset;

    explicit Axis_lanes(const Axis& a)
        : L(splat<V>(a.L)), inv_L(splat<V>(a.inv_L)), half_L(splat<V>(a.half_L)), two_over_L(splat<V>(a.two_over_L)),
          offset(splat<V>(a.offset))
    {
    }
};

template <int mode, class V>
[[gnu::always_inline]] inline V image_of(V d, const Axis_lanes<V>& a)
{
    if constexpr (mode == no_image) {
        return d;
    } else if constexpr (mode == nearest_rounded) {
        const V s = d * a.inv_L;
        return d - trunc_of<V>(s > 0 ? s + 0.5 : s - 0.5) * a.L;
    } else if constexpr (mode == edge_by_sign) {
        return d > a.half_L ? d - a.L : (d < -a.half_L ? d + a.L : d);
    } else if constexpr (mode == edge_by_magnitude) {
        const V magnitude = d < 0 ? -d : d;
        return magnitude > a.half_L ? (d >= 0 ? d - a.L : d + a.L) : d;
    } else if constexpr (mode == folded) {
        return d - trunc_of<V>(d * a.two_over_L) * a.L;
    } else if constexpr (mode == folded_twice) {
        return image_of<folded, V>(image_of<folded, V>(d, a), a);
    } else {
        return d - (trunc_of<V>(d * a.inv_L + a.offset + 0.5) - a.offset) * a.L;
    }
}

// Adds the energies of the pairs in the lanes to the six sums, in the order of Pair_energies: a
// negative A marks an empty pair, which adds nothing. alpha_q2 is α_i q_j² + α_j q_i², apart 1 for
// a pair of different molecules, else 0. Without induction (every α zero) its terms are left out,
// which changes no sum: each would add a zero.
template <class V, bool induction = true>
[[gnu::always_inline]] inline void add_energy_lanes(V r2, V inv_r, V inv_r2, V a, V b, V qq, V alpha_q2, V apart,
                                                    const Constant_lanes<V>& c, V (&sums)[6])
{
    const V zero = splat<V>(0);
    const V inv_r6 = inv_r2 * inv_r2 * inv_r2;
    const auto listed = a >= zero;
    const auto inside = listed & (r2 < c.Rc2);
    const V s = r2 * inv_r * c.inv_Rc;
    const V e_lj = inside ? (a * inv_r6 - b) * inv_r6 : zero;
    const V e_c = inside ? c.k * qq * inv_r * (1.0 + (s * s - 3.0) * s * 0.5) : zero;
    sums[0] += e_lj, sums[1] += e_c, sums[4] += apart * e_c;
    if constexpr (induction) {
        const V v = listed ? -alpha_q2 * inv_r6 : zero;
        sums[2] += inside ? v : zero;
        sums[3] += apart * (e_lj - v), sums[5] += apart * v;
    } else {
        sums[3] += apart * e_lj;
    }
}

// The six lane sums added to the energies.
template <class V>
[[gnu::always_inline]] inline void add_lane_sums(const V (&lanes)[6], Pair_energies& sums)
{
    sums.Lennard_Jones += lane_sum(lanes[0]), sums.coulomb += lane_sum(lanes[1]), sums.induction += lane_sum(lanes[2]);
    sums.apart_van_der_Waals += lane_sum(lanes[3]), sums.apart_coulomb += lane_sum(lanes[4]),
        sums.apart_induction += lane_sum(lanes[5]);
}

// The energies of one block: its pairs gathered, then summed in lanes without a branch.
template <class V, int mode>
[[gnu::always_inline]] inline void add_block_energies(const Pair_block& block, const Kernel_atom* atoms,
                                                      const Energy_atom* extra, const Constant_lanes<V>& c,
                                                      const Axis_lanes<V> (&axis)[3], V (&sums)[6])
{
    constexpr int size = Pair_block::capacity;
    alignas(64) double dx[size], dy[size], dz[size], qq[size], A[size], B[size], alpha_q2[size], apart[size];
    const Kernel_atom& ai = atoms[block.atom];
    const Energy_atom& ei = extra[block.atom];
    for (int e = 0; e < size; ++e) {
        const Pair_entry& entry = block.entries[e];
        const Kernel_atom& aj = atoms[entry.partner];
        const Energy_atom& ej = extra[entry.partner];
        dx[e] = ai.x - aj.x, dy[e] = ai.y - aj.y, dz[e] = ai.z - aj.z;
        qq[e] = ai.q * aj.q, A[e] = entry.A, B[e] = entry.B;
        alpha_q2[e] = ei.polarisability * aj.q * aj.q + ej.polarisability * ai.q * ai.q;
        apart[e] = ei.molecule != ej.molecule ? 1 : 0;
    }
    for (int e = 0; e < size; e += static_cast<int>(sizeof(V) / sizeof(double))) {
        const V x = image_of<mode, V>(load<V>(dx + e), axis[0]);
        const V y = image_of<mode, V>(load<V>(dy + e), axis[1]);
        const V z = image_of<mode, V>(load<V>(dz + e), axis[2]);
        const V r2 = x * x + y * y + z * z + softening;
        V inv_r, inv_r2;
        inverse_powers<V>(r2, inv_r, inv_r2);
        add_energy_lanes<V>(r2, inv_r, inv_r2, load<V>(A + e), load<V>(B + e), load<V>(qq + e), load<V>(alpha_q2 + e),
                            load<V>(apart + e), c, sums);
    }
}

template <class V, int mode>
bool walk_energies(const Pair_block* blocks, long first, long last, const Kernel_atom* atoms, const Energy_atom* extra,
                   unsigned count, const Constants& constants, const Axes& axes, Pair_energies& sums)
{
    const Constant_lanes<V> c(constants);
    const Axis_lanes<V> axis[3] = {Axis_lanes<V>(axes.axis[0]), Axis_lanes<V>(axes.axis[1]),
                                   Axis_lanes<V>(axes.axis[2])};
    V lanes[6];
    for (V& l : lanes)
        l = splat<V>(0);
    bool all_named = true;
    for (long n = first; n < last; ++n) {
        if (!names_atoms(blocks[n], count)) {
            all_named = false;
            continue;
        }
        add_block_energies<V, mode>(blocks[n], atoms, extra, c, axis, lanes);
    }
    add_lane_sums(lanes, sums);
    return all_named;
}

// The pair factors of the first count distances of a scratch (count a multiple of the lanes):
// each distance becomes its force components in place, which are added to sum, and the virial
// terms (scalar, x, y, z) to virial for the long-range force.
template <class V, Task T, Switch_group S, class Scratch>
[[gnu::always_inline]] inline void add_pair_factors(Scratch& l, int count, const Constant_lanes<V>& c, V (&sum)[3],
                                                    V (&virial)[4])
{
    for (int e = 0; e < count; e += static_cast<int>(sizeof(V) / sizeof(double))) {
        const V dx = load<V>(l.dx + e), dy = load<V>(l.dy + e), dz = load<V>(l.dz + e);
        const V r2 = load<V>(l.r2 + e);
        const V f = pair_factor<V, T, S>(r2, load<V>(l.inv_r + e), load<V>(l.inv_r2 + e), load<V>(l.A + e),
                                         load<V>(l.B + e), load<V>(l.qq + e), c);
        const V gx = f * dx, gy = f * dy, gz = f * dz;
        store<V>(l.dx + e, gx), store<V>(l.dy + e, gy), store<V>(l.dz + e, gz);
        sum[0] += gx, sum[1] += gy, sum[2] += gz;
        if constexpr (T == Task::long_force) {
            virial[0] += f * r2, virial[1] += gx * dx, virial[2] += gy * dy, virial[3] += gz * dz;
        }
    }
}

template <class V, Task T, Switch_group S, int mode>
[[gnu::always_inline]] inline void evaluate(Batch& b, const Constants& constants, const Axes& axes)
{
    const Constant_lanes<V> c(constants);
    constexpr int lanes = sizeof(V) / sizeof(double);
    const Axis_lanes<V> ax(axes.axis[0]), ay(axes.axis[1]), az(axes.axis[2]);
    // Two passes with short bodies, so that many independent lanes are in flight at once.
    for (int e = 0; e < Batch::size; e += lanes) {
        const V dx = image_of<mode, V>(load<V>(b.dx + e), ax);
        const V dy = image_of<mode, V>(load<V>(b.dy + e), ay);
        const V dz = image_of<mode, V>(load<V>(b.dz + e), az);
        const V r2 = dx * dx + dy * dy + dz * dz + softening;
        V inv_r, inv_r2;
        inverse_powers<V>(r2, inv_r, inv_r2);
        store<V>(b.dx + e, dx), store<V>(b.dy + e, dy), store<V>(b.dz + e, dz);
        store<V>(b.r2 + e, r2), store<V>(b.inv_r + e, inv_r), store<V>(b.inv_r2 + e, inv_r2);
    }
    V sum[3], virial[4];
    std::fill_n(sum, 3, splat<V>(0)), std::fill_n(virial, 4, splat<V>(0));
    add_pair_factors<V, T, S>(b, Batch::size, c, sum, virial);
    b.sum[0] = lane_sum(sum[0]), b.sum[1] = lane_sum(sum[1]), b.sum[2] = lane_sum(sum[2]);
    b.virial = {lane_sum(virial[0]), lane_sum(virial[1]), lane_sum(virial[2]), lane_sum(virial[3])};
}

} // namespace

} // namespace CX
