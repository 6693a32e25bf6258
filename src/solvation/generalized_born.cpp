// Generalized-Born solvation on the processor: Born radii, energies and forces.
#include "solvation/generalized_born.h"

#include "core/dbc.h"
#include "core/thread_team.h"
#include "core/user.h"
#include "nonbonded/pair_cells.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace CX
{

// The atoms as the pair loops see them: positions in cell order, the runs of partners of each
// atom, the squared cut-off and the pairs (in sorted places) whose terms are taken out again.
struct Pair_frame {
    // The references point at the object's own scratch vectors, so a frame holds good only until
    // the next load(), which refills them for another order of atoms or another list of excluded
    // pairs.
    const std::vector<double>&x, &y, &z;
    const Pair_cells& cells;
    double cutoff2;
    const std::vector<std::pair<int, int>>& excluded;

    double distance2(int i, int j) const
    {
        const double dx = x[i] - x[j], dy = y[i] - y[j], dz = z[i] - z[j];
        return dx * dx + dy * dy + dz * dz;
    }
};

// What the polar pair loops read: positions, charges and Born radii in sorted places, the cells,
// the cut-off and the settings' F.
struct Polar_frame {
    int n;
    // Raw pointers keep the packed loops free of vector indirection. The vectors behind q and R
    // belong to the caller and must outlive the frame without being resized.
    const double *x, *y, *z, *q, *R;
    const Pair_cells& cells;
    // The reciprocals are taken once here, so the inner loops multiply where they would otherwise
    // divide for each pair.
    double Rc2, inv_Rc, inv_F;
};

namespace
{

// Methods other than 4 keep their Born sums as energies d with R = −166.02691 / d, so a sum of
// −83.01 stands for a radius of 2 Å.
constexpr double half_Coulomb = 166.02691;              // kcal Å/(mol e²)
// Comes to about −163.91. It is the factor of one self term; a pair i < j takes twice this,
// because the double sum over atoms meets it in both orders.
constexpr double K_polar = -166.02691 * (1 - 1 / 78.3); // solvent 78.3, solute 1
constexpr double GB_pair_shift = 1e-6;                  // Å², added to r² in f_GB
constexpr double four_pi = 4 * std::numbers::pi;

// The position in this table is the method number used by by_method, Kernel and the self terms, so
// entries can't be reordered alone. The second value is the ceiling of the Born sum: −0.034 caps
// the radius at 166.02691 / 0.034 ≈ 4883 Å, and −0.00004 in method 4 caps it at 1 / cbrt(0.00004)
// ≈ 29.2 Å.
constexpr Born_method methods[] = {
    {"Still at al", -0.034}, {"expN", -0.034}, {"exp24", -0.034},
    {"rN", -0.034},          {"lIr6", -0.00004}, {"r8I12", -0.034},
};

// e^x to within a few units in the last place, for x in [−700, 709] (clamped above, 0 below,
// where the tiny values would only make subnormal numbers that stall the arithmetic), written
// without branches or library calls so that the pair loops run in packed lanes.
inline double exp_in_lanes(double x)
{
    // ln 2 is split into a leading part and a small remainder, so that the reduction x − k·ln 2
    // keeps the digits that a single rounded constant would lose when k is large.
    constexpr double log2e = 1.4426950408889634, ln2_high = 0.6931471805598903, ln2_low = 5.497923018708371e-14;
    constexpr double round_shift = 6755399441055744.0; // 1.5·2^52: adding it rounds to an integer
    // The bounds keep the exponent field built below within normal numbers: −708 gives k = −1021
    // and a field of 2, 709 gives k = 1023 and a field of 2046, the largest finite one.
    x = std::min(std::max(x, -708.0), 709.0);
    const double shifted = x * log2e + round_shift;
    // Subtracting the shift again leaves the nearest whole number. This relies on the compiler
    // keeping the two operations apart; under options that let it reassociate floating-point sums,
    // k would no longer be rounded. For x = 1, k = 1, r ≈ 0.30685, the series gives 1.35914 and
    // doubling it gives 2.71828.
    const double k = shifted - round_shift;
    const double r = (x - k * ln2_high) - k * ln2_low;
    // The Taylor series to r¹²/12!, |r| ≤ ln2/2.
    const double p =
        ((((((((((((1.0 / 479001600) * r + 1.0 / 39916800) * r + 1.0 / 3628800) * r + 1.0 / 362880) * r +
                 1.0 / 40320) * r + 1.0 / 5040) * r + 1.0 / 720) * r + 1.0 / 120) * r + 1.0 / 24) * r + 1.0 / 6) *
              r + 0.5) * r + 1.0) * r + 1.0;
    // Near 1.5·2^52 neighbouring doubles differ by exactly 1, so the difference of the two bit
    // patterns is k itself, negative values included. Adding the bias 1023 and shifting by 52 then
    // builds 2^k without a conversion instruction.
    const std::int64_t exponent = std::bit_cast<std::int64_t>(shifted) - std::bit_cast<std::int64_t>(round_shift);
    const double value = p * std::bit_cast<double>((exponent + 1023) << 52);
    return x < -700.0 ? 0.0 : value;
}

// The pair loops are built for AVX-512, AVX2 with FMA and the plain instruction set, chosen when
// the program starts.
#define packed_lanes "arch=x86-64-v4", "arch=x86-64-v3", "default"

// The row of step k of a walk of n rows by units: unit k / 2 holds rows k / 2 and n − 1 − k / 2,
// so that the units of a triangle of pairs cost alike; −1 where the two are one row.
inline int unit_row(int n, int k)
{
    // For n = 5 the steps 0 to 5 give rows 4 apart, then closer: 0, 4, 1, 3, 2, −1. Row i has at
    // most n − 1 − i partners after it, so the two rows of a unit share n − 1 between them; the −1
    // keeps the middle row of an odd n from being walked twice.
    const int u = k / 2, row = k % 2 == 0 ? u : n - 1 - u;
    return k % 2 == 1 && row == u ? -1 : row;
}

// A named empty vector lets the loops choose between two lists by reference; a temporary in its
// place would make the choice copy the excluded list.
const std::vector<std::pair<int, int>> no_pairs;

// Units walked between two calls of the interface clock on one thread.
constexpr int units_per_clock = 64;

// walk(first, last, columns) over the units of n rows, adding to the columns (n values each) and
// returning a sum. On one thread it adds to `into` itself; on more, each task adds to zeroed
// columns of its own, summed into `into` in task order afterwards, so that a thread count repeats
// its result. Returns the sum of the walks' values, in the same order.
template <class Walk>
double walk_units(int n, int threads, std::initializer_list<double*> into, std::vector<double>& buffer, Walk walk)
{
    // Rounding up gives the middle row of an odd n a unit of its own. The width must not exceed 4,
    // the size of the column arrays here.
    const int units = (n + 1) / 2, width = static_cast<int>(into.size());
    // Up to two tasks per thread even out rows of unequal cost, but never more tasks than units.
    // With n = 0 there are no units, and the single-thread branch returns 0.
    const int tasks = threads <= 1 ? 1 : std::min(units, 2 * threads);
    double* columns[4] = {};
    std::copy(into.begin(), into.end(), columns);
    double total = 0;
    if (tasks <= 1) {
        for (int first = 0; first < units; first += units_per_clock) {
            user().clock();
            total += walk(first, std::min(units, first + units_per_clock), columns);
        }
        return total;
    }
    // Task t finds its column c at (t·width + c)·n. The cast comes first so that the product is
    // formed in std::size_t and can't overflow int. With an empty `into` the buffer is empty and
    // only the returned values matter.
    buffer.assign(static_cast<std::size_t>(tasks) * width * n, 0.0);
    std::vector<double> values(tasks, 0.0);
    run_tasks(tasks, threads, [&](int t, int) {
        double* own[4] = {};
        for (int c = 0; c < width; ++c)
            own[c] = buffer.data() + (static_cast<std::size_t>(t) * width + c) * n;
        const auto [first, last] = share_of(units, t, tasks);
        values[t] = walk(first, last, own);
    });
    // The reduction is split by atom, so each element of the target columns is written by one
    // iteration only, while the inner loop keeps the task order. Rounding depends on that order,
    // which is why it is fixed.
    for_each_index(n, threads, [&](int a) {
        for (int c = 0; c < width; ++c)
            for (int t = 0; t < tasks; ++t)
                columns[c][a] += buffer[(static_cast<std::size_t>(t) * width + c) * n + a];
    });
    for (double value : values)
        total += value;
    return total;
}

int checked_method(int method)
{
    // Numbers 0 to 5 pass. The table lookup in Born_radii and the default branch of by_method,
    // which stands for method 5, both lean on this check.
    if (method < 0 || method >= static_cast<int>(std::size(methods)))
        CX_FLAW("unknown method");
    return method;
}

// The descreening kernel C of the methods and its radial factor D = −(1/r)·dC/dr, both as
// functions of s = r² + shift and, for the close-contact factor, of the two intrinsic radii.
struct Kernel {
    double a, b, N, P4, P5;
    // Derived once per kernel, since a kernel is built anew for each pass over the pairs and the
    // settings do not change within one.
    double a_over_b, b12, half_N, inv_P5, pi_P5;

    explicit Kernel(const Solvation_settings& p)
        : a(p.GB_a), b(p.GB_b), N(p.GB_N), P4(p.P4), P5(p.P5), a_over_b(p.GB_a / p.GB_b),
          b12(std::pow(p.GB_b, 12)), half_N(p.GB_N / 2), inv_P5(1 / p.P5),
          pi_P5(std::numbers::pi * p.P5)
    {
    }

    // Close-contact factor CCF(u) and G = 2u·dCCF/du.
    void close_contact(double s, double rho_sum, double& CCF, double& G) const
    {
        // The factor rises from 0 at contact to 1 at u = 1/P5. Halfway, at u = 0.5/P5, h is 0.5,
        // CCF is 0.25 and G is π/2. At the border h = 1 and the sine is 0, so both CCF and G join
        // the constant branch without a jump.
        const double u = s / (rho_sum * rho_sum);
        if (u > inv_P5) {
            CCF = 1;
            G = 0;
            return;
        }
        const double h = (1 - std::cos(pi_P5 * u)) / 2;
        CCF = h * h;
        G = 2 * u * pi_P5 * std::sin(pi_P5 * u) * h;
    }

    // t = s^(N/2); the common N = 4 as a product, so that the loops stay in packed lanes.
    template <bool N4>
    double t_of(double s) const
    {
        // N4 is a template argument, so the choice is made at compile time and std::pow does not
        // appear in the loops for N = 4.
        if constexpr (N4)
            return s * s;
        else
            return std::pow(s, half_N);
    }

    template <int M, bool N4>
    double value(double s, double rho_sum) const
    {
        // With s close to r², method 0 falls off as 1/r⁴ and method 4 as 1/r⁶, both damped at
        // close contact. The other methods ignore rho_sum. A change to any formula here needs the
        // matching change in slope(), or the forces stop being the gradient of the energy.
        if constexpr (M == 0 || M == 4) {
            double CCF, G;
            close_contact(s, rho_sum, CCF, G);
            return M == 0 ? P4 * CCF / (s * s) : (3.0 / 166) * P4 * CCF / (s * s * s);
        } else if constexpr (M == 1) {
            return a * exp_in_lanes(-b * t_of<N4>(s));
        } else if constexpr (M == 2) {
            return a * (exp_in_lanes(-b * s) + 2.8 * exp_in_lanes(-0.13 * b * s * s));
        } else if constexpr (M == 3) {
            const double t = t_of<N4>(s);
            return a_over_b * (N - 3) * (1 - exp_in_lanes(-b * t)) / t;
        } else {
            const double s2 = s * s, s4 = s2 * s2;
            return a * s4 / (b12 + s4 * s2);
        }
    }

    // For method 4 the kernel's 3/166 is left to the caller's radius factor.
    template <int M, bool N4>
    double slope(double s, double rho_sum) const
    {
        // Each branch is −2·dC/ds, because s grows by 2r·dr. G enters as 2s·dCCF/ds, which is why
        // CCF carries the power of r (4 or 6) and G a plain minus.
        if constexpr (M == 0 || M == 4) {
            double CCF, G;
            close_contact(s, rho_sum, CCF, G);
            return M == 0 ? P4 * (4 * CCF - G) / (s * s * s) : P4 * (6 * CCF - G) / (s * s * s * s);
        } else if constexpr (M == 1) {
            if constexpr (N4)
                return 4 * a * b * s * exp_in_lanes(-b * s * s);
            else
                return N * a * b * std::pow(s, (N - 2) / 2) * exp_in_lanes(-b * std::pow(s, half_N));
        } else if constexpr (M == 2) {
            // 1.456 is 2.8 · 0.13 · 4: one factor 2 from the derivative of s² and the other from
            // −2·dC/ds.
            return 2 * a * b * exp_in_lanes(-b * s) + 1.456 * a * b * s * exp_in_lanes(-0.13 * b * s * s);
        } else if constexpr (M == 3) {
            const double t = t_of<N4>(s), E = exp_in_lanes(-b * t);
            // Follows from t = s^(N/2), whose derivative is (N/2)·t/s; the factors of t cancel
            // against those of the quotient (1 − E)/t.
            return N * (N - 3) * a_over_b / s * ((1 - E) / t - b * E);
        } else {
            const double s2 = s * s, s3 = s2 * s, s6 = s3 * s3, W = 1 / (b12 + s6);
            return a * s3 * (12 * s6 * W * W - 8 * W);
        }
    }
};

// Σ over pairs i < j within the cut-off of the kernel weighted by the partner's free volume, added to
// column 0 (S) for the rows of units [first, last); the first units take the excluded pairs out.
template <int M, bool N4>
[[gnu::target_clones(packed_lanes)]] void descreening_sums(const Kernel& k, double shift, const Pair_frame& p,
                                                           const std::vector<double>& rho, const std::vector<double>& V,
                                                           double* const* columns, int first, int last)
{
    const int n = static_cast<int>(p.x.size());
    const double* x = p.x.data();
    const double* y = p.y.data();
    const double* z = p.z.data();
    double* S = columns[0];
    const double Rc2 = p.cutoff2;
    for (int step = 2 * first; step < 2 * last; ++step) {
        const int i = unit_row(n, step);
        if (i < 0)
            continue;
        const double xi = x[i], yi = y[i], zi = z[i], rho_i = rho[i], Vi = V[i];
        double sum = 0;
        for (const Place_range& range : p.cells.partner_ranges(i)) {
            // Starting no earlier than i + 1 counts each pair once, from its lower place, and
            // keeps S[i] out of the loop that writes S[j], which the packed lanes need. A range
            // that ends before this start is simply not entered.
            const int begin = std::max(range.begin, i + 1);
#pragma omp simd reduction(+ : sum)
            for (int j = begin; j < range.end; ++j) {
                const double dx = xi - x[j], dy = yi - y[j], dz = zi - z[j];
                const double r2 = dx * dx + dy * dy + dz * dz;
                // Pairs beyond the cut-off add a zero instead of being skipped, so that the loop
                // body has no jump.
                const double C = r2 < Rc2 ? k.value<M, N4>(r2 + shift, rho_i + rho[j]) : 0.0;
                // One kernel value serves both atoms, since C is symmetric in the pair: i receives
                // the volume of j and j that of i.
                sum += C * V[j];
                S[j] += C * Vi;
            }
        }
        S[i] += sum;
    }
    // The main loop has already added these pairs, so they are subtracted here with the same
    // cut-off test and the same kernel. Only the walk that starts at unit 0 does it; otherwise
    // each task would take them out again. The places i and j may come in either order.
    for (const auto& [i, j] : first == 0 ? p.excluded : no_pairs) {
        const double r2 = p.distance2(i, j);
        if (r2 >= Rc2)
            continue;
        const double C = k.value<M, N4>(r2 + shift, rho[i] + rho[j]);
        S[i] -= C * V[j];
        S[j] -= C * V[i];
    }
}

// The central forces of the descreening sums, g being dE/dS of each atom, added to columns 0 to 2 in
// sorted places for the rows of units [first, last); the first units take the excluded pairs out.
template <int M, bool N4>
[[gnu::target_clones(packed_lanes)]] void descreening_forces(const Kernel& k, double shift, const Pair_frame& p,
                                                             const std::vector<double>& rho,
                                                             const std::vector<double>& V, const std::vector<double>& g,
                                                             double* const* columns, int first, int last)
{
    const int n = static_cast<int>(p.x.size());
    const double* x = p.x.data();
    const double* y = p.y.data();
    const double* z = p.z.data();
    double *fx = columns[0], *fy = columns[1], *fz = columns[2];
    const double Rc2 = p.cutoff2;
    for (int step = 2 * first; step < 2 * last; ++step) {
        const int i = unit_row(n, step);
        if (i < 0)
            continue;
        const double xi = x[i], yi = y[i], zi = z[i], rho_i = rho[i], Vi = V[i], gi = g[i];
        double sx = 0, sy = 0, sz = 0;
        for (const Place_range& range : p.cells.partner_ranges(i)) {
            const int begin = std::max(range.begin, i + 1);
#pragma omp simd reduction(+ : sx, sy, sz)
            for (int j = begin; j < range.end; ++j) {
                const double dx = xi - x[j], dy = yi - y[j], dz = zi - z[j];
                const double r2 = dx * dx + dy * dy + dz * dz;
                const double D = r2 < Rc2 ? k.slope<M, N4>(r2 + shift, rho_i + rho[j]) : 0.0;
                // S[i] holds C·V[j] and S[j] holds C·V[i], so moving the pair changes the energy
                // through both sums. D already carries the minus sign and the 1/r, which makes
                // K·dx the force on i and its opposite the force on j.
                const double K = D * (gi * V[j] + g[j] * Vi);
                sx += K * dx, sy += K * dy, sz += K * dz;
                fx[j] -= K * dx, fy[j] -= K * dy, fz[j] -= K * dz;
            }
        }
        fx[i] += sx, fy[i] += sy, fz[i] += sz;
    }
    for (const auto& [i, j] : first == 0 ? p.excluded : no_pairs) {
        const double r2 = p.distance2(i, j);
        if (r2 >= Rc2)
            continue;
        const double dx = x[i] - x[j], dy = y[i] - y[j], dz = z[i] - z[j];
        // The main loop included this pair, so the same K is applied with the signs of both atoms
        // reversed.
        const double K = k.slope<M, N4>(r2 + shift, rho[i] + rho[j]) * (g[i] * V[j] + g[j] * V[i]);
        fx[i] -= K * dx, fy[i] -= K * dy, fz[i] -= K * dz;
        fx[j] += K * dx, fy[j] += K * dy, fz[j] += K * dz;
    }
}

// The task for the method, and for methods 1 and 3 whether N is 4.
template <template <int, bool> class Task, typename... Args>
void by_method(int method, bool N4, Args&&... args)
{
    // The switch is made once per walk and not per pair, so each instantiated loop holds one
    // formula. Only methods 1 and 3 depend on t = s^(N/2), so the others are built for a single
    // value of N4.
    switch (checked_method(method)) {
    case 0: Task<0, false>::run(args...); break;
    case 1: N4 ? Task<1, true>::run(args...) : Task<1, false>::run(args...); break;
    case 2: Task<2, false>::run(args...); break;
    case 3: N4 ? Task<3, true>::run(args...) : Task<3, false>::run(args...); break;
    case 4: Task<4, false>::run(args...); break;
    default: Task<5, false>::run(args...); break;
    }
}

// A function template can't be passed as a template template argument, so this struct, like Forces
// below, wraps the loop for by_method.
template <int M, bool N4>
struct Sums {
    template <typename... Args>
    static void run(Args&&... args) { descreening_sums<M, N4>(args...); }
};

template <int M, bool N4>
struct Forces {
    template <typename... Args>
    static void run(Args&&... args) { descreening_forces<M, N4>(args...); }
};

// Methods 0 and 4 count atoms one and two bonds away in bonded_self_term(), so the pair sums must
// leave them out or they would count twice. The other methods have no bonded self term and keep
// those pairs in the sum.
bool descreens_bonded_pairs(int method) { return method != 0 && method != 4; }

// E_pol of the rows of units [first, last): each row's self term and its pairs with the atoms
// after it, each pair inside the cut-off shifted to reach 0 there, where f_GB is the distance.
[[gnu::target_clones(packed_lanes)]] double polar_energy_rows(const Polar_frame& f, int first, int last)
{
    const double *x = f.x, *y = f.y, *z = f.z, *q = f.q, *R = f.R;
    const double Rc2 = f.Rc2, inv_Rc = f.inv_Rc, inv_F = f.inv_F;
    double E = 0;
    for (int step = 2 * first; step < 2 * last; ++step) {
        const int i = unit_row(f.n, step);
        if (i < 0)
            continue;
        const double Ri = R[i], xi = x[i], yi = y[i], zi = z[i];
        // The self term is not shifted by the cut-off; only the pairs are.
        E += K_polar * q[i] * q[i] / Ri;
        double row = 0;
        for (const Place_range& range : f.cells.partner_ranges(i)) {
            const int begin = std::max(range.begin, i + 1);
#pragma omp simd reduction(+ : row)
            for (int j = begin; j < range.end; ++j) {
                const double dx = xi - x[j], dy = yi - y[j], dz = zi - z[j];
                const double r2 = dx * dx + dy * dy + dz * dz, s = r2 + GB_pair_shift;
                const double RR = Ri * R[j];
                // f_GB² is s + RR·e^(−s/(F·RR)). With RR = 4, inv_F = 0.25 and s = 16 the
                // exponential is e^−1, f_GB² = 17.47 and f_GB ≈ 4.18, a little above the distance
                // 4. The charge of i and the constant are multiplied in after the row.
                const double pair = q[j] * (1 / std::sqrt(s + RR * exp_in_lanes(-s * inv_F / RR)) - inv_Rc);
                row += r2 < Rc2 ? pair : 0.0;
            }
        }
        E += 2 * K_polar * q[i] * row;
    }
    return E;
}

// The polar pair forces of the rows of units [first, last) at fixed radii, added to columns 1 to 3,
// and their dE/dR to column 0; returns their E_pol.
[[gnu::target_clones(packed_lanes)]] double polar_force_rows(const Polar_frame& f, double* const* columns, int first,
                                                             int last)
{
    const double *x = f.x, *y = f.y, *z = f.z, *q = f.q, *R = f.R;
    double *dE_dR = columns[0], *fx = columns[1], *fy = columns[2], *fz = columns[3];
    const double Rc2 = f.Rc2, inv_Rc = f.inv_Rc, inv_F = f.inv_F, K2 = 2 * K_polar;
    double E = 0;
    for (int step = 2 * first; step < 2 * last; ++step) {
        const int i = unit_row(f.n, step);
        if (i < 0)
            continue;
        const double Ri = R[i], qi = q[i], xi = x[i], yi = y[i], zi = z[i];
        // Derivative of the self term K·q²/R with respect to R.
        dE_dR[i] -= K_polar * qi * qi / (Ri * Ri);
        E += K_polar * qi * qi / Ri;
        double row_E = 0, row_dE = 0, sx = 0, sy = 0, sz = 0;
        for (const Place_range& range : f.cells.partner_ranges(i)) {
            const int begin = std::max(range.begin, i + 1);
#pragma omp simd reduction(+ : row_E, row_dE, sx, sy, sz)
            for (int j = begin; j < range.end; ++j) {
                const double dx = xi - x[j], dy = yi - y[j], dz = zi - z[j];
                const double r2 = dx * dx + dy * dy + dz * dz, s = r2 + GB_pair_shift;
                const double Rj = R[j], RR = Ri * Rj;
                const double t = s * inv_F / RR, e = exp_in_lanes(-t), w = 1 / (s + RR * e);
                // B is the unshifted pair energy. Setting it to 0 beyond the cut-off also zeroes v
                // and G below, which are both multiples of it.
                const double B = r2 < Rc2 ? K2 * qi * q[j] * std::sqrt(w) : 0.0;
                // The shift is a constant, so it changes the energy but not the forces. It has to
                // match polar_energy_rows(), so that energy() and add_forces() report the same
                // value.
                row_E += B - (r2 < Rc2 ? K2 * qi * q[j] * inv_Rc : 0.0);
                // v is the derivative with respect to the product Ri·Rj: the exponential term
                // changes by e·(1 + t), and the inverse square root brings −B·w/2. Multiplying by
                // the other atom's radius gives each atom its own dE/dR.
                const double v = -(0.5 + 0.5 * t) * e * B * w;
                row_dE += v * Rj;
                dE_dR[j] += v * Ri;
                // G is −2·dE/ds at fixed radii, so G·dx is the force on i. The dependence of the
                // radii on the positions is not in it; Born_radii_forces() adds that part.
                const double G = B * w * (1 - e * inv_F);
                sx += G * dx, sy += G * dy, sz += G * dz;
                fx[j] -= G * dx, fy[j] -= G * dy, fz[j] -= G * dz;
            }
        }
        E += row_E;
        dE_dR[i] += row_dE;
        fx[i] += sx, fy[i] += sy, fz[i] += sz;
    }
    return E;
}

// The intrinsic radius of the per-element table, or the radius kept.
double Tinker_radius(int element, const std::vector<int>& bound, const std::vector<int>& elements, double R_H,
                     double radius)
{
    // The table goes by the number of bonded neighbours, not by bond orders.
    const int bonds = static_cast<int>(bound.size());
    switch (element) {
    case 1:
        // The next line reads the first neighbour, so a hydrogen without one has to leave here
        // with the radius it came with.
        if (bonds == 0)
            return radius;
        return elements[bound[0]] == 7 ? 1.15 : elements[bound[0]] == 8 ? 1.05 : R_H;
    case 3: return 1.432;
    // A carbon with any count other than 3 or 2, for example four neighbours, takes 1.9.
    case 6: return bonds == 3 ? 1.875 : bonds == 2 ? 1.825 : 1.9;
    case 7: return bonds == 4 ? 1.625 : bonds == 1 ? 1.6 : 1.7063;
    case 8: return bonds == 1 ? 1.48 : 1.535;
    case 9: return 1.47;
    case 10: return 1.39;
    case 11: return 1.992;
    case 12:
    case 18: return 1.7;
    case 14: return 1.8;
    case 15: return 1.87;
    case 16: return 1.775;
    case 17: return 1.735;
    case 19: return 2.123;
    case 20: return 1.817;
    case 35: return 1.9;
    case 36: return 1.812;
    case 37: return 2.26;
    case 53: return 2.1;
    case 54: return 1.967;
    case 55: return 2.507;
    case 56: return 2.188;
    default: return radius;
    }
}

} // namespace

// The span views a static table, so it stays valid for the whole run, and an entry's index is the
// method number to put in the settings.
std::span<const Born_method> born_methods() { return methods; }

void Generalized_Born::prepare(Born_topology topology)
{
    const std::size_t n = topology.elements.size();
    CX_REQUIRE(topology.charges.size() == n && topology.intrinsic_radii.size() == n && topology.bound.size() == n,
               "One charge, radius and bond list per atom.");
    // The sizes are checked before the move, since the steps below index all the lists by atom
    // number.
    topology_ = std::move(topology);
    atoms_.assign(n, Born_atom{});
    for (std::size_t i = 0; i < n; ++i)
        atoms_[i].intrinsic_radius = topology_.intrinsic_radii[i];
    sum_slope_.assign(n, 0.0);
    warned_unstable_ = false;
    // The order matters: free volumes need the final radii of an atom and its neighbours, and the
    // self terms need both. energy() and add_forces() do not repeat these steps, so a change in
    // the settings they read takes effect only after another prepare().
    adjust_intrinsic_radii();
    compute_free_volumes();
    collect_bonded_pairs();
    compute_self_terms();
}

void Generalized_Born::adjust_intrinsic_radii()
{
    const Solvation_settings& p = settings();
    const std::vector<int>& Z = topology_.elements;
    for (std::size_t i = 0; i < atoms_.size(); ++i) {
        // The radius is scaled in place, so a second run without the reset in prepare() would
        // enlarge it twice.
        double& rho = atoms_[i].intrinsic_radius;
        const std::vector<int>& bound = topology_.bound[i];
        // The table comes first, so that the enlargements below apply to its radii as well.
        if (p.Tinker_radii)
            rho = Tinker_radius(Z[i], bound, Z, p.R_H, rho);
        if (!p.modify_radii)
            continue;
        const int bonds = static_cast<int>(bound.size());
        const bool polar_H = Z[i] == 1 && bonds > 0 && (Z[bound[0]] == 8 || Z[bound[0]] == 7);
        if ((Z[i] == 7 && (bonds == 3 || bonds == 2)) || polar_H || Z[i] == 17)
            rho *= p.N_HO_HN_Cl_enlargement;
        if (Z[i] == 16)
            rho *= p.S_enlargement;
    }
}

void Generalized_Born::compute_free_volumes()
{
    const double scale = settings().bond_length_scale;
    for (std::size_t i = 0; i < atoms_.size(); ++i) {
        const double r = atoms_[i].intrinsic_radius;
        // Starts from the full sphere; each bonded neighbour then cuts off the spherical cap that
        // lies beyond the plane where the two surfaces meet.
        double V = 4.0 / 3.0 * std::numbers::pi * r * r * r;
        for (int j : topology_.bound[i]) {
            const double rj = atoms_[j].intrinsic_radius;
            // The cap height h follows from that plane. For two radii of 1.7 and d = 1.5 it is
            // (−2.25/5.1 + 1)·1.7 = 0.95, the same as r − d/2.
            const double d = scale * topology_.free_volume_bond_length(static_cast<int>(i), j);
            // A neighbour too far to overlap cuts nothing; one that engulfs the atom cuts it all.
            const double h = std::clamp(((rj * rj - r * r - d * d) / (2 * d * r) + 1) * r, 0.0, 2 * r);
            // With h = 2r this equals the whole sphere, and with h = 0 nothing. In the example
            // above the cap is about 3.92 of 20.58, which leaves 16.66.
            V -= std::numbers::pi / 3 * h * h * (3 * r - h);
        }
        atoms_[i].free_volume = V;
    }
}

void Generalized_Born::collect_bonded_pairs()
{
    bonded_pairs_.assign(atoms_.size(), {});
    for (std::size_t i = 0; i < atoms_.size(); ++i) {
        std::vector<int>& pairs = bonded_pairs_[i];
        for (int j : topology_.bound[i]) {
            pairs.push_back(j);
            for (int k : topology_.bound[j])
                pairs.push_back(k);
        }
        // Keeping only higher numbers stores each pair once, under its lower atom, and drops i
        // itself, which comes back through its neighbours. A chain 0–1–2 gives {1, 2} for atom 0,
        // {2} for atom 1 and nothing for atom 2.
        std::erase_if(pairs, [i](int j) { return j <= static_cast<int>(i); });
        // In a small ring an atom is reached by more than one path. Sorting brings the repeats
        // together for std::unique; a repeat left in would be subtracted more than once from the
        // pair sums.
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    }
}

// Σ P2·Vj/r12^power + P3·Vk/r13^power over the bound atoms j and their bound atoms k ≠ i.
double Generalized_Born::bonded_self_term(int i, int power, double factor)
{
    const Solvation_settings& p = settings();
    const Born_topology& t = topology_;
    auto checked_length = [&](int a, int b) {
        const double r0 = t.equilibrium_bond_length(a, b);
        if (power == 6 && r0 == 0)
            user().error(Text("Zero bond force ") + t.type_name(a) + "-" + t.type_name(b));
        return p.bond_length_scale * r0;
    };
    double sum = 0;
    for (int j : t.bound[i]) {
        const double r12 = checked_length(i, j);
        sum += factor * p.P2 * atoms_[j].free_volume / std::pow(r12, power);
        for (int k : t.bound[j]) {
            // The neighbours of j include i itself, which is no partner of its own.
            if (k == i)
                continue;
            const double r23 = checked_length(j, k);
            const double theta = t.equilibrium_angle(i, j, k);
            if (power == 6 && theta == 0)
                user().error(Text("Zero angle force ") + t.type_name(i) + "-" + t.type_name(j) + "-" +
                             t.type_name(k));
            // The law of cosines gives the squared distance from the equilibrium geometry, not
            // from the current positions, so the term stays constant during a run. Two bonds of
            // 1.5 at 120° give 2.25 + 2.25 + 2.25 = 6.75.
            const double r13_2 = r12 * r12 + r23 * r23 - 2 * r12 * r23 * std::cos(theta);
            // The distance is already squared, hence power / 2; the division is exact for the
            // powers 4 and 6 in use.
            sum += factor * p.P3 * atoms_[k].free_volume / std::pow(r13_2, power / 2);
        }
    }
    return sum;
}

void Generalized_Born::compute_self_terms()
{
    const Solvation_settings& p = settings();
    // The self terms fit one method and its settings, so they have to be computed again if the
    // method changes before the next radii.
    self_term_method_ = checked_method(p.Born_radii_method);
    for (std::size_t i = 0; i < atoms_.size(); ++i) {
        const double rho = atoms_[i].intrinsic_radius;
        const int index = static_cast<int>(i);
        double& self = atoms_[i].self_term;
        switch (self_term_method_) {
        // Alone, an atom gets its own size back: if rho + GB_Phi + P1 is 1.7, the self term is
        // −97.66 and Born_radii() turns it into 166.02691 / 97.66 = 1.7. Neighbours add positive
        // amounts that bring the sum nearer to 0 and so enlarge the radius.
        case 0: self = -half_Coulomb / (rho + p.GB_Phi + p.P1) + bonded_self_term(index, 4, 1); break;
        case 4:
            // Method 4 keeps sums of inverse cubes: a size of 1.7 gives −0.2035, and 1 /
            // cbrt(0.2035) is 1.7 again. The 3/166 matches the factor in Kernel::value().
            self = -1 / std::pow(rho + p.GB_Phi + p.P1, 3) + bonded_self_term(index, 6, 3.0 / 166);
            break;
        // The base is negative, so std::pow has a real result only for a whole N. At N = 4 the
        // exponent is 1 and the term is the plain −166.02691 / size.
        case 3: self = std::pow(-half_Coulomb / (rho + p.GB_Phi + p.P1), p.GB_N - 3); break;
        default: self = -half_Coulomb / (rho + p.GB_Phi); break;
        }
    }
}

void Generalized_Born::set_cutoff(double cutoff, bool cells)
{
    // A zero cut-off would break the shift 1/cutoff_ of the polar pairs. The new value is used
    // from the next load() on.
    CX_REQUIRE(cutoff > 0, "A positive cut-off.");
    cutoff_ = cutoff;
    cells_on_ = cells;
}

void Generalized_Born::load(std::span<const Site> positions, bool exclude_bonded) const
{
    CX_REQUIRE(positions.size() == atoms_.size(), "One position per Born atom.");
    const std::size_t n = atoms_.size();
    // Although const, this rewrites the scratch members that all the passes share, so two
    // evaluations can't run at once on one object, and columns filled before a load() lose their
    // meaning.
    cells_.build(positions, cutoff_, cells_on_);
    const std::vector<int>& order = cells_.order();
    // column_a_ and column_b_ are only sized here. Each pass gives them its own content, such as
    // radii and volumes in Born_radii() or charges and Born radii in generalized_Born_energy().
    x_.resize(n), y_.resize(n), z_.resize(n), column_a_.resize(n), column_b_.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const Site& x = positions[order[k]];
        x_[k] = x[0], y_[k] = x[1], z_[k] = x[2];
    }
    // Cleared before the early return, so that a pass which keeps the bonded pairs doesn't
    // subtract those of an earlier one.
    excluded_.clear();
    if (!exclude_bonded)
        return;
    const std::vector<int>& place = cells_.place();
    // The stored pairs are atom numbers, while the loops work in places, and the places can change
    // with the positions; hence the translation at each load.
    for (std::size_t i = 0; i < n; ++i)
        for (int j : bonded_pairs_[i])
            excluded_.emplace_back(place[i], place[j]);
}

