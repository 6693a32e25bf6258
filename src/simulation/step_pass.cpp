// Built without fused multiply-adds, so that each lane's arithmetic is that of one atom alone.
#include "simulation/step_pass.h"

#include "nonbonded/pair_list.h"

#include <cmath>

namespace CX
{

namespace
{

// The kick made `times` times over.
template <bool two, bool capped, int times>
[[gnu::always_inline]] inline void kick_lanes(const Pass_kick& kick, const Pass_atoms& atoms, int first, int last,
                                              double c2)
{
    const Level_forces::Kick_force& F = kick.force;
    const double* __restrict ax = F.first(0);
    const double* __restrict ay = F.first(1);
    const double* __restrict az = F.first(2);
    const double* __restrict bx = F.second(0);
    const double* __restrict by = F.second(1);
    const double* __restrict bz = F.second(2);
    const double* __restrict inverse = atoms.inverse;
    const std::int64_t* __restrict frozen = atoms.frozen;
    double* __restrict vx = atoms.vx;
    double* __restrict vy = atoms.vy;
    double* __restrict vz = atoms.vz;
    const double sign = F.sign(), dt = kick.dt;
#pragma omp simd
    for (int i = first; i < last; ++i) {
        double fx, fy, fz;
        if constexpr (two) {
            fx = ax[i] + sign * bx[i];
            fy = ay[i] + sign * by[i];
            fz = az[i] + sign * bz[i];
        } else {
            fx = sign * ax[i];
            fy = sign * ay[i];
            fz = sign * az[i];
        }
        double f = dt * inverse[i];
        // A level force is a difference of buffers, so it is capped where it is applied.
        if constexpr (capped) {
            const double over = (fx * fx + fy * fy + fz * fz) * c2;
            f = over > 1 ? f * (0.1 / over) : f;
        }
        const double x0 = vx[i], y0 = vy[i], z0 = vz[i];
        double x = x0, y = y0, z = z0;
        for (int r = 0; r < times; ++r) {
            x += f * fx;
            y += f * fy;
            z += f * fz;
        }
        // Chosen, not skipped: a frozen atom's force may be anything, and its velocity stays.
        const bool moves = frozen[i] == 0;
        vx[i] = moves ? x : x0;
        vy[i] = moves ? y : y0;
        vz[i] = moves ? z : z0;
    }
}

using Kick_lanes = void (*)(const Pass_kick&, const Pass_atoms&, int, int, double);

// The kick's repeats, two at a time while they last.
template <bool two, bool capped>
[[gnu::always_inline]] inline void repeated_kick(const Pass_kick& kick, const Pass_atoms& atoms, int first, int last,
                                                 double c2)
{
    int r = kick.repeats;
    for (; r >= 2; r -= 2)
        kick_lanes<two, capped, 2>(kick, atoms, first, last, c2);
    if (r == 1)
        kick_lanes<two, capped, 1>(kick, atoms, first, last, c2);
}

template <bool two, bool capped>
__attribute__((target("avx512f"))) void kick_lanes_avx512(const Pass_kick& kick, const Pass_atoms& atoms, int first,
                                                          int last, double c2)
{
    repeated_kick<two, capped>(kick, atoms, first, last, c2);
}

template <bool two, bool capped>
void kick_lanes_plain(const Pass_kick& kick, const Pass_atoms& atoms, int first, int last, double c2)
{
    repeated_kick<two, capped>(kick, atoms, first, last, c2);
}

// The widest lanes the processor has and the kernels may take.
Kick_lanes kick_lanes_of(bool two, bool capped)
{
    static constexpr Kick_lanes wide[2][2] = {{kick_lanes_avx512<false, false>, kick_lanes_avx512<false, true>},
                                              {kick_lanes_avx512<true, false>, kick_lanes_avx512<true, true>}};
    static constexpr Kick_lanes plain[2][2] = {{kick_lanes_plain<false, false>, kick_lanes_plain<false, true>},
                                               {kick_lanes_plain<true, false>, kick_lanes_plain<true, true>}};
    return (avx512_lanes_allowed() ? wide : plain)[two][capped];
}

// The displacements dt·v, and what they saw: the run's watch costs the lanes a multiply and an add
// on data they hold already.
[[gnu::always_inline]] inline Drift_extent drift_lanes(const Pass_atoms& atoms, double dt, int first, int last,
                                                       double* const d[3])
{
    const double* __restrict vx = atoms.vx;
    const double* __restrict vy = atoms.vy;
    const double* __restrict vz = atoms.vz;
    const double* __restrict mass = atoms.mass;
    double* __restrict dx = d[0] - first;
    double* __restrict dy = d[1] - first;
    double* __restrict dz = d[2] - first;
    int longer = 0;
    double weighted = 0, longest = 0;
#pragma omp simd reduction(| : longer) reduction(+ : weighted) reduction(max : longest)
    for (int i = first; i < last; ++i) {
        const double x = dt * vx[i], y = dt * vy[i], z = dt * vz[i];
        dx[i] = x, dy[i] = y, dz[i] = z;
        const double d2 = x * x + y * y + z * z;
        // Not a number counts as longer.
        longer |= !(d2 <= 1);
        weighted += mass[i] * d2;
        longest = d2 > longest ? d2 : longest;
    }
    return {weighted, longer != 0, -1, longest};
}

__attribute__((target("avx512f"))) Drift_extent drift_lanes_avx512(const Pass_atoms& atoms, double dt, int first,
                                                                   int last, double* const d[3])
{
    return drift_lanes(atoms, dt, first, last, d);
}

Drift_extent drift_lanes_plain(const Pass_atoms& atoms, double dt, int first, int last, double* const d[3])
{
    return drift_lanes(atoms, dt, first, last, d);
}

} // namespace

Drift_extent drift_steps(const Pass_atoms& atoms, double dt, int first, int last, double* const d[3],
                         double longest_before)
{
    Drift_extent extent = (avx512_lanes_allowed() ? drift_lanes_avx512 : drift_lanes_plain)(atoms, dt, first, last, d);
    // The lanes' maximum passes over what is not a number; only a displacement beyond 1 Å can be one.
    if (extent.beyond || longer_than(extent.longest, longest_before)) {
        extent.longest = longest_before;
        for (int k = 0; k < last - first; ++k) {
            const double d2 = d[0][k] * d[0][k] + d[1][k] * d[1][k] + d[2][k] * d[2][k];
            if (longer_than(d2, extent.longest)) {
                extent.fastest = first + k;
                extent.longest = d2;
            }
        }
    }
    if (!extent.beyond)
        return extent;
    // Rare: a step longer than 1 Å is cut back to 1 Å.
    for (int k = 0; k < last - first; ++k) {
        const double d2 = d[0][k] * d[0][k] + d[1][k] * d[1][k] + d[2][k] * d[2][k];
        if (d2 > 1) {
            const double f = 1 / std::sqrt(d2);
            for (int c = 0; c < 3; ++c)
                d[c][k] *= f;
        }
    }
    return extent;
}

void kick_atoms(const Pass_kick* kicks, int count, const Pass_atoms& atoms, int first, int last, bool capped,
                double cap_scale)
{
    const double c2 = cap_scale * cap_scale;
    for (int k = 0; k < count; ++k)
        kick_lanes_of(kicks[k].force.second(0) != nullptr, capped)(kicks[k], atoms, first, last, c2);
}

} // namespace CX
