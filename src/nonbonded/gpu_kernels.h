// The GPU force kernels, written once: nvcc compiles them for the device, the host compiler for
// the processor stand-in, which runs the grid of blocks and threads as loops. Each kernel is the
// work of one thread at its place in the grid. Single precision throughout.
#pragma once

#include "nonbonded/gpu_records.h"

#if defined(__CUDACC__)
#define CX_GPU_FUNCTION __host__ __device__ inline
#else
#include <cmath>
#define CX_GPU_FUNCTION inline
#endif

namespace CX
{

// The kernels that the host drivers launch, each with 32 threads per block.
enum class Gpu_kernel {
    clear_force_parts,
    sum_force_parts,
    nonbonded_force_GB,
    nonbonded_force_periodic,
    nonbonded_force_plain,
    nonbonded_force_index_GB,
    nonbonded_force_index_periodic,
    nonbonded_force_index_plain,
    water_nonbonded_force_periodic,
    water_nonbonded_force_plain,
    all_with_all_force_GB,
    all_with_all_force_periodic,
    all_with_all_force_plain,
    Born_radii_force,
};
constexpr int gpu_kernel_count = 14;
constexpr int gpu_block_threads = 32;

// blockIdx.x, threadIdx.x and gridDim.x of one thread.
struct Grid_place {
    unsigned block, thread, blocks;
};

namespace gpu
{

// Device threads add to shared forces atomically; the stand-in runs one thread at a time.
CX_GPU_FUNCTION void add_atomic(float* to, float value)
{
#if defined(__CUDA_ARCH__)
    atomicAdd(to, value);
#else
    *to += value;
#endif
}

// The device takes the hardware's approximate base-2 exponential and reciprocal square root;
// the stand-in the exact ones, so that it can be compared with the processor paths.
CX_GPU_FUNCTION float exp_approximate(float x)
{
#if defined(__CUDA_ARCH__)
    return __expf(x);
#else
    return std::exp(x);
#endif
}

CX_GPU_FUNCTION float rsqrt_approximate(float x)
{
#if defined(__CUDA_ARCH__)
    return rsqrtf(x);
#else
    return 1.0f / std::sqrt(x);
#endif
}

// The nearest whole number, halves away from zero.
CX_GPU_FUNCTION float round_away(float x) { return x > 0 ? float(int(x + 0.5f)) : float(int(x - 0.5f)); }

template <typename T>
CX_GPU_FUNCTION T* row_of(T* first, int pitch, int row)
{
    return reinterpret_cast<T*>(reinterpret_cast<char*>(first) + static_cast<long long>(row) * pitch);
}

template <typename T>
CX_GPU_FUNCTION const T* row_of(const T* first, int pitch, int row)
{
    return reinterpret_cast<const T*>(reinterpret_cast<const char*>(first) + static_cast<long long>(row) * pitch);
}

// d = x_i − x_j as the nearest image in a periodic box (per axis), and r² softened.
template <int periodicity>
CX_GPU_FUNCTION float separation(const Cuda_in& in, const Atom_d& i, const Atom_d& j, float softening, float d[3])
{
    d[0] = i.x - j.x, d[1] = i.y - j.y, d[2] = i.z - j.z;
    if (periodicity == 3) {
        const float L[3] = {in.box_length, in.box_length_y, in.box_length_z};
        for (int c = 0; c < 3; ++c)
            d[c] -= L[c] * round_away(d[c] / L[c]);
    }
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + softening;
}

struct Pair_scale {
    float q = 1, r12 = 1, r6 = 1;
};

CX_GPU_FUNCTION Pair_scale coupling(const Cuda_in& in, int part_i, int part_j)
{
    Pair_scale s;
    if (part_i != part_j)
        s.q = in.lambda_q, s.r12 = in.lambda_12, s.r6 = in.lambda_6;
    return s;
}

// F/r of one pair at softened r²: shifted-force Coulomb inside the cut-off, Lennard-Jones, and in
// the generalized-Born variants Still's pair term, whose derivative by the Born radii goes to
// dE_dR (Rj·D for i, Ri·D for j).
template <bool GB>
CX_GPU_FUNCTION float pair_force(const Cuda_in& in, const Atom_d& i, const Atom_d& j, float r2, float A, float B,
                                 Pair_scale s, float dE_dR[2])
{
    const float inv_r = rsqrt_approximate(r2), inv_r2 = inv_r * inv_r, inv_r6 = inv_r2 * inv_r2 * inv_r2;
    float f = 0;
    if (r2 < in.cutoff * in.cutoff) {
        const float Rc = in.cutoff;
        f += s.q * in.coulomb_factor * i.charge * j.charge * (inv_r * inv_r2 - 1 / (Rc * Rc * Rc));
    }
    f += 12 * s.r12 * A * inv_r6 * inv_r6 * inv_r2 - 6 * s.r6 * B * inv_r6 * inv_r2;
    if (GB) {
        const float RR = i.Born_radius * j.Born_radius;
        const float x = r2 * in.inverse_F / RR, e = exp_approximate(-x);
        const float f2 = r2 + RR * e, inv_f = rsqrt_approximate(f2);
        const float E = in.GB_factor * i.charge * j.charge * inv_f;
        const float inv_f2 = inv_f * inv_f;
        f += 2 * E * (1 - e * in.inverse_F) * inv_f2;
        const float D = -E * e * (1 + x) * inv_f2;
        dE_dR[0] = j.Born_radius * D, dE_dR[1] = i.Born_radius * D;
    }
    return f;
}

// The partial-force row that takes a partner's reaction: different for the threads of a block.
CX_GPU_FUNCTION Force_d* part_of(const Cuda_in& in, int entry, unsigned thread, int atom)
{
    const int row =
        static_cast<int>((thread + static_cast<unsigned>(entry)) % static_cast<unsigned>(in.force_part_rows));
    return row_of(in.force_parts_d, in.force_parts_pitch, row) + atom;
}

// The pair virial r²·(F/r) and its parts dx²·(F/r), …, summed over a thread's pairs.
struct Virial {
    float total = 0, x = 0, y = 0, z = 0;