Pair_frame Generalized_Born::frame() const
{
    return {x_, y_, z_, cells_, cutoff_ * cutoff_, excluded_};
}

Polar_frame Generalized_Born::polar_frame(const std::vector<double>& q, const std::vector<double>& R) const
{
    return {atom_count(), x_.data(), y_.data(),         z_.data(),   q.data(),
            R.data(),     cells_,    cutoff_ * cutoff_, 1 / cutoff_, 1 / settings().GB_F};
}

template <typename Value>
void Generalized_Born::sorted(std::vector<double>& column, Value value) const
{
    // Reads the order set by the last load(), so it must come after it. Element k of the column
    // then belongs to atom order[k].
    const std::vector<int>& order = cells_.order();
    column.resize(order.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        column[k] = value(atoms_[order[k]]);
}

void Generalized_Born::Born_radii(std::span<const Site> positions)
{
    const Solvation_settings& p = settings();
    const int method = checked_method(p.Born_radii_method);
    load(positions, !descreens_bonded_pairs(method));
    std::vector<double>& rho = column_a_;
    std::vector<double>& V = column_b_;
    sorted(rho, [](const Born_atom& a) { return a.intrinsic_radius; });
    sorted(V, [](const Born_atom& a) { return a.free_volume; });
    std::vector<double> S(atoms_.size());
    const Kernel kernel(p);
    const Pair_frame f = frame();
    // The sums arrive in S, so the walk's own return value is a plain 0.
    walk_units(atom_count(), threads_, {S.data()}, task_columns_, [&](int first, int last, double* const* columns) {
        by_method<Sums>(method, p.GB_N == 4.0, kernel, p.GB_shift, f, rho, V, columns, first, last);
        return 0.0;
    });

    Born_sum_limit_ = methods[method].Born_sum_limit;
    const double alpha = p.tanh_alpha;
    bool unstable = false;
    const std::vector<int>& place = cells_.place();
    for (std::size_t i = 0; i < atoms_.size(); ++i) {
        // S is in sorted places while atoms_ and sum_slope_ keep the atom numbering, hence the
        // lookup.
        double d = S[place[i]];
        sum_slope_[i] = 1;
        if (p.use_tanh) {
            // The tanh bends the descreening sum so that it can't pass 1/alpha. A sum equal to
            // 1/alpha becomes 0.762/alpha, with slope 1 − 0.762² ≈ 0.42, which Born_radii_forces()
            // needs for its chain rule.
            const double t = std::tanh(alpha * d);
            d = t / alpha;
            sum_slope_[i] = 1 - t * t;
        }
        d += atoms_[i].self_term;
        // The radius formulas need a negative sum and diverge at 0, so the sum stops at the
        // method's limit. There the radius no longer follows the positions, and the zero slope
        // removes its part of the forces.
        if (d >= Born_sum_limit_) {
            unstable = true;
            d = Born_sum_limit_;
            sum_slope_[i] = 0;
        }
        atoms_[i].Born_sum = d;
        atoms_[i].Born_radius = method == 4 ? 1 / std::cbrt(-d) : -half_Coulomb / d;
    }
    // The flag limits the warning to one for each prepare(), however many evaluations hit the
    // limit.
    if (unstable && !warned_unstable_) {
        warned_unstable_ = true;
        user().warning("Unstable Born radii");
    }
}

double Generalized_Born::nonpolar_energy() const
{
    const Solvation_settings& p = settings();
    double E = 0;
    for (std::size_t i = 0; i < atoms_.size(); ++i) {
        const int Z = topology_.elements[i];
        if (p.ignore_HNO && (Z == 1 || Z == 7 || Z == 8))
            continue;
        const Born_atom& a = atoms_[i];
        const double outer = a.intrinsic_radius + p.R_probe;
        // Uses the radii of the last Born_radii() call. A buried atom counts less: with GB_power 6
        // and a Born radius twice the intrinsic one, its term shrinks to 1/64.
        E += four_pi * p.GB_Sigma * outer * outer * std::pow(a.intrinsic_radius / a.Born_radius, p.GB_power);
    }
    return E;
}

double Generalized_Born::generalized_Born_energy(std::span<const Site> positions) const
{
    // All pairs take part in the polar energy, bonded ones too. The radii must already belong to
    // these positions, since they are read from atoms_ and not computed here.
    load(positions, false);
    std::vector<double>& q = column_a_;
    std::vector<double>& R = column_b_;
    sorted(R, [](const Born_atom& a) { return a.Born_radius; });
    const std::vector<int>& order = cells_.order();
    for (std::size_t k = 0; k < order.size(); ++k)
        q[k] = topology_.charges[order[k]];
    const Polar_frame f = polar_frame(q, R);
    // No columns are needed, because the energy comes back as the sum of the walks' values.
    return walk_units(atom_count(), threads_, {}, task_columns_,
                      [&](int first, int last, double* const*) { return polar_energy_rows(f, first, last); });
}

void Generalized_Born::nonpolar_radius_derivatives()
{
    const Solvation_settings& p = settings();
    for (std::size_t i = 0; i < atoms_.size(); ++i) {
        Born_atom& a = atoms_[i];
        const int Z = topology_.elements[i];
        // Assigned, not added, and before the skip: this starts the derivative afresh for each
        // evaluation, so ignored atoms also enter the polar pass with 0.
        a.energy_derivative = 0;
        if (p.ignore_HNO && (Z == 1 || Z == 7 || Z == 8))
            continue;
        const double outer = a.intrinsic_radius + p.R_probe;
        const double E = four_pi * p.GB_Sigma * outer * outer * std::pow(a.intrinsic_radius / a.Born_radius, p.GB_power);
        // The energy goes as R^(−GB_power), so its derivative is −GB_power·E/R. The skip and the
        // formula for E must stay the same as in nonpolar_energy().
        a.energy_derivative = -p.GB_power * E / a.Born_radius;
    }
}

double Generalized_Born::generalized_Born_pair_forces(std::span<const Site> positions, std::span<Site> forces)
{
    load(positions, false);
    const int n = atom_count();
    const std::vector<int>& order = cells_.order();
    // Both shared columns are taken by the radii and their derivatives, so the charges and forces
    // need vectors of their own.
    std::vector<double> q(n), fx(n, 0.0), fy(n, 0.0), fz(n, 0.0);
    std::vector<double>& R = column_a_;
    std::vector<double>& dE_dR = column_b_;
    sorted(R, [](const Born_atom& a) { return a.Born_radius; });
    // The column starts from the nonpolar derivatives and the walk adds the polar ones, so the
    // result written back is the total dE/dR. Running this twice without
    // nonpolar_radius_derivatives() between would count the polar part twice.
    sorted(dE_dR, [](const Born_atom& a) { return a.energy_derivative; });
    for (int k = 0; k < n; ++k)
        q[k] = topology_.charges[order[k]];
    const Polar_frame f = polar_frame(q, R);
    const double E = walk_units(
        n, threads_, {dE_dR.data(), fx.data(), fy.data(), fz.data()}, task_columns_,
        [&](int first, int last, double* const* columns) { return polar_force_rows(f, columns, first, last); });
    for (int k = 0; k < n; ++k) {
        const int i = order[k];
        atoms_[i].energy_derivative = dE_dR[k];
        // Added to what the caller's array already holds, and moved back to atom numbering.
        forces[i][0] += fx[k], forces[i][1] += fy[k], forces[i][2] += fz[k];
    }
    return E;
}

void Generalized_Born::Born_radii_forces(std::span<const Site> positions, std::span<Site> forces)
{
    const Solvation_settings& p = settings();
    const int method = checked_method(p.Born_radii_method);
    // The bonded pairs are left out by the same rule as in Born_radii(), so that the forces are
    // the gradient of the sums that made the radii.
    load(positions, !descreens_bonded_pairs(method));
    const int n = atom_count();
    std::vector<double>& rho = column_a_;
    std::vector<double>& g = column_b_;
    std::vector<double> V(n), fx(n, 0.0), fy(n, 0.0), fz(n, 0.0);
    sorted(rho, [](const Born_atom& a) { return a.intrinsic_radius; });
    sorted(V, [](const Born_atom& a) { return a.free_volume; });
    // g = dE/dS = dE/dR · dR/dd · dd/dS; for method 4 the kernel's 3/166 is folded in here.
    const std::vector<int>& order = cells_.order();
    for (int k = 0; k < n; ++k) {
        const Born_atom& a = atoms_[order[k]];
        const double R = a.Born_radius;
        // From R = −166.02691/d follows dR/dd = R²/166.02691, about 0.0241 for R = 2. In method 4,
        // R = (−d)^(−1/3) gives R⁴/3, and the 3/166 that slope() leaves out turns it into R⁴/166.
        const double dR_dd = method == 4 ? R * R * R * R / 166 : R * R / half_Coulomb;
        g[k] = a.energy_derivative * dR_dd * sum_slope_[order[k]];
    }
    const Kernel kernel(p);
    const Pair_frame f = frame();
    walk_units(n, threads_, {fx.data(), fy.data(), fz.data()}, task_columns_,
               [&](int first, int last, double* const* columns) {
                   by_method<Forces>(method, p.GB_N == 4.0, kernel, p.GB_shift, f, rho, V, g, columns, first, last);
                   return 0.0;
               });
    for (int k = 0; k < n; ++k) {
        const int i = order[k];
        forces[i][0] += fx[k], forces[i][1] += fy[k], forces[i][2] += fz[k];
    }
}

double Generalized_Born::energy(std::span<const Site> positions)
{
    // Must come first: both energy terms read the Born radii stored in atoms_.
    Born_radii(positions);
    return nonpolar_energy() + generalized_Born_energy(positions);
}

double Generalized_Born::add_forces(std::span<const Site> positions, std::span<Site> forces)
{
    Born_radii(positions);
    // The derivatives build up in a fixed order: this call sets the nonpolar part, the pair forces
    // add the polar part, and Born_radii_forces() then turns the total into forces.
    nonpolar_radius_derivatives();
    // The two operands may be evaluated in either order, because nonpolar_energy() reads only
    // radii and the pair forces change only the derivatives, the scratch columns and the caller's
    // forces.
    const double E = nonpolar_energy() + generalized_Born_pair_forces(positions, forces);
    Born_radii_forces(positions, forces);
    return E;
}

} // namespace CX
