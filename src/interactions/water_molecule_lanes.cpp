// The forces of the water models on many molecules, several of one model at once in lanes. This
// file is built without fused multiply-adds, so that each lane's arithmetic is that of one
// molecule alone.
#include "interactions/conventional_interactions.h"

#include "nonbonded/lane_exp.h"
#include "nonbonded/pair_list.h"

#include <algorithm>
#include <cmath>

namespace CX
{

namespace
{

// Molecules evaluated together, one to a lane.
constexpr int water_lanes = 8;

// The water model's constants, as water_molecule_terms reads them.
struct Water_model {
    double ReqvOH, ReqvHH, RlimOH, rho, D, b, c, d, limit_factor;
};

// A batch of molecules: the sites' coordinates (O, H1, H2; x, y, z), then their forces and the
// four virial terms of each molecule.
struct Water_batch {
    alignas(64) double site[9][water_lanes];
    alignas(64) double force[9][water_lanes];
    alignas(64) double virial[4][water_lanes];
};

// The arithmetic of water_molecule_terms lane by lane, each operation in its order there and
// without fused multiply-adds (this file is built without contraction), so that every lane's
// result is the one a molecule gets alone.
[[gnu::always_inline]] inline void water_lane_forces(const Water_model& k, Water_batch& w)
{
    alignas(64) double d[3][3][water_lanes], r[3][water_lanes], delta[3][water_lanes];
#pragma omp simd
    for (int l = 0; l < water_lanes; ++l)
        for (int c = 0; c < 3; ++c) {
            d[0][c][l] = w.site[3 + c][l] - w.site[c][l];
            d[1][c][l] = w.site[6 + c][l] - w.site[c][l];
            d[2][c][l] = w.site[6 + c][l] - w.site[3 + c][l];
        }
#pragma omp simd
    for (int l = 0; l < water_lanes; ++l)
        for (int s = 0; s < 3; ++s) {
            r[s][l] = std::sqrt(d[s][0][l] * d[s][0][l] + d[s][1][l] * d[s][1][l] + d[s][2][l] * d[s][2][l]);
            delta[s][l] = r[s][l] - (s < 2 ? k.ReqvOH : k.ReqvHH);
        }
#pragma omp simd
    for (int l = 0; l < water_lanes; ++l) {
        double M[2];
        // Both forms in every lane, the one that holds kept.
        for (int s = 0; s < 2; ++s) {
            const double e = lane_exp(-k.rho * delta[s][l]);
            const double morse = 2 * k.D * k.rho * e * (1 - e), harmonic = 2 * k.D * k.limit_factor * delta[s][l];
            M[s] = r[s][l] < k.RlimOH ? morse : harmonic;
        }
        const double D1 = delta[0][l], D2 = delta[1][l], D3 = delta[2][l];
        const double X1 = -(M[0] + k.c * D3 + k.d * D2) / r[0][l];
        const double X2 = -(M[1] + k.c * D3 + k.d * D1) / r[1][l];
        const double Y = -(k.b * D3 + k.c * (D1 + D2)) / r[2][l];
        for (int c = 0; c < 3; ++c) {
            const double d1 = d[0][c][l], d2 = d[1][c][l], d3 = d[2][c][l];
            w.force[3 + c][l] = X1 * d1 - Y * d3;
            w.force[6 + c][l] = X2 * d2 + Y * d3;
            w.force[c][l] = -(X1 * d1 + X2 * d2);
            w.virial[1 + c][l] = X1 * d1 * d1 + X2 * d2 * d2 + Y * d3 * d3;
        }
        w.virial[0][l] = X1 * r[0][l] * r[0][l] + X2 * r[1][l] * r[1][l] + Y * r[2][l] * r[2][l];
    }
}

// The arithmetic of harmonic_water_molecule lane by lane, in its order there.
[[gnu::always_inline]] inline void harmonic_lane_forces(const Harmonic_water& k, Water_batch& w)
{
    alignas(64) double d[2][3][water_lanes], r[2][water_lanes], cosine[water_lanes], angle[water_lanes];
#pragma omp simd
    for (int l = 0; l < water_lanes; ++l) {
        for (int c = 0; c < 3; ++c) {
            d[0][c][l] = w.site[3 + c][l] - w.site[c][l];
            d[1][c][l] = w.site[6 + c][l] - w.site[c][l];
        }
        for (int s = 0; s < 2; ++s)
            r[s][l] = std::sqrt(d[s][0][l] * d[s][0][l] + d[s][1][l] * d[s][1][l] + d[s][2][l] * d[s][2][l]);
        cosine[l] = std::clamp((d[0][0][l] * d[1][0][l] + d[0][1][l] * d[1][1][l] + d[0][2][l] * d[1][2][l]) /
                                   (r[0][l] * r[1][l]),
                               -1.0, 1.0);
    }
    // The library's arc cosine, lane by lane, so that every lane gets what one molecule gets.
    for (int l = 0; l < water_lanes; ++l)
        angle[l] = std::acos(cosine[l]);
#pragma omp simd
    for (int l = 0; l < water_lanes; ++l) {
        const double r1 = r[0][l], r2 = r[1][l], cos_l = cosine[l];
        const double D1 = r1 - k.r0, D2 = r2 - k.r0, Dt = angle[l] - k.theta0;
        const double sine = std::sqrt(1 - cos_l * cos_l);
        const double A = sine > 1e-8 ? 2 * k.K_HOH * Dt / sine : 0;
        const double Z = A / (r1 * r2);
        const double X1 = -2 * k.K_OH * D1 / r1 - A * cos_l / (r1 * r1);
        const double X2 = -2 * k.K_OH * D2 / r2 - A * cos_l / (r2 * r2);
        double dot = 0;
        for (int c = 0; c < 3; ++c) {
            const double d1 = d[0][c][l], d2 = d[1][c][l];
            const double f1 = X1 * d1 + Z * d2, f2 = X2 * d2 + Z * d1;
            w.force[3 + c][l] = f1;
            w.force[6 + c][l] = f2;
            w.force[c][l] = -(f1 + f2);
            w.virial[1 + c][l] = X1 * d1 * d1 + X2 * d2 * d2 + 2 * Z * d1 * d2;
            dot = c == 0 ? d1 * d2 : dot + d1 * d2;
        }
        w.virial[0][l] = X1 * r1 * r1 + X2 * r2 * r2 + 2 * Z * dot;
    }
}

// Both models' lanes, built for the widest lanes the processor has or for plain ones.
struct Water_lanes {
    void (*flexible)(const Water_model&, Water_batch&);
    void (*harmonic)(const Harmonic_water&, Water_batch&);
};

__attribute__((target("avx512f"))) void water_lane_forces_avx512(const Water_model& k, Water_batch& w)
{
    water_lane_forces(k, w);
}

__attribute__((target("avx512f"))) void harmonic_lane_forces_avx512(const Harmonic_water& k, Water_batch& w)
{
    harmonic_lane_forces(k, w);
}

void water_lane_forces_plain(const Water_model& k, Water_batch& w) { water_lane_forces(k, w); }

void harmonic_lane_forces_plain(const Harmonic_water& k, Water_batch& w) { harmonic_lane_forces(k, w); }

// The widest lanes the processor has and the kernels may take, up to widest.
Water_lanes water_lanes_of(int widest)
{
    if (widest >= 8 && avx512_lanes_allowed())
        return {water_lane_forces_avx512, harmonic_lane_forces_avx512};
    return {water_lane_forces_plain, harmonic_lane_forces_plain};
}

} // namespace

void Conventional_interactions::water_molecule_forces(Atom_record* records, const Water_molecule* molecules, int count,
                                                      double* virial, const Harmonic_water* force_field,
                                                      int widest_lanes) const
{
    const Water_model k{ReqvOH, ReqvHH, RlimOH, rho, D, b, c, d, limit_factor};
    const Water_lanes lanes = water_lanes_of(widest_lanes);
    const auto harmonic = [&](const Water_molecule& m) { return force_field != nullptr && m.typed; };
    Water_batch w;
    // Summed apart from the records, in the same order: the caller's virial might share their
    // memory, and a sum in memory waits on its own store at every molecule.
    double sums[4] = {virial[0], virial[1], virial[2], virial[3]};
    for (int first = 0, n = 0; first < count; first += n) {
        // A batch holds molecules of one model, in their order.
        const bool batch_harmonic = harmonic(molecules[first]);
        n = 1;
        while (n < water_lanes && first + n < count && harmonic(molecules[first + n]) == batch_harmonic)
            ++n;
        // Unused lanes repeat the first molecule: their results are dropped.
        for (int l = 0; l < water_lanes; ++l) {
            const Water_molecule& m = molecules[first + (l < n ? l : 0)];
            const Atom_record* sites[3] = {&records[m.oxygen], &records[m.hydrogen_1], &records[m.hydrogen_2]};
            for (int s = 0; s < 3; ++s) {
                w.site[3 * s][l] = sites[s]->x;
                w.site[3 * s + 1][l] = sites[s]->y;
                w.site[3 * s + 2][l] = sites[s]->z;
            }
        }
        if (batch_harmonic)
            lanes.harmonic(*force_field, w);
        else
            lanes.flexible(k, w);
        for (int l = 0; l < n; ++l) {
            const Water_molecule& m = molecules[first + l];
            Atom_record* sites[3] = {&records[m.oxygen], &records[m.hydrogen_1], &records[m.hydrogen_2]};
            for (int s : {1, 2, 0})
                sites[s]->add_force(stretch_slot, {w.force[3 * s][l], w.force[3 * s + 1][l], w.force[3 * s + 2][l]});
            for (int v = 0; v < 4; ++v)
                sums[v] += w.virial[v][l];
        }
    }
    std::copy(sums, sums + 4, virial);
}

} // namespace CX