    CX_GPU_FUNCTION void add(float f_over_r, float r2, const float d[3])
    {
        total += r2 * f_over_r;
        x += d[0] * d[0] * f_over_r, y += d[1] * d[1] * f_over_r, z += d[2] * d[2] * f_over_r;
    }

    CX_GPU_FUNCTION void add_to(Cuda_out& out) const
    {
        add_atomic(&out.virial, total);
        add_atomic(&out.virial_x, x), add_atomic(&out.virial_y, y), add_atomic(&out.virial_z, z);
    }
};

CX_GPU_FUNCTION void add_force(Force_d* to, const float f[3], float w, bool with_w)
{
    add_atomic(&to->x, f[0]), add_atomic(&to->y, f[1]), add_atomic(&to->z, f[2]);
    if (with_w)
        add_atomic(&to->w, w);
}

} // namespace gpu

CX_GPU_FUNCTION void clear_force_parts(Grid_place g, const Cuda_in& in, Cuda_out&)
{
    for (unsigned i = g.block * gpu_block_threads + g.thread; i < in.n; i += g.blocks * gpu_block_threads)
        for (int r = 0; r < in.force_part_rows; ++r)
            gpu::row_of(in.force_parts_d, in.force_parts_pitch, r)[i] = Force_d{0, 0, 0, 0};
}

CX_GPU_FUNCTION void sum_force_parts(Grid_place g, const Cuda_in& in, Cuda_out&)
{
    for (unsigned i = g.block * gpu_block_threads + g.thread; i < in.n; i += g.blocks * gpu_block_threads) {
        Force_d sum = in.forces_d[i];
        for (int r = 0; r < in.force_part_rows; ++r) {
            const Force_d& part = gpu::row_of(in.force_parts_d, in.force_parts_pitch, r)[i];
            sum.x += part.x, sum.y += part.y, sum.z += part.z, sum.w += part.w;
        }
        in.forces_d[i] = sum;
    }
}

// One pair-list column per thread and pass: the column's atom with its listed partners inside the
// cut-off; partners' reactions go to the partial-force rows.
template <bool GB, int periodicity>
CX_GPU_FUNCTION void nonbonded_force_kernel(Grid_place g, const Cuda_in& in, Cuda_out& out)
{
    const float Rc2 = in.cutoff * in.cutoff;
    for (int p = 0; p < in.group_count; ++p) {
        const unsigned c = (p * g.blocks + g.block) * gpu_block_threads + g.thread;
        if (c >= in.listed_atoms)
            break;
        const int i = in.list_atoms_d[c];
        const Atom_d ai = in.atoms_d[i];
        float fi[3] = {0, 0, 0}, wi = 0;
        gpu::Virial virial;
        for (int row = 0; row < in.pair_list_rows; ++row) {
            const Pair_entry_d e = gpu::row_of(in.pair_list_d, in.pair_list_pitch_d, row)[c];
            if (static_cast<unsigned>(e.partner) >= in.n || e.A < 0)
                continue;
            const Atom_d aj = in.atoms_d[e.partner];
            float d[3], dE_dR[2] = {0, 0};
            const float r2 = gpu::separation<periodicity>(in, ai, aj, 1e-6f, d);
            if (r2 >= Rc2)
                continue;
            const float f = gpu::pair_force<GB>(in, ai, aj, r2, e.A, e.B, gpu::coupling(in, ai.part, aj.part), dE_dR);
            const float fj[3] = {-f * d[0], -f * d[1], -f * d[2]};
            gpu::add_force(gpu::part_of(in, row, g.thread, e.partner), fj, dE_dR[1], GB);
            fi[0] += f * d[0], fi[1] += f * d[1], fi[2] += f * d[2];
            wi += dE_dR[0];
            virial.add(f, r2, d);
        }
        gpu::add_force(in.forces_d + i, fi, wi, GB);
        virial.add_to(out);
    }
}

// Two atoms per thread against every atom through the pair table; each pair is computed from
// both sides, so a thread writes only its own atoms' forces.
template <bool GB, int periodicity>
CX_GPU_FUNCTION void nonbonded_force_index_kernel(Grid_place g, const Cuda_in& in, Cuda_out&)
{
    const unsigned t = g.block * gpu_block_threads + g.thread;
    const unsigned own[2] = {t, t + g.blocks * gpu_block_threads};
    for (unsigned i : own) {
        if (i >= in.n)
            continue;
        const Atom_d ai = in.atoms_d[i];
        float fi[3] = {0, 0, 0}, wi = 0;
        for (unsigned j = 0; j < in.n; ++j) {
            const Pair_entry_d e = in.pair_table_d[static_cast<long long>(j) * in.capacity + i];
            if (e.A < 0)
                continue;
            const Atom_d aj = in.atoms_d[j];
            float d[3], dE_dR[2] = {0, 0};
            const float r2 = gpu::separation<periodicity>(in, ai, aj, 1e-4f, d);
            const float f = gpu::pair_force<GB>(in, ai, aj, r2, e.A, e.B, gpu::Pair_scale{}, dE_dR);
            fi[0] += f * d[0], fi[1] += f * d[1], fi[2] += f * d[2];
            wi += dE_dR[0];
        }
        Force_d& to = in.forces_d[i];
        to.x += fi[0], to.y += fi[1], to.z += fi[2];
        if (GB)
            to.w += wi;
    }
}

// One water block per thread and pass: the nine site pairs of its molecule with each partner
// molecule, each inside the cut-off, coupled by the parts of the two oxygens.
template <int periodicity>
CX_GPU_FUNCTION void water_nonbonded_force_kernel(Grid_place g, const Cuda_in& in, Cuda_out& out)
{
    const float Rc2 = in.cutoff * in.cutoff;
    const float A[3] = {in.A_OO, in.A_OH, in.A_HH}, B[3] = {in.B_OO, in.B_OH, in.B_HH};
    for (int p = 0; p < in.group_count; ++p) {
        const unsigned c = (p * g.blocks + g.block) * gpu_block_threads + g.thread;
        if (c >= in.waters)
            break;
        const int o = in.water_atoms_d[c];
        float own[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
        gpu::Virial virial;
        for (int row = 0; row < in.water_list_rows; ++row) {
            const int partner = gpu::row_of(in.water_list_d, in.water_list_pitch_d, row)[c];
            // An empty place, or an oxygen without its two hydrogens among the atoms.
            if (partner < 0 || static_cast<unsigned>(partner) + 2 >= in.n)
                continue;
            const gpu::Pair_scale s = gpu::coupling(in, in.atoms_d[o].part, in.atoms_d[partner].part);
            for (int sa = 0; sa < 3; ++sa)
                for (int sb = 0; sb < 3; ++sb) {
                    const Atom_d ai = in.atoms_d[o + sa], aj = in.atoms_d[partner + sb];
                    float d[3], dE_dR[2];
                    const float r2 = gpu::separation<periodicity>(in, ai, aj, 1e-6f, d);
                    if (r2 >= Rc2)
                        continue;
                    const int hydrogens = (sa > 0) + (sb > 0);
                    const float f = gpu::pair_force<false>(in, ai, aj, r2, A[hydrogens], B[hydrogens], s, dE_dR);
                    const float fj[3] = {-f * d[0], -f * d[1], -f * d[2]};
                    gpu::add_force(gpu::part_of(in, row, g.thread, partner + sb), fj, 0, false);
                    for (int k = 0; k < 3; ++k)
                        own[sa][k] += f * d[k];
                    virial.add(f, r2, d);
                }
        }
        for (int sa = 0; sa < 3; ++sa)
            gpu::add_force(in.forces_d + o + sa, own[sa], 0, false);
        virial.add_to(out);
    }
}

// Launched by the all-with-all driver, which no force path selects: it computes nothing.
template <bool GB, int periodicity>
CX_GPU_FUNCTION void all_with_all_force_kernel(Grid_place, const Cuda_in&, Cuda_out&)
{
}

// The forces through the Born radii for the kernel 4ab·s·exp(−b·s²) (method 1, N = 4): one
// thread per atom, every other atom at s = r² + shift, with w = dE/dR of each atom, 0 for an atom
// whose radius is clamped.
CX_GPU_FUNCTION void Born_radii_force_kernel(Grid_place g, const Cuda_in& in, Cuda_out&)
{
    const unsigned i = g.block * gpu_block_threads + g.thread;
    if (i >= in.n)
        return;
    const Atom_d ai = in.atoms_d[i];
    const float wi = in.forces_d[i].w, two_c = 2 * in.inverse_coulomb, four_ab = 4 * in.a * in.b;
    const float gi = ai.Born_radius * ai.Born_radius * wi;
    float fi[3] = {0, 0, 0};
    for (unsigned j = 0; j < in.n; ++j) {
        if (j == i)
            continue;
        const Atom_d aj = in.atoms_d[j];
        float d[3];
        const float s = gpu::separation<0>(in, ai, aj, in.Born_shift, d);
        const float G = four_ab * s * gpu::exp_approximate(-in.b * s * s);
        const float gj = aj.Born_radius * aj.Born_radius * in.forces_d[j].w;
        const float K = G * two_c * (gi * aj.Born_volume + gj * ai.Born_volume);
        fi[0] += K * d[0], fi[1] += K * d[1], fi[2] += K * d[2];
    }
    gpu::add_force(in.forces_d + i, fi, 0, false);
}

// The work of one thread of a kernel.
CX_GPU_FUNCTION void run_gpu_kernel(Gpu_kernel kernel, Grid_place g, const Cuda_in& in, Cuda_out& out)
{
    switch (kernel) {
    case Gpu_kernel::clear_force_parts:
        clear_force_parts(g, in, out);
        break;
    case Gpu_kernel::sum_force_parts:
        sum_force_parts(g, in, out);
        break;
    case Gpu_kernel::nonbonded_force_GB:
        nonbonded_force_kernel<true, 0>(g, in, out);
        break;
    case Gpu_kernel::nonbonded_force_periodic:
        nonbonded_force_kernel<false, 3>(g, in, out);
        break;
    case Gpu_kernel::nonbonded_force_plain:
        nonbonded_force_kernel<false, 0>(g, in, out);
        break;
    case Gpu_kernel::nonbonded_force_index_GB:
        nonbonded_force_index_kernel<true, 0>(g, in, out);
        break;
    case Gpu_kernel::nonbonded_force_index_periodic:
        nonbonded_force_index_kernel<false, 3>(g, in, out);
        break;
    case Gpu_kernel::nonbonded_force_index_plain:
        nonbonded_force_index_kernel<false, 0>(g, in, out);
        break;
    case Gpu_kernel::water_nonbonded_force_periodic:
        water_nonbonded_force_kernel<3>(g, in, out);
        break;
    case Gpu_kernel::water_nonbonded_force_plain:
        water_nonbonded_force_kernel<0>(g, in, out);
        break;
    case Gpu_kernel::all_with_all_force_GB:
        all_with_all_force_kernel<true, 0>(g, in, out);
        break;
    case Gpu_kernel::all_with_all_force_periodic:
        all_with_all_force_kernel<false, 3>(g, in, out);
        break;
    case Gpu_kernel::all_with_all_force_plain:
        all_with_all_force_kernel<false, 0>(g, in, out);
        break;
    case Gpu_kernel::Born_radii_force:
        Born_radii_force_kernel(g, in, out);
        break;
    }
}

} // namespace CX
