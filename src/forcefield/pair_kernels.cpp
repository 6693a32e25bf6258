/*
 * Adds the Lennard-Jones and Coulomb forces of listed atom pairs to the forces in Kernel_atoms,
 * and for the long-range task their virial too. The public functions resolve the image mode, pick
 * an instantiation of run from a table and pass it the list; run builds the constants and sends
 * the items through walk, two_pairs and pair_factor. Forces accumulate from call to call, so they
 * must be zeroed before the first kernel of an evaluation. An entry acts on both its atoms with
 * opposite signs, so a pair listed twice counts twice. Reference_kernel evaluates the same
 * formulas serially, pair by pair, without lanes or tables.
 */
#include "forcefield/pair_kernels.h"

#include "core/user.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace CX
{

// Positions and forces keep the same length: the kernels use one atom index for both and size the
// thread buffers from forces.
void Kernel_atoms::resize(int count)
{
    atoms.resize(count);
    forces.resize(count);
}

void Kernel_atoms::zero_forces() { std::fill(forces.begin(), forces.end(), Kernel_force{}); }

// On an unknown kind the result is false and group keeps its old value, so the caller must test
// the result before using it.
bool switch_group_of(int switch_kind, Switch_group& group)
{
    if (switch_kind >= 1 && switch_kind <= 4)
        group = Switch_group::cutoff;
    else if (switch_kind == 5)
        group = Switch_group::cubic;
    else if (switch_kind == 6)
        group = Switch_group::degree_11;
    else
        return false;
    return true;
}

namespace
{

constexpr double coulomb_constant = 332.05382;
// Added to every squared distance, so that two atoms at the same point, or an empty slot naming
// its own atom, give large but finite inverse powers instead of a division by zero.
constexpr double softening = 1e-6;
// Modes 0 to 6, the size of the kernel tables. A new mode needs a branch in both image functions
// as well as a larger count here.
constexpr int image_modes = 7;

// Cut-off Rc = Rm, limited to half the shortest box edge.
double cutoff_of(const Kernel_setup& setup)
{
    double Rc = setup.cutoff;
    // With a cut-off of 12 and edges 20, 30 and 30, Rc becomes 10, so that no partner can interact
    // through two of its images along one axis.
    if (setup.box)
        for (double L : setup.edge)
            Rc = std::min(Rc, 0.5 * L);
    return Rc;
}

// ---- periodic images, one axis ----

struct Axis {
    // The reciprocals are computed once per call, so the inner loop folds separations without
    // dividing.
    double L = 0, inv_L = 0, half_L = 0, two_over_L = 0, offset = 0;
};

// Folds one component of a separation back towards the nearest image. The mode is a template
// argument, so the choice costs nothing per pair; modes differ in how far outside the box a
// separation may lie.
template <int mode>
inline double image(double d, const Axis& a)
{
    if constexpr (mode == 0) {
        return d;
    } else if constexpr (mode == 1) {
        const double s = d * a.inv_L;
        // Truncation drops the fraction towards zero, so half is added on the side of the sign to
        // round to nearest: s = -0.7 gives -1.2, then -1, and d becomes 0.3 L.
        return d - static_cast<int>(s > 0 ? s + 0.5 : s - 0.5) * a.L;
    } else if constexpr (mode == 2) {
        // Shifts by one edge at most, so the result is the nearest image only while |d| is at most
        // 1.5 L.
        return d > a.half_L ? d - a.L : (d < -a.half_L ? d + a.L : d);
    } else if constexpr (mode == 3) {
        return std::abs(d) > a.half_L ? (d >= 0 ? d - a.L : d + a.L) : d;
    } else if constexpr (mode == 4) {
        // 0.6 L truncates 1.2 to 1 and gives -0.4 L, but 1.2 L truncates 2.4 to 2 and gives -0.8
        // L, so one pass suffices only for |d| below L.
        return d - static_cast<int>(d * a.two_over_L) * a.L;
    } else if constexpr (mode == 5) {
        // The second pass repairs what the first overshoots: 1.2 L becomes -0.8 L, then 0.2 L.
        return image<4>(image<4>(d, a), a);
    } else {
        // A whole-number offset large enough to keep the sum positive makes truncation act as
        // floor, with no test of the sign. With offset 10, d = -0.7 L gives 9.8, then 9, a shift
        // of -1 and a result of 0.3 L.
        return d - (static_cast<int>(d * a.inv_L + a.offset + 0.5) - a.offset) * a.L;
    }
}

// ---- lanes: one double, or two packed in one SSE2 register ----

using v2d = double __attribute__((vector_size(16)));

inline double sqrt_of(double x) { return std::sqrt(x); }
inline v2d sqrt_of(v2d x)
{
#if defined(__SSE2__)
    return _mm_sqrt_pd(x);
#else
    return v2d{std::sqrt(x[0]), std::sqrt(x[1])};
#endif
}
inline double lane(double x, int) { return x; }
inline double lane(v2d x, int k) { return x[k]; }
template <class V>
V splat(double x)
{
    if constexpr (std::is_same_v<V, double>)
        return x;
    else
        return V{x, x};
}
// The comparisons select lane by lane for packed values, so one pair can be clamped while its
// neighbour is not.
template <class V>
V clamp01(V x)
{
    const V zero = splat<V>(0), one = splat<V>(1);
    x = x < zero ? zero : x;
    return x > one ? one : x;
}

// The long-range task cuts both force terms at Rc and collects the virial. The switched tasks cut
// only the Coulomb term there, leave the Lennard-Jones term to the switch and collect no virial.
enum class Task { long_force, switched_blocks, switched_records };

// The constants of one call, broadcast to the lanes.
template <class V>
struct Constants {
    V Rc2, k, inv_Rc3;
    V R2, Rin2, inv_span2; // cubic switch
    V Rin, inv_w;          // degree-11 switch
    Axis axis[3];

    // R and w must give finite reciprocals even when no switch reads them, which is why the
    // long-range call passes 0 and 1.
    Constants(const Kernel_setup& setup, double R, double w)
    {
        const double Rc = cutoff_of(setup);
        Rc2 = splat<V>(Rc * Rc);
        k = splat<V>(coulomb_constant / setup.dielectric);
        inv_Rc3 = splat<V>(1.0 / (Rc * Rc * Rc));
        const double rin = R - w;
        R2 = splat<V>(R * R);
        Rin2 = splat<V>(rin * rin);
        inv_span2 = splat<V>(1.0 / (R * R - rin * rin));
        Rin = splat<V>(rin);
        inv_w = splat<V>(1.0 / w);
        for (int c = 0; c < 3; ++c) {
            // Without a box the edges are not read and the reciprocals stay 0; mode 0 then uses
            // none of them.
            const double L = setup.box ? setup.edge[c] : 0;
            axis[c] = {L, setup.box ? 1.0 / L : 0, 0.5 * L, setup.box ? 2.0 / L : 0, setup.image_offset};
        }
    }
};

template <class V, Switch_group S>
inline V switch_factor(V r2, V inv_r, const Constants<V>& c)
{
    if constexpr (S == Switch_group::cutoff) {
        return splat<V>(1);
    } else if constexpr (S == Switch_group::cubic) {
        // η clamped to [0, 1] gives exactly 1 inside Rin and 0 beyond R.
        const V eta = clamp01<V>((r2 - c.Rin2) * c.inv_span2);
        // Works on squared distance, so it needs no root. With R = 10 and w = 2, r2 = 82 gives eta
        // = (82 - 64) / 36 = 0.5 and a factor of 0.5.
        return 1.0 - eta * eta * (3.0 - 2.0 * eta);
    } else {
        // r2 times 1/r is r, which saves a second square root.
        const V t = clamp01<V>((r2 * inv_r - c.Rin) * c.inv_w);
        const V u = 1.0 - t;
        const V u3 = u * u * u;
        // Sixth power times a fifth-degree polynomial, hence degree 11. Halfway, at t = 0.5, it is
        // 1/64 times 32, or 0.5.
        return u3 * u3 * (1.0 + t * (6.0 + t * (21.0 + t * (56.0 + t * (126.0 + t * 252.0)))));
    }
}

// The scalar factor f of the pair force f·d, for one or two pairs at once.
template <class V, Task T, Switch_group S>
inline V pair_factor(V r2, V A, V B, V qq, const Constants<V>& c)
{
    const V zero = splat<V>(0);
    const V inv_r2 = 1.0 / r2;
    const V inv_r = sqrt_of(inv_r2);
    const V inv_r6 = inv_r2 * inv_r2 * inv_r2;
    // Derivative of A/r^12 - B/r^6 divided by r, so multiplying by the separation gives the force.
    // It is positive, hence repulsive, at short range and zero where r^6 = 2A/B: for A = 1 and B =
    // 2 that is r = 1.
    const V f_LJ = 6.0 * (2.0 * A * inv_r6 - B) * inv_r6 * inv_r2;
    const auto inside = r2 < c.Rc2;
    // Subtracting 1/Rc^3 brings the Coulomb force to zero at Rc instead of letting it jump. For Rc
    // = 10 and r = 5 the bracket is 0.008 - 0.001 = 0.007.
    const V f_C = inside ? c.k * qq * (inv_r * inv_r2 - c.inv_Rc3) : zero;
    V f;
    if constexpr (T == Task::long_force)
        f = inside ? f_LJ + f_C : zero;
    else
        f = switch_factor<V, S>(r2, inv_r, c) * (f_LJ + f_C);
    // A negative A marks an empty slot. Its force is computed like the others and discarded here,
    // which avoids a branch per pair.
    return A >= zero ? f : zero;
}

// Where one thread adds its forces and virial.
struct Sink {
    Kernel_force* forces;
    Kernel_virial virial;
};

// Two entries of central atom i: partners j[0], j[1] with their coefficients. Adds the pair
// forces to j and returns the force on i in fi.
template <class V, Task T, Switch_group S, int mode>
inline void two_pairs(const Kernel_atom& ai, const Kernel_atom* atoms, const int j[2], const float A[2],
                      const float B[2], const Constants<V>& c, Sink& sink, double fi[3])
{
    double d[2][3];
    for (int k = 0; k < 2; ++k) {
        const Kernel_atom& aj = atoms[j[k]];
        d[k][0] = image<mode>(ai.x - aj.x, c.axis[0]);
        d[k][1] = image<mode>(ai.y - aj.y, c.axis[1]);
        d[k][2] = image<mode>(ai.z - aj.z, c.axis[2]);
    }
    // The lanes are applied one after the other, so a partner that occurs in both receives both
    // forces.
    auto apply = [&](int k, double f, double r2) {
        const double g[3] = {f * d[k][0], f * d[k][1], f * d[k][2]};
        Kernel_force& fj = sink.forces[j[k]];
        fj.x -= g[0];
        fj.y -= g[1];
        fj.z -= g[2];
        fi[0] += g[0];
        fi[1] += g[1];
        fi[2] += g[2];
        if constexpr (T == Task::long_force) {
            // r2 includes the softening, so the total exceeds the sum of the three components by f
            // times 1e-6 per pair.
            sink.virial.total += f * r2;
            sink.virial.x += g[0] * d[k][0];
            sink.virial.y += g[1] * d[k][1];
            sink.virial.z += g[2] * d[k][2];
        }
    };
    if constexpr (std::is_same_v<V, double>) {
        for (int k = 0; k < 2; ++k) {
            const double r2 = d[k][0] * d[k][0] + d[k][1] * d[k][1] + d[k][2] * d[k][2] + softening;
            apply(k, pair_factor<V, T, S>(r2, A[k], B[k], ai.q * atoms[j[k]].q, c), r2);
        }
    } else {
        const V dx = {d[0][0], d[1][0]}, dy = {d[0][1], d[1][1]}, dz = {d[0][2], d[1][2]};
        const V r2 = dx * dx + dy * dy + dz * dz + softening;
        const V qq = ai.q * V{atoms[j[0]].q, atoms[j[1]].q};
        const V f = pair_factor<V, T, S>(r2, V{A[0], A[1]}, V{B[0], B[1]}, qq, c);
        apply(0, lane(f, 0), lane(r2, 0));
        apply(1, lane(f, 1), lane(r2, 1));
    }
}

template <class V, Task T, Switch_group S, int mode>
void walk(const Pair_block& block, const Kernel_atom* atoms, const Constants<V>& c, Sink& sink)
{
    const Kernel_atom& ai = atoms[block.atom];
    double fi[3] = {0, 0, 0};
    // Entries are taken two at a time, so the capacity must be even.
    for (int e = 0; e < Pair_block::capacity; e += 2) {
        const Pair_entry& p = block.entries[e];
        const Pair_entry& q = block.entries[e + 1];
        const int j[2] = {p.partner, q.partner};
        const float A[2] = {p.A, q.A}, B[2] = {p.B, q.B};
        two_pairs<V, T, S, mode>(ai, atoms, j, A, B, c, sink, fi);
    }
    // The central atom's force is gathered locally and added once, after the partners have been
    // updated.
    Kernel_force& f = sink.forces[block.atom];
    f.x += fi[0];
    f.y += fi[1];
    f.z += fi[2];
}

template <class V, Task T, Switch_group S, int mode>
void walk(const Pair_record& record, const Kernel_atom* atoms, const Constants<V>& c, Sink& sink)
{
    double fi[3] = {0, 0, 0};
    const int j[2] = {record.partner_1, record.partner_2};
    const float A[2] = {record.A1, record.A2}, B[2] = {record.B1, record.B2};
    two_pairs<V, T, S, mode>(atoms[record.atom], atoms, j, A, B, c, sink, fi);
    Kernel_force& f = sink.forces[record.atom];
    f.x += fi[0];
    f.y += fi[1];
    f.z += fi[2];
}

void add_to(Kernel_virial& sum, const Kernel_virial& v)
{
    sum.total += v.total;
    sum.x += v.x;
    sum.y += v.y;
    sum.z += v.z;
}

// Runs the walk over a list on the calling thread, or on several threads with a force buffer
// each, summed afterwards in thread order so that results do not depend on timing.
template <class V, Task T, Switch_group S, int mode, class List>
void run(const Kernel_setup& setup, double R, double w, Kernel_atoms& atoms, const List& list, Kernel_virial& virial)
{
    const Constants<V> c(setup, R, w);
    const Kernel_atom* positions = atoms.atoms.data();
    const int threads = std::max(1, setup.threads);
    // Adds straight into the shared forces, without buffers or a summing pass. Only this path
    // calls the clock, once per block of the long-range task.
    if (threads == 1) {
        Sink sink{atoms.forces.data(), {}};
        for (const auto& item : list) {
            if constexpr (T == Task::long_force)
                if (setup.clock)
                    setup.clock->clock();
            walk<V, T, S, mode>(item, positions, c, sink);
        }
        add_to(virial, sink.virial);
        return;
    }
    // Buffers are kept in atoms between calls, so repeated calls reuse their memory.
    atoms.thread_forces.resize(threads);
    std::vector<Kernel_virial> virials(threads);
    const long count = static_cast<long>(list.size());
#pragma omp parallel num_threads(threads)
    {
        const int t = omp_get_thread_num();
        std::vector<Kernel_force>& buffer = atoms.thread_forces[t];
        // Each thread clears its own buffer, since it still holds the forces of an earlier call.
        buffer.assign(atoms.forces.size(), Kernel_force{});
        Sink sink{buffer.data(), {}};
#pragma omp for schedule(static)
        // The static schedule fixes which items each thread gets. Another thread count groups the
        // additions differently, so the last digits may change with it.
        for (long n = 0; n < count; ++n)
            walk<V, T, S, mode>(list[n], positions, c, sink);
        virials[t] = sink.virial;
#pragma omp barrier
#pragma omp for schedule(static)
        // Starts only when all buffers are full, and is divided by atom, so no two threads write
        // the same force. It sums over the actual team size, because buffers beyond a smaller team
        // may hold old values.
        for (long a = 0; a < static_cast<long>(atoms.forces.size()); ++a)
            for (int u = 0; u < omp_get_num_threads(); ++u) {
                atoms.forces[a].x += atoms.thread_forces[u][a].x;
                atoms.forces[a].y += atoms.thread_forces[u][a].y;
                atoms.forces[a].z += atoms.thread_forces[u][a].z;
            }
    }
    for (const Kernel_virial& v : virials)
        add_to(virial, v);
}

// ---- the kernel tables: one instantiation per (family, image mode) ----

template <class V, Task T, Switch_group S, class List>
using Kernel = void (*)(const Kernel_setup&, double, double, Kernel_atoms&, const List&, Kernel_virial&);

template <class V, Task T, Switch_group S, class List, int... modes>
constexpr std::array<Kernel<V, T, S, List>, image_modes> table(std::integer_sequence<int, modes...>)
{
    // Modes expand in order from 0, so the table index is the image mode.
    return {&run<V, T, S, modes, List>...};
}

template <class V, Task T, Switch_group S, class List>
constexpr auto kernels = table<V, T, S, List>(std::make_integer_sequence<int, image_modes>{});

// The image mode a call runs: 0 without a box; -1 (nothing) for an unknown mode.
int mode_of(const Kernel_setup& setup)
{
    if (!setup.box)
        return 0;
    // The result indexes the kernel tables directly, so a caller must reject -1 first.
    return setup.image_mode >= 0 && setup.image_mode < image_modes ? setup.image_mode : -1;
}

template <Task T, class List>
bool run_switched(Switch_group group, const Kernel_setup& setup, double R, double w, Kernel_atoms& atoms,
                  const List& list)
{
    const int mode = mode_of(setup);
    if (mode < 0)
        return false;
    // run requires a virial, but the switched tasks add nothing to it.
    Kernel_virial unused;
    switch (group) {
    case Switch_group::cutoff:
        kernels<v2d, T, Switch_group::cutoff, List>[mode](setup, R, w, atoms, list, unused);
        break;
    case Switch_group::cubic:
        kernels<v2d, T, Switch_group::cubic, List>[mode](setup, R, w, atoms, list, unused);
        break;
    case Switch_group::degree_11:
        kernels<v2d, T, Switch_group::degree_11, List>[mode](setup, R, w, atoms, list, unused);
        break;
    }
    return true;
}

} // namespace

// Returns false, with forces and virial untouched, when a box is set and its image mode is
// unknown. packed chooses two lanes or one for the same formulas.
bool add_long_force(bool packed, const Kernel_setup& setup, Kernel_atoms& atoms, const Pair_blocks& blocks,
                    Kernel_virial& virial)
{
    const int mode = mode_of(setup);
    if (mode < 0)
        return false;
    constexpr auto T = Task::long_force;
    constexpr auto S = Switch_group::cutoff;
    if (packed)
        kernels<v2d, T, S, Pair_blocks>[mode](setup, 0, 1, atoms, blocks, virial);
    else
        kernels<double, T, S, Pair_blocks>[mode](setup, 0, 1, atoms, blocks, virial);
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

// ---- the reference kernel: one pair at a time, as the formulas read ----

namespace Reference_kernel
{

// Same modes as the template above, but truncating in floating point rather than through int.
// Numbers outside 0 to 5 take the last formula, so the callers filter unknown modes beforehand.
double image(int mode, double d, double L, double offset)
{
    const double s = d / L;
    switch (mode) {
    case 0:
        return d;
    case 1:
        return d - std::trunc(s > 0 ? s + 0.5 : s - 0.5) * L;
    case 2:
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
        return d - std::trunc(2 * d / L) * L;
    case 5:
        return image(4, image(4, d, L, offset), L, offset);
    default:
        return d - (std::trunc(s + offset + 0.5) - offset) * L;
    }
}

double switch_factor(Switch_group group, double r2, double R, double w)
{
    const double Rin = R - w;
    switch (group) {
    case Switch_group::cutoff:
        return 1;
    case Switch_group::cubic: {
        if (r2 > R * R)
            return 0;
        if (r2 <= Rin * Rin)
            return 1;
        // Reached only for r2 above Rin squared and at most R squared, so the divisor is positive;
        // the early returns replace the clamp of the fast version.
        const double eta = (r2 - Rin * Rin) / (R * R - Rin * Rin);
        return 1 - 3 * eta * eta + 2 * eta * eta * eta;
    }
    case Switch_group::degree_11: {
        const double r = std::sqrt(r2);
        if (r > R)
            return 0;
        if (r <= Rin)
            return 1;
        const double t = (r - Rin) / w;
        return std::pow(1 - t, 6) *
               (1 + 6 * t + 21 * t * t + 56 * std::pow(t, 3) + 126 * std::pow(t, 4) + 252 * std::pow(t, 5));
    }
    }
    return 0;
}

namespace
{

// virial is null for the switching forces, which tells one_pair to skip it.
struct Pair_input {
    const Kernel_setup& setup;
    Kernel_atoms& atoms;
    Task task;
    Switch_group group;
    double R, w;
    Kernel_virial* virial;
};

// Writes directly to the shared forces, so pairs must be handled by one thread at a time.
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
    const double f_LJ = 6 * (2 * A / std::pow(r, 6) - B) / std::pow(r, 8);
    const double f_C = coulomb_constant / s.dielectric * ai.q * aj.q * (1 / (r * r2) - 1 / (Rc * Rc * Rc));
    const bool inside = r2 < Rc * Rc;
    double f = 0;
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
        in.virial->total += f * r2;
        in.virial->x += f * d[0] * d[0];
        in.virial->y += f * d[1] * d[1];
        in.virial->z += f * d[2] * d[2];
    }
}

void walk_blocks(const Pair_input& in, const Pair_blocks& blocks)
{
    // An unknown mode adds nothing, as in the fast kernels, but the caller gets no result telling
    // it so.
    if (in.setup.box && (in.setup.image_mode < 0 || in.setup.image_mode >= image_modes))
        return;
    for (const Pair_block& block : blocks)
        for (const Pair_entry& e : block.entries)
            one_pair(in, block.atom, e.partner, e.A, e.B);
}

} // namespace

void add_long_force(const Kernel_setup& setup, Kernel_atoms& atoms, const Pair_blocks& blocks, Kernel_virial& virial)
{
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
    // A record is two independent pairs sharing one atom, and either is skipped by a negative A.
    for (const Pair_record& r : records) {
        one_pair(in, r.atom, r.partner_1, r.A1, r.B1);
        one_pair(in, r.atom, r.partner_2, r.A2, r.B2);
    }
}

} // namespace Reference_kernel

} // namespace CX
