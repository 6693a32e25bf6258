// The switched water walk in lanes, one molecule pair to a lane, written once over the lane type
// and built for two, four and eight lanes. Its words (sift, runs, widening) are those of README.md.
#pragma once

#include "nonbonded/pair_kernel_lanes.h"
#include "nonbonded/simd_compaction.h"
#include "nonbonded/simd_transpose.h"
#include "nonbonded/water/switched_water.h"
#include "nonbonded/water/water_lanes.h"
#include "nonbonded/water/water_pairs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace CX
{

// Shared by the translation units; plain data only.
namespace Switched_water_lanes
{

struct Walk {
    const Site* x;
    const double* q;
    // The charges of sites 0, 1 and 2 of every molecule the blocks name, where all have the same;
    // else null.
    const double* molecule_charges;
    const Water_block* blocks;
    long block_count;
    const Pair_lanes::Constants* constants;
    const Pair_lanes::Axes* axes;
    double A[3][3], B[3][3];
    // Molecule pairs whose oxygens lie farther apart (squared, Å², at the nearest image) add nothing.
    double near2;
    // Å: the switch's outer radius, where it reaches 0 (unused by the plain cut-off).
    double R;
    // The reach (Å), at the nearest image and without images.
    double reach, unimaged_reach;
    Site* forces;
    // The sites, and where the walk notes a molecule that it skips for lying beyond them.
    long sites;
    long* beyond;
    // Where set, each oxygen's runs of partners come from these instead of a sift.
    const Water_lanes::Kept_runs* kept = nullptr;
    // Where set, the walk sifts with the last bound widened by the margin (Å), the partners in the
    // widening in a fourth run, and keeps the runs there.
    Water_lanes::Kept_runs* sift_into = nullptr;
    double margin = 0;
};

using Walk_function = void (*)(const Walk&);

using Near_function = Near_water_sift;

// The walks in four lanes (AVX2 and FMA) and eight (AVX-512), or null where the processor lacks
// them.
Walk_function four_lane_walk(Switch_group group, int mode);
Walk_function eight_lane_walk(Switch_group group, int mode);
Near_function four_lane_near();
Near_function eight_lane_near();

} // namespace Switched_water_lanes

namespace
{

// Whether an image mode's shift, in whole edges, is the same for displacements that lie together
// well inside half an edge of their image: then one molecule pair's oxygens give the shift of all
// nine site pairs.
constexpr bool shifts_by_oxygens(int mode)
{
    return mode == nearest_rounded || mode == edge_by_sign || mode == edge_by_magnitude || mode == nearest_offset;
}

// The shift k of image_of in whole edges (image = d − k·L), for the modes above.
template <int mode, class V>
[[gnu::always_inline]] inline V shift_of(V d, const Axis_lanes<V>& a)
{
    const V zero = splat<V>(0), one = splat<V>(1);
    if constexpr (mode == nearest_rounded) {
        const V s = d * a.inv_L;
        return trunc_of<V>(s > 0 ? s + 0.5 : s - 0.5);
    } else if constexpr (mode == edge_by_sign) {
        return d > a.half_L ? one : (d < -a.half_L ? -one : zero);
    } else if constexpr (mode == edge_by_magnitude) {
        const V magnitude = d < 0 ? -d : d;
        return magnitude > a.half_L ? (d >= 0 ? one : -one) : zero;
    } else {
        static_assert(mode == nearest_offset);
        return trunc_of<V>(d * a.inv_L + a.offset + 0.5) - a.offset;
    }
}

// The square distances of the oxygen at c from those in lanes, each the nearest image along the
// axes (none where an edge is 0).
template <class V>
[[gnu::always_inline]] inline V nearest_distance2(const V (&c)[3], V bx, V by, V bz, const Axis_lanes<V> (&axes)[3])
{
    V d[3] = {c[0] - bx, c[1] - by, c[2] - bz};
    for (int k = 0; k < 3; ++k)
        d[k] -= nearest_integer(d[k] * axes[k].inv_L) * axes[k].L;
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// The near molecule pairs of every oxygen, lanes at a time: the nine site pairs of each from one
// load of positions and charges, each with the switched pair force of the record walks, in the
// oxygens' shift where Shift_test allows. A molecule beyond the sites is noted and skipped.
// A site pair with h hydrogens adds nothing while the oxygens lie farther apart than R + h·r, so
// the sift sorts the partners into runs by h: each lane group holds partners alike and leaves out
// the site pairs none of its lanes can reach. Kept runs serve as well: the runs only order the
// partners, and a partner beyond the bounds adds nothing (the widening's lane groups stop once
// their oxygens show it).
template <class V, Switch_group S, int mode>
class Switched_water_walker
{
public:
    static constexpr int lanes = lanes_of<V>;

    explicit Switched_water_walker(const Switched_water_lanes::Walk& w)
        : w_(w), c_(*w.constants), axes_{Axis_lanes<V>(w.axes->axis[0]), Axis_lanes<V>(w.axes->axis[1]),
                                         Axis_lanes<V>(w.axes->axis[2])},
          zero_(splat<V>(0)), shift_test_(shift_test_of(w))
    {
        const double reach = w.reach + slack;
        for (int h = 0; h < 3; ++h) {
            const double bound = w.R + h * reach + slack;
            bound2_[h] = splat<V>(h < 2 ? bound * bound : w.near2);
        }
        widened2_ = splat<V>(widened2(w.near2, w.margin));
        beyond2_ = bound2_[0];
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                A_[a][b] = splat<V>(w.A[a][b]), B_[a][b] = splat<V>(w.B[a][b]);
                counts_[a][b] = !(w.A[a][b] < 0);
                van_der_Waals_[a][b] = w.A[a][b] != 0 || w.B[a][b] != 0;
            }
        reach2_ = reach * reach;
        // Then no molecule needs its hydrogens measured again.
        all_whole_ = w.unimaged_reach <= reach;
        // The sift keeps only molecule pairs within the near bound.
        tests_images_ = shift_test_.may_fail(std::sqrt(w.near2));
        // Under the nearest image, a lane whose shifted oxygens lie half an edge or more apart
        // along an axis lies beyond the last bound where that bound is well inside half the
        // shortest edge; its site pairs lie beyond R in any image, so it adds nothing on either
        // path, and only the molecules' wholeness decides.
        const double shortest = std::min({w.axes->axis[0].L, w.axes->axis[1].L, w.axes->axis[2].L});
        tests_nearest_ = !takes_nearest_image(mode) || !(2 * (std::sqrt(w.near2) + 4 * slack) < shortest);
        // A switch whose outer radius lies clearly inside the cut-off is 0 to the last bit beyond
        // it (its clamped argument reaches 1 there), and its product with the finite Coulomb
        // term is 0 too.
        switch_within_cutoff_ = S != Switch_group::cutoff && w.R * w.R * (1 + 1e-8) < w.constants->Rc2;
        std::fill(l_.real, l_.real + partner_capacity, 1.0);
        if (w.molecule_charges)
            for (int s = 0; s < 3; ++s)
                std::fill(l_.q[s], l_.q[s] + partner_capacity, w.molecule_charges[s]);
    }

    void walk()
    {
        if (w_.sift_into)
            w_.sift_into->partners.clear(), w_.sift_into->ends.clear();
        for (long b = 0, oxygen = 0; b < w_.block_count; ++oxygen) {
            const int o = w_.blocks[b].atom;
            const bool inside = o >= 0 && o + 2 < w_.sites;
            if (!inside)
                *w_.beyond = o, std::fill(run_count_, run_count_ + run_kinds, 0);
            else
                begin_oxygen(o);
            if (w_.kept) {
                while (b < w_.block_count && w_.blocks[b].atom == o)
                    ++b;
                if (inside)
                    take_kept_runs(oxygen);
            } else {
                prefetch_next_partners(b);
                for (; b < w_.block_count && w_.blocks[b].atom == o; ++b)
                    if (inside)
                        sift(w_.blocks[b].partners);
                for (int h = 0; h < run_kinds; ++h)
                    run_[h] = runs_[h].data();
                if (w_.sift_into)
                    keep_runs(*w_.sift_into);
                // The partners in the widening lie beyond every bound now.
                run_count_[3] = 0;
            }
            if (!inside)
                continue;
            const int kept = run_count_[0] + run_count_[1] + run_count_[2] + run_count_[3];
            for (int first = 0; first < kept; first += partner_capacity)
                molecule_pairs(first, std::min(partner_capacity, kept - first));
            add_centre_forces(o);
        }
    }

private:
    // Å: rounding of the distances compared is far below this.
    static constexpr double slack = 1e-6;
    // The runs of a sift: partners whose site pairs with 0, 1 or 2 hydrogens can be reached, and
    // those in the widening of a kept sift.
    static constexpr int run_kinds = 4;

    // A square bound widened by a length (Å); an infinite one stays so.
    static double widened2(double bound2, double by)
    {
        if (by == 0)
            return bound2;
        const double bound = std::sqrt(bound2) + by;
        return bound * bound;
    }

    // The runs of the current oxygen, the given one of the blocks, from the kept ones.
    void take_kept_runs(long oxygen)
    {
        const int* ends = w_.kept->ends.data() + run_kinds * oxygen;
        int begin = oxygen > 0 ? ends[-1] : 0;
        for (int h = 0; h < run_kinds; ++h) {
            run_[h] = w_.kept->partners.data() + begin;
            run_count_[h] = ends[h] - begin;
            begin = ends[h];
        }
    }

    // Appends the current oxygen's runs (none where it lies beyond the sites) to the kept ones.
    void keep_runs(Water_lanes::Kept_runs& kept) const
    {
        for (int h = 0; h < run_kinds; ++h) {
            kept.partners.insert(kept.partners.end(), run_[h], run_[h] + run_count_[h]);
            kept.ends.push_back(static_cast<int>(kept.partners.size()));
        }
    }

    // Under the nearest image with a switch to 0 at R (inside half an edge), site pairs count only
    // within R (and slack, where the switch is 0 to the last bit); otherwise the oxygens' shift must
    // give each site pair its own image.
    static Shift_test<V> shift_test_of(const Switched_water_lanes::Walk& w)
    {
        double L[3];
        for (int c = 0; c < 3; ++c)
            L[c] = w.axes->axis[c].L;
        const bool ranged = takes_nearest_image(mode) && S != Switch_group::cutoff &&
                            w.R + 2 * slack <= std::min({L[0], L[1], L[2]}) / 2;
        return Shift_test<V>(L, 2 * (w.reach + slack) + slack, ranged ? w.R + slack : -1.0);
    }

    // The larger square distance of a molecule's hydrogens from its oxygen, without periodic images.
    template <class T>
    [[gnu::always_inline]] T largest_reach2(const T (&x)[3], const T (&y)[3], const T (&z)[3]) const
    {
        T largest = zero_of<T>();
        for (int s = 1; s < 3; ++s) {
            const T dx = x[s] - x[0], dy = y[s] - y[0], dz = z[s] - z[0];
            const T r2 = dx * dx + dy * dy + dz * dz;
            largest = largest > r2 ? largest : r2;
        }
        return largest;
    }

    template <class T>
    static T zero_of()
    {
        if constexpr (std::is_same_v<T, double>)
            return 0;
        else
            return splat<T>(0);
    }

    // The partners of the next oxygen are another allocation, which the sift would otherwise
    // wait for.
    void prefetch_next_partners(long b) const
    {
        long next = b + 1;
        while (next < w_.block_count && w_.blocks[next].atom == w_.blocks[b].atom)
            ++next;
        if (next == w_.block_count)
            return;
        const std::vector<int>& partners = w_.blocks[next].partners;
        constexpr long line = 64 / sizeof(int);
        const long size = static_cast<long>(partners.size());
        for (long k = 0; k < std::min(size, 4 * line); k += line)
            __builtin_prefetch(partners.data() + k);
    }

    // Adds the lanes' forces on the current oxygen's sites to its atoms. In four and eight lanes
    // the sums of eight of them come together from a transposition, each added up lane by lane in
    // the order of lane_sum, so to the same bits.
    void add_centre_forces(int o)
    {
        int done = 0;
        if constexpr (transposes_lanes<V>()) {
            for (int first = 0; first < 8; first += lanes) {
                V r[lanes], t[lanes];
                for (int j = 0; j < lanes; ++j)
                    r[j] = centre_[(first + j) / 3][(first + j) % 3];
                transpose(r, t);
                add_sums_of(o, t, first);
            }
            done = 8;
        }
        for (int j = done; j < 9; ++j)
            w_.forces[o + j / 3][j % 3] += lane_sum(centre_[j / 3][j % 3]);
    }

    // Adds the sums of the transposed lanes t, component first + j in lane j, to the oxygen's
    // sites.
    template <std::size_t count>
    void add_sums_of(int o, const V (&t)[count], int first)
    {
        V sum = zero_ + t[0];
        for (std::size_t k = 1; k < count; ++k)
            sum = sum + t[k];
        alignas(64) double sums[count];
        store<V>(sums, sum);
        for (std::size_t j = 0; j < count; ++j)
            w_.forces[o + (first + j) / 3][(first + j) % 3] += sums[j];
    }

    void begin_oxygen(int o)
    {
        double x[3], y[3], z[3];
        for (int s = 0; s < 3; ++s) {
            const Site& a = w_.x[o + s];
            x[s] = a[0], y[s] = a[1], z[s] = a[2];
            site_[s][0] = splat<V>(a[0]), site_[s][1] = splat<V>(a[1]), site_[s][2] = splat<V>(a[2]);
            charge_[s] = splat<V>(w_.q[o + s]);
            centre_[s][0] = centre_[s][1] = centre_[s][2] = zero_;
        }
        centre_whole_ = all_whole_ || largest_reach2<double>(x, y, z) <= reach2_;
        for (int h = 0; h < run_kinds; ++h)
            run_count_[h] = 0;
    }

    // The square distances of the oxygen from those in lanes, each the nearest image in a box.
    [[gnu::always_inline]] V oxygen_distance2(V bx, V by, V bz) const
    {
        if constexpr (mode != no_image)
            return nearest_distance2<V>(site_[0], bx, by, bz, axes_);
        const V d[3] = {site_[0][0] - bx, site_[0][1] - by, site_[0][2] - bz};
        return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    }

    // Appends the block's partners near enough to the runs, lanes at a time.
    [[gnu::noinline]] void sift(const std::vector<int>& partners)
    {
        const int size = static_cast<int>(partners.size());
        int* run[run_kinds];
        for (int h = 0; h < run_kinds; ++h) {
            if (runs_[h].size() < static_cast<std::size_t>(run_count_[h] + size + lanes))
                runs_[h].resize(2 * (run_count_[h] + size + lanes));
            run[h] = runs_[h].data();
        }
        // Counted apart from the members: the runs' stores might otherwise change them, as far as
        // the compiler can tell, which would chain every lane group to the last one's stores.
        int count[run_kinds] = {run_count_[0], run_count_[1], run_count_[2], run_count_[3]};
        const int* p = partners.data();
        int j = 0;
        for (; j + lanes <= size; j += lanes)
            sift_lanes(p + j, run, count);
        if (j < size) {
            // The last partners padded with empty places, which the lanes skip: a fixed count of
            // copies, as a call to copy a few places would cost more than the group.
            alignas(64) int last[lanes];
            for (int k = 0; k < lanes; ++k)
                last[k] = j + k < size ? p[j + k] : -1;
            sift_lanes(last, run, count);
        }
        std::copy(count, count + run_kinds, run_count_);
    }

    // The partners at p, a whole lane group, into the runs. Partners beyond the sites are noted and
    // left out first: the lanes read every partner's oxygen.
    [[gnu::always_inline]] void sift_lanes(const int* p, int* const (&run)[run_kinds], int (&count)[run_kinds])
    {
        alignas(64) int inside[lanes];
        if (beyond_sites(p)) [[unlikely]] {
            for (int j = 0; j < lanes; ++j) {
                const bool beyond = p[j] >= 0 && p[j] + 2L >= w_.sites;
                if (beyond)
                    *w_.beyond = p[j];
                inside[j] = beyond ? -1 : p[j];
            }
            p = inside;
        }
        V bx, by, bz;
        oxygens_in_lanes<V>(w_.x, p, bx, by, bz);
        const V d2 = oxygen_distance2(bx, by, bz);
        if constexpr (S == Switch_group::cutoff) {
            count[0] += keep_within<V>(p, d2, bound2_[2], run[0] + count[0]);
        } else {
            // A distance that is not a number goes to the first run alone.
            const V infinite = splat<V>(std::numeric_limits<double>::infinity());
            count[0] += keep_within<V>(p, d2, bound2_[0], run[0] + count[0]);
            count[1] += keep_within<V>(p, d2 > bound2_[0] ? d2 : infinite, bound2_[1], run[1] + count[1]);
            count[2] += keep_within<V>(p, d2 > bound2_[1] ? d2 : infinite, bound2_[2], run[2] + count[2]);
            if (w_.margin > 0)
                count[3] += keep_within<V>(p, d2 > bound2_[2] ? d2 : infinite, widened2_, run[3] + count[3]);
        }
    }

    // Whether a place of the lane group at p names a molecule beyond the sites.
    [[gnu::always_inline]] bool beyond_sites(const int* p) const { return any_place_above<V>(p, last_oxygen_); }

    // Places kept partners [first, first + count) of the runs taken one after another into the
    // lanes.
    void place(int first, int count)
    {
        int n = 0;
        for (int h = 0; h < run_kinds && n < count; ++h) {
            if (first >= run_count_[h]) {
                first -= run_count_[h];
                continue;
            }
            const int taken = std::min(run_count_[h] - first, count - n);
            std::copy(run_[h] + first, run_[h] + first + taken, l_.index + n);
            n += taken, first = 0;
        }
    }

    // Places, charges and (in two lanes) positions of kept partners [first, first + count),
    // padded to whole lanes with copies of the last one marked unreal (which leave the group's
    // nearest distance as it is); returns the padded count.
    int gather(int first, int count)
    {
        place(first, count);
        const int* partners = l_.index;
        if constexpr (!transposes_lanes<V>())
            for (int n = 0; n < count; ++n)
                for (int s = 0; s < 3; ++s) {
                    const Site& site = w_.x[partners[n] + s];
                    l_.x[s][n] = site[0], l_.y[s][n] = site[1], l_.z[s][n] = site[2];
                }
        // Shared charges are in the lanes from the walk's start; only padding changes them.
        if (!w_.molecule_charges)
            for (int n = 0; n < count; ++n)
                for (int s = 0; s < 3; ++s)
                    l_.q[s][n] = w_.q[partners[n] + s];
        int padded = count;
        for (; padded % lanes != 0; ++padded) {
            const int last = count - 1;
            l_.index[padded] = l_.index[last];
            for (int s = 0; s < 3; ++s) {
                if constexpr (!transposes_lanes<V>())
                    l_.x[s][padded] = l_.x[s][last], l_.y[s][padded] = l_.y[s][last], l_.z[s][padded] = l_.z[s][last];
                l_.q[s][padded] = 0;
            }
            l_.real[padded] = 0;
        }
        return padded;
    }

    // Kept partners [first, first + count) in lanes, then their forces added to the atoms. Inlined
    // into the walk with lane_group, and the sift kept apart, whatever the compiler would weigh: a
    // call per oxygen or per lane group slows the walk (bench/RESULTS.md).
    [[gnu::always_inline]] void molecule_pairs(int first, int count)
    {
        const int padded = gather(first, count);
        count_ = count;
        for (int e = 0; e < padded; e += lanes)
            lane_group(e);
        std::fill(l_.real + count, l_.real + padded, 1.0);
        if (w_.molecule_charges)
            for (int s = 0; s < 3; ++s)
                std::fill(l_.q[s] + count, l_.q[s] + padded, w_.molecule_charges[s]);
        if constexpr (!transposes_lanes<V>())
            for (int k = 0; k < count; ++k)
                for (int sb = 0; sb < 3; ++sb) {
                    Site& fb = w_.forces[l_.index[k] + sb];
                    fb[0] += l_.fx[sb][k], fb[1] += l_.fy[sb][k], fb[2] += l_.fz[sb][k];
                }
    }

    // Lanes [e, e + lanes): the oxygens' shift where every lane's molecule pair allows it, and
    // only the site pairs that some lane can reach (bit h of the set: those with h hydrogens). Two
    // sites lie no nearer at their nearest image than their oxygens at theirs less each site's
    // reach, whatever image each site pair takes: the modes that take the nearest image leave out
    // site pairs by their oxygens on either path.
    [[gnu::always_inline]] void lane_group(int e)
    {
        V b[3][3];
        lane_positions<V>(w_.x, l_, e, b);
        V k[3] = {zero_, zero_, zero_};
        const V d[3] = {site_[0][0] - b[0][0], site_[0][1] - b[0][1], site_[0][2] - b[0][2]};
        // The oxygens' nearest images, once the shift has given them, and their square distance.
        V image[3], d2 = zero_;
        bool imaged = false, shifted = false;
        if constexpr (shifts_by_oxygens(mode)) {
            if (centre_whole_) {
                V x[3], y[3], z[3];
                for (int s = 0; s < 3; ++s)
                    x[s] = b[s][0], y[s] = b[s][1], z[s] = b[s][2];
                constexpr unsigned all = (1u << lanes) - 1;
                unsigned whole =
                    all_whole_ ? all : ~lanes_below<V>(splat<V>(reach2_), largest_reach2<V>(x, y, z)) & all;
                for (int c = 0; c < 3; ++c) {
                    k[c] = shift_of<mode, V>(d[c], axes_[c]);
                    image[c] = d[c] - k[c] * axes_[c].L;
                }
                d2 = image_distance2(image);
                if (tests_images_)
                    whole &= shift_test_.lanes(image, d2);
                else if (tests_nearest_)
                    whole &= shift_test_.nearest_lanes(image);
                shifted = whole == all, imaged = true;
            }
        }
        unsigned kinds = 7;
        if constexpr (S != Switch_group::cutoff && (mode == no_image || takes_nearest_image(mode))) {
            // The shift of these modes is the one their image takes.
            if (!imaged) {
                for (int c = 0; c < 3; ++c)
                    image[c] = image_of<mode, V>(d[c], axes_[c]);
                d2 = image_distance2(image);
            }
            for (int h = 0; h < 3; ++h)
                if (lanes_below<V>(d2, bound2_[h]) == 0)
                    kinds &= ~(1u << h);
        }
        // Then every lane lies beyond the bounds and adds nothing (where the lanes keep the
        // partners' forces for the walk to add, the group still puts its zeros there).
        if (kinds == 0 && transposes_lanes<V>())
            return;
        if (switch_within_cutoff_)
            shifted ? site_pairs<false, false>(e, b, k, kinds) : site_pairs<true, false>(e, b, k, kinds);
        else
            shifted ? site_pairs<false, true>(e, b, k, kinds) : site_pairs<true, true>(e, b, k, kinds);
    }

    [[gnu::always_inline]] static V image_distance2(const V (&d)[3]) { return d[0] * d[0] + d[1] * d[1] + d[2] * d[2]; }

    // The displacement on one axis: each site pair's own image, or the oxygens' shift.
    template <bool own_images>
    [[gnu::always_inline]] V apart(V d, V k, const Axis_lanes<V>& axis) const
    {
        if constexpr (own_images)
            return image_of<mode, V>(d, axis);
        else
            return d - k * axis.L;
    }

    // The switched pair force factor of site pair (sa, sb) in every lane, that of the record walks:
    // the van der Waals term only where the sites have one, and only in real lanes (padding lanes
    // have no charge, so their Coulomb term is 0). The Coulomb term is left out beyond the cut-off
    // only where the switch may not yet be 0 there.
    template <bool check_cutoff, class Mask>
    [[gnu::always_inline]] V pair_force(int sa, int sb, V r2, V inv_r, V inv_r2, V qq, Mask real) const
    {
        return switched_water_factor<V, S, check_cutoff>(r2, inv_r, inv_r2, qq, van_der_Waals_[sa][sb], A_[sa][sb],
                                                         B_[sa][sb], real, c_);
    }

    // The nine site pairs of the molecule pairs in lanes [e, e + lanes).
    template <bool own_images, bool check_cutoff>
    void site_pairs(int e, const V (&b)[3][3], const V (&k)[3], unsigned kinds)
    {
        const auto real = load<V>(l_.real + e) > zero_;
        // The force on the partners' sites, by site and axis. A partner's site at a time, so that
        // its force is done before the next begins; every sum takes its terms in the same order.
        V fb[3][3];
#pragma GCC unroll 3
        for (int sb = 0; sb < 3; ++sb) {
            fb[sb][0] = fb[sb][1] = fb[sb][2] = zero_;
#pragma GCC unroll 3
            for (int sa = 0; sa < 3; ++sa) {
                if (!counts_[sa][sb] || !(kinds >> ((sa > 0) + (sb > 0)) & 1))
                    continue;
                const V dx = apart<own_images>(site_[sa][0] - b[sb][0], k[0], axes_[0]);
                const V dy = apart<own_images>(site_[sa][1] - b[sb][1], k[1], axes_[1]);
                const V dz = apart<own_images>(site_[sa][2] - b[sb][2], k[2], axes_[2]);
                const V r2 = dx * dx + dy * dy + dz * dz + softening;
                if constexpr (S != Switch_group::cutoff)
                    if (lanes_below<V>(r2, beyond2_) == 0)
                        continue;
                V inv_r, inv_r2;
                inverse_powers<V>(r2, inv_r, inv_r2);
                const V qq = charge_[sa] * load<V>(l_.q[sb] + e);
                const V f = pair_force<check_cutoff>(sa, sb, r2, inv_r, inv_r2, qq, real);
                const V gx = f * dx, gy = f * dy, gz = f * dz;
                centre_[sa][0] += gx, centre_[sa][1] += gy, centre_[sa][2] += gz;
                fb[sb][0] -= gx, fb[sb][1] -= gy, fb[sb][2] -= gz;
            }
        }
        put_partner_forces(w_.forces, l_.index + e, std::min(lanes, count_ - e), l_, e, fb);
    }

    const Switched_water_lanes::Walk& w_;
    const Constant_lanes<V> c_;
    const Axis_lanes<V> axes_[3];
    const V zero_;
    // The bounds (squared) of the oxygens' distance for site pairs with 0, 1 and 2 hydrogens, and
    // the last widened by the margin of a sift whose runs are kept.
    V bound2_[3], widened2_;
    // The square distance of a site pair from which the switch is 0 to the last bit.
    V beyond2_;
    V A_[3][3], B_[3][3];
    // Which oxygen pairs may take their shift for all site pairs, and whether a molecule pair the
    // sift keeps may fail that test.
    const Shift_test<V> shift_test_;
    bool tests_images_ = true, tests_nearest_ = true;
    // Whether a site pair adds a force (a negative A marks one that does not), and whether it has a
    // van der Waals term.
    bool counts_[3][3], van_der_Waals_[3][3];
    double reach2_ = 0;
    bool all_whole_ = false;
    // The last place an oxygen may have in every 32-bit lane (empty places, -1, lie below it).
    const int last_oxygen_ = static_cast<int>(std::clamp(w_.sites - 3, -1L, 2147483647L));
    bool switch_within_cutoff_ = false;
    // The current oxygen, its sites' positions and charges, the forces on its sites, and whether
    // its hydrogens lie within the reach without images.
    V site_[3][3], charge_[3], centre_[3][3];
    bool centre_whole_ = false;
    // The current oxygen's partners by the site pairs they can reach: the runs of the sift, and
    // those walked (the sift's or the kept ones).
    std::vector<int> runs_[run_kinds];
    const int* run_[run_kinds] = {nullptr, nullptr, nullptr, nullptr};
    int run_count_[run_kinds] = {0, 0, 0, 0};
    // How many of the lanes' partners are real.
    int count_ = 0;
    Partner_lanes l_;
};

// The sift of a Near_function in lanes.
template <class V>
int near_oxygens(const Site* x, int o, const int* p, int count, double bound2, const double edge[3],
                 const double inverse[3], int* out)
{
    constexpr int lanes = lanes_of<V>;
    const V centre[3] = {splat<V>(x[o][0]), splat<V>(x[o][1]), splat<V>(x[o][2])};
    const Axis_lanes<V> a[3] = {Axis_lanes<V>({edge[0], inverse[0]}), Axis_lanes<V>({edge[1], inverse[1]}),
                                Axis_lanes<V>({edge[2], inverse[2]})};
    const V bound = splat<V>(bound2);
    int n = 0, j = 0;
    for (; j + lanes <= count; j += lanes) {
        V bx, by, bz;
        oxygens_in_lanes<V>(x, p + j, bx, by, bz);
        n += keep_within<V>(p + j, nearest_distance2<V>(centre, bx, by, bz, a), bound, out + n);
    }
    for (; j < count; ++j) {
        const Site& b = x[std::max(p[j], 0)];
        const double d2 = nearest_distance2<V>(centre, splat<V>(b[0]), splat<V>(b[1]), splat<V>(b[2]), a)[0];
        out[n] = p[j];
        n += !(d2 > bound2) & (p[j] >= 0);
    }
    return n;
}

template <class V, Switch_group S, int mode>
void walk_switched_water(const Switched_water_lanes::Walk& w)
{
    Switched_water_walker<V, S, mode>(w).walk();
}

template <class V, Switch_group S, int... modes>
constexpr std::array<Switched_water_lanes::Walk_function, image_modes>
switched_water_table(std::integer_sequence<int, modes...>)
{
    return {&walk_switched_water<V, S, modes>...};
}

// The walk of a switch group and Image_mode.
template <class V>
Switched_water_lanes::Walk_function switched_water_walk_of(Switch_group group, int mode)
{
    constexpr auto modes = std::make_integer_sequence<int, image_modes>{};
    switch (group) {
    case Switch_group::cutoff:
        return switched_water_table<V, Switch_group::cutoff>(modes)[mode];
    case Switch_group::cubic:
        return switched_water_table<V, Switch_group::cubic>(modes)[mode];
    case Switch_group::degree_11:
        break;
    }
    return switched_water_table<V, Switch_group::degree_11>(modes)[mode];
}

} // namespace

} // namespace CX
