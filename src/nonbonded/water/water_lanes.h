// The outer water walk in lanes, one molecule pair to a lane, written once over the lane type and
// built for two, four and eight lanes. Its words (sift, kept, piece, class, lane group) are those
// of README.md.
#pragma once

#include "core/user.h"
#include "nonbonded/pair_kernel_lanes.h"
#include "nonbonded/simd_compaction.h"
#include "nonbonded/simd_transpose.h"
#include "nonbonded/water/water_pairs.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <vector>

namespace CX
{

// Shared by the translation units; plain data only.
namespace Water_lanes
{

// A piece (README.md): one thread's kept partners of the outer walk.
struct Near_piece {
    std::vector<int> oxygens;
    // Where each oxygen's partners end in `partners`, and where its inside ones at their front end.
    std::vector<int> ends, inside_ends;
    std::vector<int> partners;
    // The partners of each oxygen within the bound by class, the classes of one oxygen after those
    // of the last, and where each class ends among them, as many as the walk has classes to an
    // oxygen. A walk may keep room in classed beyond the last end.
    std::vector<int> classed;
    std::vector<int> class_ends;
};

// The runs (README.md) of one thread's kept partners of the switched walk: four runs to an oxygen,
// in `partners` one after another, each ending where `ends` says.
struct Kept_runs {
    std::vector<int> partners;
    std::vector<int> ends;
};

// An inner level's switched water forces, which a walk adds alongside its own from the same
// displacements: those of the switched water walk (switched_water.h), A and B in single precision,
// the switch 0 from R on. R lies clearly inside both cut-offs, so no site pair beyond them counts.
struct Inner_switched {
    Pair_lanes::Constants constants;
    double A[3][3], B[3][3];
    double R;
};

// What one walk reads and where it adds: null energy or forces skip that part.
struct Walk {
    const Site* x;
    const double* q;
    const int* parts;
    const Water_block* blocks;
    long block_count;
    const Water_parameters* p;
    Water_energy* energy;
    Site* forces;
    Water_virial* virial;
    // The reach (Å) at the positions walked.
    double reach;
    // The charges of the three sites where every molecule the blocks name has the same ones, else
    // null.
    const double* molecule_charges;
    // Whether all the molecules the blocks name are in one part (no coupling factors apply).
    bool one_part;
    // Whether the walk calls the interface clock: only on the thread that started the work.
    bool clock;
    // Where set, the walk takes its molecule pairs from this piece instead of sifting the blocks.
    const Near_piece* near = nullptr;
    // Where set, the walk adds nothing and instead sifts the blocks into this piece with the
    // margin (Å).
    Near_piece* sift_into = nullptr;
    double margin = 0;
    // Where set (with forces), the walk also adds the inner level's switched forces to
    // inner_forces; they add nothing to the virial.
    const Inner_switched* inner = nullptr;
    Site* inner_forces = nullptr;
    // Where set, the walk first classes the partners of near into it (the same piece) with the
    // class margin (Å).
    Near_piece* classes_into = nullptr;
    double class_margin = 0;
};

using Walk_function = void (*)(const Walk&);

// The walks in four lanes (AVX2 and FMA) and eight (AVX-512), or null where the processor lacks
// them; box tells the image mode, inner the switch of an inner level's forces added alongside
// (the plain cut-off: none).
Walk_function four_lane_walk(bool box, bool energy, bool forces, Switch_group inner = Switch_group::cutoff);
Walk_function eight_lane_walk(bool box, bool energy, bool forces, Switch_group inner = Switch_group::cutoff);

} // namespace Water_lanes

namespace
{

using namespace Water_lanes;

constexpr int partner_capacity = 32;

// Partner molecules side by side: their sites' positions and charges, the selector g of the
// coupling factors (1 between parts), 1 for a partner and 0 for padding; the forces on the partner
// sites likewise.
struct Partner_lanes {
    alignas(64) double x[3][partner_capacity], y[3][partner_capacity], z[3][partner_capacity];
    alignas(64) double q[3][partner_capacity], g[partner_capacity], real[partner_capacity];
    alignas(64) double fx[3][partner_capacity], fy[3][partner_capacity], fz[3][partner_capacity];
    // The partners' places, padded with the first.
    alignas(64) int index[partner_capacity];
};

// Which molecule pairs in a box may take their oxygens' image shift, from their image d, for all
// nine site pairs with the result of each site pair's own nearest image: on every axis
//     2 L_c |d_c| < min(L_c², d² + L_c² − (ρ + 2r)²)
// where no site pair adds anything from a range ρ ≤ L_c/2 on, else |d_c| < L_c/2 − 2r (`apart`: 2r
// and slack for rounding). Proof: README.md, invariant 3.
template <class V>
struct Shift_test {
    V two_L[3], L2[3], limit[3], weight;

    // A range ρ below zero: none.
    Shift_test(const double (&L)[3], double apart, double range)
    {
        // How far the oxygens' other images must lie.
        const double clear = range + apart;
        for (int c = 0; c < 3; ++c) {
            two_L[c] = splat<V>(2 * L[c]), L2[c] = splat<V>(L[c] * L[c]);
            limit[c] = splat<V>(range < 0 ? L[c] * L[c] - 2 * L[c] * apart : L[c] * L[c] - clear * clear);
        }
        weight = splat<V>(range < 0 ? 0.0 : 1.0);
    }

    // The lanes whose oxygens, d apart in the image the shift gives (d2 its square), may take the
    // shift.
    [[gnu::always_inline]] unsigned lanes(const V (&d)[3], V d2) const
    {
        const V zero = splat<V>(0);
        unsigned whole = (1u << lanes_of<V>)-1;
        for (int c = 0; c < 3; ++c) {
            const V right = weight * d2 + limit[c];
            whole &= lanes_below<V>(two_L[c] * (d[c] < zero ? -d[c] : d[c]), right < L2[c] ? right : L2[c]);
        }
        return whole;
    }

    // The lanes whose image d is the oxygens' nearest: there a molecule pair passes the test
    // wherever one so near cannot fail it (may_fail).
    [[gnu::always_inline]] unsigned nearest_lanes(const V (&d)[3]) const
    {
        const V zero = splat<V>(0);
        unsigned nearest = (1u << lanes_of<V>)-1;
        for (int c = 0; c < 3; ++c)
            nearest &= lanes_below<V>(two_L[c] * (d[c] < zero ? -d[c] : d[c]), L2[c]);
        return nearest;
    }

    // Whether a molecule pair whose oxygens lie no farther apart than `bound` may fail the test.
    bool may_fail(double bound) const
    {
        for (int c = 0; c < 3; ++c) {
            // Over |d| ≤ bound and |d_c| ≤ L_c/2 the right side less the left is least at
            // |d| = |d_c| = min(bound, L_c/2).
            const double L = two_L[c][0] / 2, d_c = std::min(bound, L / 2);
            const double right = std::min(L2[c][0], weight[0] * d_c * d_c + limit[c][0]);
            if (!(right - 2 * L * d_c > 0))
                return true;
        }
        return false;
    }
};

// The switched pair force factor of water site pairs in every lane from their Coulomb term f:
// the van der Waals term only where the site pair has one, and only in real lanes; the sum times
// the switch.
template <class V, Switch_group S, class Mask>
[[gnu::always_inline]] inline V switched_water_factor_of(V f, V r2, V inv_r, V inv_r2, bool van_der_Waals, V A, V B,
                                                         Mask real, const Constant_lanes<V>& c)
{
    const V zero = splat<V>(0);
    if (van_der_Waals) {
        const V inv_r6 = inv_r2 * inv_r2 * inv_r2;
        const V f_LJ = 6.0 * (2.0 * A * inv_r6 - B) * inv_r6 * inv_r2;
        f = (real ? f_LJ : zero) + f;
    }
    return switch_factor<V, S>(r2, inv_r, c) * f;
}

// The switched pair force factor f (the force f·d) of water site pairs in every lane, that of the
// switched record walks: the Coulomb term k·qq·(1/r³ − 1/Rc³), left out beyond the cut-off only
// with check_cutoff, then as switched_water_factor_of.
template <class V, Switch_group S, bool check_cutoff, class Mask>
[[gnu::always_inline]] inline V switched_water_factor(V r2, V inv_r, V inv_r2, V qq, bool van_der_Waals, V A, V B,
                                                      Mask real, const Constant_lanes<V>& c)
{
    V f = c.k * qq * (inv_r * inv_r2 - c.inv_Rc3);
    if constexpr (check_cutoff)
        f = r2 < c.Rc2 ? f : splat<V>(0);
    return switched_water_factor_of<V, S>(f, r2, inv_r, inv_r2, van_der_Waals, A, B, real, c);
}

// The positions of the partners' sites in lanes [e, e + lanes) of l, b[site][axis]: where the
// lanes transpose, straight from the atoms; else from l's arrays.
template <class V>
[[gnu::always_inline]] inline void lane_positions([[maybe_unused]] const Site* x, const Partner_lanes& l, int e,
                                                  V (&b)[3][3])
{
    if constexpr (transposes_lanes<V>()) {
        transposed_positions(x, l.index + e, b);
        return;
    }
    for (int s = 0; s < 3; ++s)
        b[s][0] = load<V>(l.x[s] + e), b[s][1] = load<V>(l.y[s] + e), b[s][2] = load<V>(l.z[s] + e);
}

// Puts the forces on a lane group's partners (fb[site][axis], from lane e of the partner lanes; the
// first `real` partners at p are real): straight onto the atoms where the lanes transpose, else into
// the partner lanes' arrays for the walk to add later.
template <class V>
[[gnu::always_inline]] inline void put_partner_forces([[maybe_unused]] Site* forces, [[maybe_unused]] const int* p,
                                                      [[maybe_unused]] int real, Partner_lanes& l, int e,
                                                      const V (&fb)[3][3])
{
    if constexpr (transposes_lanes<V>()) {
        add_lane_forces(forces, p, real, fb);
        return;
    }
    for (int sb = 0; sb < 3; ++sb) {
        store<V>(l.fx[sb] + e, fb[sb][0]);
        store<V>(l.fy[sb] + e, fb[sb][1]);
        store<V>(l.fz[sb] + e, fb[sb][2]);
    }
}

// The molecule pairs of every block, lanes at a time: the nine site pairs of each from one load of
// positions and charges; energies per molecule pair, forces per site pair. The partners are sifted
// first, so lane groups of inside pairs alone need no test of the cut-off. Where `alike` (README.md),
// the charge products are constants.
//
// The virial Σ g_ab·d_ab of the forces g_ab on the central sites a from the partners' sites b,
// d_ab = x_a − x_b − s for a molecule pair walked in one image shift s, is taken as
// Σ_a (x_a − x_O)·Σ_b g_ab + Σ_b (x_b + s − x_O)·f_b, f_b = −Σ_a g_ab the force on partner site b
// and x_O the central oxygen: the second sum per lane group, the first once per central molecule
// from its forces, instead of four products per site pair.
//
// With an inner switch, the walk is fused (README.md): it also adds the inner level's switched
// forces of the lane groups whose oxygens may have a site pair within R. Those lie within R + 2r,
// inside the cut-off, so the classes that walk all nine site pairs hold them, and the far class
// leaves out only site pairs beyond the cut-off, so beyond R.
template <class V, int mode, bool energy, bool forces, bool alike, Switch_group inner_switch = Switch_group::cutoff>
class Water_walker
{
public:
    static constexpr int lanes = lanes_of<V>;
    static constexpr bool fused = forces && inner_switch != Switch_group::cutoff;

private:
    // The classes (README.md) of the current oxygen's partners, in this order in kept_. The
    // switched class is only made with an inner level: its few partners then fill the lane groups
    // that take the inner level's forces, which would otherwise spread over nearly all the near
    // class's. A lane group that spans two classes takes the path that serves both; the two
    // own-image classes lie last and side by side, so only one boundary sends lanes that could take
    // the oxygens' shift down the dearer own-image path.
    enum Class { inner_class, switched_class, near_class, far_class, far_own_class, near_own_class, classes };

public:
    explicit Water_walker(const Walk& w)
        : w_(w), p_(*w.p), Rc_(cutoff_of(p_)), zero_(splat<V>(0)), one_(splat<V>(1)), Rc2_(splat<V>(Rc_ * Rc_)),
          inv_Rc_(splat<V>(1 / Rc_)), inv_Rc3_(splat<V>(1 / (Rc_ * Rc_ * Rc_))), f_(splat<V>(p_.Coulomb_factor)),
          lambda_q_(splat<V>(p_.lambda_q)), lambda_6_(splat<V>(p_.lambda_6)),
          lambda_12_(splat<V>(p_.lambda_12)), A_{splat<V>(p_.A_OO), splat<V>(p_.A_OH), splat<V>(p_.A_HH)},
          B_{splat<V>(p_.B_OO), splat<V>(p_.B_OH), splat<V>(p_.B_HH)}, Lennard_Jones_{p_.A_OO != 0 || p_.B_OO != 0,
                                                                                      p_.A_OH != 0 || p_.B_OH != 0,
                                                                                      p_.A_HH != 0 || p_.B_HH != 0},
          inner_c_(w.inner ? w.inner->constants : Pair_lanes::Constants{}),
          shift_test_(p_.edge, 2 * w.reach + slack, Rc_)
    {
        // A sift widens the bound by its margin, a class sift the bounds of the classes by its own:
        // all but how near half an edge the oxygens lie, which the lane groups test again.
        const double widened = w.class_margin;
        const double bound = Rc_ + 2 * w.reach + w.margin + widened + slack, near = Rc_ + w.reach + slack + widened;
        bound2_ = splat<V>(bound * bound), near2_ = splat<V>(near * near);
        for (int c = 0; c < 3; ++c)
            L_[c] = splat<V>(axis_of(c).L), inv_L_[c] = splat<V>(axis_of(c).inv_L);
        split_images_ = mode == nearest_rounded && shift_test_.may_fail(bound);
        // Molecule pairs beyond the bound add nothing on either path.
        tests_images_ = mode == nearest_rounded && shift_test_.may_fail(Rc_ + 2 * w.reach + slack);
        const double inner = Rc_ - 2 * w.reach - slack - widened, lasting = Rc_ - 2 * w.reach - slack - w.margin;
        inner2_ = splat<V>(inner > 0 ? inner * inner : -1.0);
        lasting2_ = splat<V>(lasting > 0 ? lasting * lasting : -1.0);
        if constexpr (alike)
            for (int sa = 0; sa < 3; ++sa)
                for (int sb = 0; sb < 3; ++sb)
                    Coulomb_[sa][sb] = splat<V>(p_.Coulomb_factor * (w.molecule_charges[sa] * w.molecule_charges[sb]));
        if (w.molecule_charges)
            for (int s = 0; s < 3; ++s)
                std::fill(l_.q[s], l_.q[s] + partner_capacity, w.molecule_charges[s]);
        std::fill(l_.g, l_.g + partner_capacity, 0.0);
        std::fill(l_.real, l_.real + partner_capacity, 1.0);
        if constexpr (fused)
            set_inner(*w.inner);
    }

    void walk()
    {
        if (w_.sift_into) {
            sift_blocks(*w_.sift_into);
            return;
        }
        // Without a class margin the classes serve this walk alone: each oxygen's are made as
        // it is walked, while its partners are at hand.
        const bool lasting_classes = w_.class_margin > 0;
        if (w_.classes_into && lasting_classes)
            class_piece(*w_.classes_into);
        const Near_piece& piece = *w_.near;
        for (std::size_t i = 0; i < piece.oxygens.size(); ++i) {
            if (w_.clock && i % 64 == 0)
                user().clock();
            begin_oxygen(piece.oxygens[i]);
            if (w_.classes_into && !lasting_classes) {
                const int begin = i == 0 ? 0 : piece.ends[i - 1];
                const int size = piece.ends[i] - begin;
                make_room(size);
                sift_near(piece.partners.data() + begin, piece.inside_ends[i] - begin, size, kept_.data());
                walk_classes(kept_.data(), class_ends_);
            } else {
                const int* class_ends = piece.class_ends.data() + classes * i;
                const int begin = i == 0 ? 0 : class_ends[-1];
                int ends[classes];
                for (int c = 0; c < classes; ++c)
                    ends[c] = class_ends[c] - begin;
                walk_classes(piece.classed.data() + begin, ends);
            }
            end_oxygen();
        }
        if constexpr (energy) {
            w_.energy->van_der_Waals += lane_sum(E_[0]), w_.energy->electrostatic += lane_sum(E_[1]);
            w_.energy->intermolecular_van_der_Waals += lane_sum(E_[2]);
            w_.energy->intermolecular_electrostatic += lane_sum(E_[3]);
        }
        if constexpr (forces) {
            const double x = lane_sum(W_[0]), y = lane_sum(W_[1]), z = lane_sum(W_[2]);
            w_.virial->total += x + y + z, w_.virial->x += x, w_.virial->y += y, w_.virial->z += z;
        }
    }

private:
    // Å: rounding of the distances compared is far below this.
    static constexpr double slack = 1e-6;

    Axis axis_of(int c) const
    {
        const double L = p_.box ? p_.edge[c] : 0;
        return {L, p_.box ? 1 / L : 0, L / 2, p_.box ? 2 / L : 0, 0};
    }

    static double cutoff_of(const Water_parameters& p)
    {
        return p.box ? std::min(p.cutoff, std::min({p.edge[0], p.edge[1], p.edge[2]}) / 2) : p.cutoff;
    }

    void set_inner(const Inner_switched& s)
    {
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                inner_A_[a][b] = splat<V>(s.A[a][b]), inner_B_[a][b] = splat<V>(s.B[a][b]);
                inner_counts_[a][b] = !(s.A[a][b] < 0);
                inner_van_der_Waals_[a][b] = s.A[a][b] != 0 || s.B[a][b] != 0;
            }
        const double near = s.R + 2 * w_.reach + slack, classed_near = near + w_.class_margin;
        inner_near2_ = splat<V>(near * near), inner_R2_ = splat<V>((s.R + slack) * (s.R + slack));
        switched_near2_ = splat<V>(classed_near * classed_near);
        // The same Coulomb factor and cut-off give the inner level the walk's own Coulomb term.
        shared_Coulomb_ = s.constants.k == p_.Coulomb_factor && s.constants.inv_Rc3 == inv_Rc3_[0];
    }

    void begin_oxygen(int o)
    {
        o_ = o;
        for (int s = 0; s < 3; ++s) {
            for (int c = 0; c < 3; ++c) {
                site_[s][c] = splat<V>(w_.x[o + s][c]);
                offset_[s][c] = splat<V>(w_.x[o + s][c] - w_.x[o][c]);
                centre_[s][c] = zero_;
                if constexpr (fused)
                    inner_centre_[s][c] = zero_;
            }
            charge_[s] = splat<V>(w_.q[o + s]);
        }
    }

    void end_oxygen()
    {
        if constexpr (forces) {
            add_lane_sums(w_.forces + o_, centre_);
            // The central molecule's share of the virial of all its pairs.
            for (int s = 0; s < 3; ++s)
                for (int c = 0; c < 3; ++c)
                    W_[c] += offset_[s][c] * centre_[s][c];
            if constexpr (fused)
                add_lane_sums(w_.inner_forces + o_, inner_centre_);
        }
    }

    // The square distances of the oxygen from those in lanes, each the nearest image in a box; d
    // takes the displacements.
    [[gnu::always_inline]] V oxygen_image(V bx, V by, V bz, V (&d)[3]) const
    {
        d[0] = site_[0][0] - bx, d[1] = site_[0][1] - by, d[2] = site_[0][2] - bz;
        if constexpr (mode == nearest_rounded)
            for (int c = 0; c < 3; ++c)
                d[c] -= nearest_integer(d[c] * inv_L_[c]) * L_[c];
        return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    }

    [[gnu::always_inline]] V oxygen_distance2(V bx, V by, V bz) const
    {
        V d[3];
        return oxygen_image(bx, by, bz, d);
    }

    // Sifts the blocks into the piece: each oxygen's partners within the bound, the inside ones
    // first.
    void sift_blocks(Near_piece& piece)
    {
        piece.oxygens.clear(), piece.ends.clear(), piece.inside_ends.clear();
        std::size_t listed = 0;
        for (long b = 0; b < w_.block_count; ++b)
            listed += w_.blocks[b].partners.size();
        // Room for all at once, as growing on the way would copy what is kept; a quarter more
        // spares the next sifts a move of the whole as the list grows a little.
        if (piece.partners.size() < listed + lanes)
            piece.partners.resize(listed + listed / 4 + lanes);
        int* kept = piece.partners.data();
        int n = 0;
        long runs = 0;
        for (long b = 0; b < w_.block_count; ++runs) {
            if (w_.clock && runs % 64 == 0)
                user().clock();
            const int o = w_.blocks[b].atom;
            for (int c = 0; c < 3; ++c)
                site_[0][c] = splat<V>(w_.x[o][c]);
            const int before = n;
            int inside = 0;
            for (; b < w_.block_count && w_.blocks[b].atom == o; ++b) {
                const std::vector<int>& partners = w_.blocks[b].partners;
                sift(partners.data(), static_cast<int>(partners.size()), kept, n, inside);
            }
            std::copy_backward(kept + before, kept + n, kept + n + inside);
            std::copy(kept_.data(), kept_.data() + inside, kept + before);
            n += inside;
            if (n > before)
                piece.oxygens.push_back(o), piece.inside_ends.push_back(before + inside), piece.ends.push_back(n);
        }
    }

    // Appends the size partners at p within the bound to the n kept in out, and those among them
    // inside for the piece's life to the inside ones in kept_ instead, lanes at a time: fewer than
    // half are kept, in no order a branch could learn. out has room for all.
    [[gnu::always_inline]] void sift(const int* p, int size, int* out, int& n, int& inside)
    {
        if (kept_.size() < static_cast<std::size_t>(inside + size + lanes))
            kept_.resize(2 * (inside + size + lanes));
        int* in = kept_.data();
        const auto sift_lanes = [&](const int* q) {
            V bx, by, bz;
            oxygens_in_lanes<V>(w_.x, q, bx, by, bz);
            const V d2 = oxygen_distance2(bx, by, bz);
            const unsigned near = lanes_below<V>(d2, lasting2_);
            const Lane_places<V> places(q);
            inside += places.keep(near, in + inside);
            n += places.keep(lanes_not_beyond<V>(d2, bound2_) & ~near, out + n);
        };
        int j = 0;
        for (; j + lanes <= size; j += lanes)
            sift_lanes(p + j);
        if (j < size)
            sift_lanes(padded_tail(p + j, size - j).data());
    }

    // The count places at p, fewer than a lane group, padded to one with places that name nothing.
    static std::array<int, lanes> padded_tail(const int* p, int count)
    {
        std::array<int, lanes> tail;
        tail.fill(-1);
        std::copy(p, p + count, tail.begin());
        return tail;
    }

    // The current oxygen's partners by class, ends: where each class ends among them.
    void walk_classes(const int* partners, const int (&class_ends)[classes])
    {
        const int kept = class_ends[classes - 1];
        for (int first = 0; first < kept; first += partner_capacity) {
            int ends[classes];
            for (int c = 0; c < classes; ++c)
                ends[c] = std::clamp(class_ends[c] - first, 0, partner_capacity);
            molecule_pairs(partners + first, std::min(partner_capacity, kept - first), ends);
        }
    }

    // The kept partners of each oxygen of the piece by class into its classes, with the bounds
    // widened by the class margin. Each oxygen then gives the last molecule pairs of its classes,
    // as many as a lane group would leave empty at the end of its partners, to their partners
    // where those are later oxygens of the piece, in the same class: a pair is the same seen from
    // either molecule (its distance, images and parts), and each oxygen's partners then fill whole
    // lane groups, where nearly every one left part of its last empty. An oxygen takes the pairs
    // given to it after its own of each class, in the order given. One pass: the classes of an
    // oxygen are still at hand when it gives and takes.
    void class_piece(Near_piece& piece)
    {
        // Room for every partner kept and a lane group's spill: the classes go straight in. An
        // oxygen's own partners and a spill fit after the pairs given away before it.
        const std::size_t room = (piece.ends.empty() ? 0 : piece.ends.back()) + lanes;
        if (piece.classed.size() < room)
            piece.classed.resize(room);
        piece.class_ends.resize(classes * piece.oxygens.size());
        start_giving(piece.oxygens);
        int base = 0;
        for (std::size_t i = 0; i < piece.oxygens.size(); ++i) {
            if (w_.clock && i % 64 == 0)
                user().clock();
            const int o = piece.oxygens[i];
            for (int c = 0; c < 3; ++c)
                site_[0][c] = splat<V>(w_.x[o][c]);
            const int begin = i == 0 ? 0 : piece.ends[i - 1];
            make_room(piece.ends[i] - begin);
            int* classed = piece.classed.data() + base;
            sift_near(piece.partners.data() + begin, piece.inside_ends[i] - begin, piece.ends[i] - begin, classed);
            give_and_take(static_cast<int>(i), o, classed);
            for (int c = 0; c < classes; ++c)
                piece.class_ends[classes * i + c] = base + class_ends_[c];
            base += class_ends_[classes - 1];
        }
    }

    // A molecule pair an oxygen of the piece takes from an earlier one: its class, the partner (the
    // earlier oxygen) and the next pair given to the same oxygen (-1: none).
    struct Given_pair {
        int class_of, partner, next;
    };

    // Each oxygen's place in the piece by atom (-1: none), and no pairs given yet.
    void start_giving(const std::vector<int>& oxygens)
    {
        const int count = static_cast<int>(oxygens.size());
        place_.assign(count == 0 ? 0 : *std::max_element(oxygens.begin(), oxygens.end()) + 1, -1);
        for (int i = 0; i < count; ++i)
            place_[oxygens[i]] = i;
        first_given_.assign(count, -1), last_given_.assign(count, -1);
        given_.clear();
    }

    // The classes of the oxygen at place i of the piece, atom o, in `classed` as class_ends_ says:
    // gives their last pairs to later oxygens (class_piece), then takes the pairs earlier ones gave
    // it; class_ends_ follows.
    void give_and_take(int i, int o, int* classed)
    {
        int received = 0, received_of[classes] = {};
        for (int g = first_given_[i]; g >= 0; g = given_[g].next)
            ++received, ++received_of[given_[g].class_of];
        const int own = class_ends_[classes - 1];
        int k = own, c = classes - 1;
        for (int empty = (k + received) % lanes; empty > 0 && k > 0; --empty) {
            const int partner = classed[k - 1];
            const int to = partner >= 0 && partner < static_cast<int>(place_.size()) ? place_[partner] : -1;
            if (to <= i)
                break;
            --k;
            while (c > 0 && k < class_ends_[c - 1])
                --c;
            give(to, c, o);
        }
        if (received == 0 && k == own)
            return;
        // The classes before the one the gifts end in are whole and those after it empty, so each
        // class's own pairs move only towards the end: in place, the last class first.
        int kept_of[classes], ends[classes];
        for (int d = 0, end = 0; d < classes; ++d) {
            const int start = d == 0 ? 0 : class_ends_[d - 1];
            kept_of[d] = std::max(0, std::min(class_ends_[d], k) - start);
            ends[d] = end += kept_of[d] + received_of[d];
        }
        for (int d = classes - 1; d >= 0; --d) {
            const int start = d == 0 ? 0 : class_ends_[d - 1], to = ends[d] - received_of[d] - kept_of[d];
            if (to != start)
                std::copy_backward(classed + start, classed + start + kept_of[d], classed + to + kept_of[d]);
            int* taken = classed + to + kept_of[d];
            for (int g = first_given_[i]; g >= 0; g = given_[g].next)
                if (given_[g].class_of == d)
                    *taken++ = given_[g].partner;
        }
        std::copy(ends, ends + classes, class_ends_);
    }

    // Gives the pair of class c with partner to the oxygen at place `to`, after those given before.
    void give(int to, int c, int partner)
    {
        const int g = static_cast<int>(given_.size());
        given_.push_back({c, partner, -1});
        (last_given_[to] >= 0 ? given_[last_given_[to]].next : first_given_[to]) = g;
        last_given_[to] = g;
    }

    // Room in each class buffer for size partners and a lane group's spill.
    void make_room(int size)
    {
        for (std::vector<int>& v : class_buffers_)
            if (v.size() < static_cast<std::size_t>(size + lanes))
                v.resize(2 * (size + lanes));
    }

    // The size partners at p within the bound by class (see Class) into `into`, which has room for
    // them and a lane group more, each class in the list's order. Pairs that need each site pair's
    // own image (Shift_test) are classed apart, so that they alone take the dearer path rather than
    // every lane group they would fall into. The first `inside` need no sift.
    void sift_near(const int* p, int inside, int size, int* into)
    {
        if (split_images_)
            sift_classes<true>(p, inside, size, into);
        else
            sift_classes<false>(p, inside, size, into);
    }

    template <bool split>
    void sift_classes(const int* p, int inside, int size, int* into)
    {
        int* out[classes];
        int n[classes] = {};
        out[inner_class] = into;
        for (int c = inner_class + 1; c < classes; ++c)
            out[c] = class_buffers_[c].data();
        std::copy(p, p + inside, out[inner_class]);
        n[inner_class] = inside;
        const auto class_lanes = [&](const int* q) {
            V bx, by, bz, d[3];
            oxygens_in_lanes<V>(w_.x, q, bx, by, bz);
            const V d2 = oxygen_image(bx, by, bz, d);
            const unsigned own = split ? ~shift_test_.lanes(d, d2) : 0u;
            const unsigned inner = lanes_below<V>(d2, inner2_), near = lanes_not_beyond<V>(d2, near2_);
            const unsigned far = lanes_not_beyond<V>(d2, bound2_) & ~near;
            const unsigned switched = fused ? lanes_below<V>(d2, switched_near2_) : 0u;
            const Lane_places<V> places(q);
            const auto keep = [&](Class c, unsigned bits) { n[c] += places.keep(bits, out[c] + n[c]); };
            keep(inner_class, inner & ~own);
            keep(switched_class, near & ~inner & ~own & switched);
            keep(near_class, near & ~inner & ~own & ~switched);
            keep(far_class, far & ~own);
            if constexpr (split) {
                keep(near_own_class, near & own);
                keep(far_own_class, far & own);
            }
        };
        int j = inside;
        for (; j + lanes <= size; j += lanes)
            class_lanes(p + j);
        // The last few in a lane group of their own, padded with places that keep nothing: one at a
        // time, their classes took branches no predictor learns.
        if (j < size)
            class_lanes(padded_tail(p + j, size - j).data());
        int end = n[inner_class];
        class_ends_[inner_class] = end;
        for (int c = inner_class + 1; c < classes; ++c) {
            std::copy(out[c], out[c] + n[c], into + end);
            class_ends_[c] = end += n[c];
        }
    }

    // Positions, charges and coupling selectors of the partners, padded to whole lanes with copies
    // of the first one marked unreal; returns the padded count.
    int gather(const int* partners, int count)
    {
        for (int n = 0; n < count; ++n) {
            const int partner = partners[n];
            l_.index[n] = partner;
            if constexpr (!transposes_lanes<V>())
                for (int s = 0; s < 3; ++s) {
                    const Site& site = w_.x[partner + s];
                    l_.x[s][n] = site[0], l_.y[s][n] = site[1], l_.z[s][n] = site[2];
                }
            if (!w_.molecule_charges)
                for (int s = 0; s < 3; ++s)
                    l_.q[s][n] = w_.q[partner + s];
            if (!w_.one_part)
                l_.g[n] = w_.parts[o_] != w_.parts[partner] ? 1 : 0;
        }
        int padded = count;
        for (; padded % lanes != 0; ++padded) {
            l_.index[padded] = partners[0];
            if constexpr (!transposes_lanes<V>())
                for (int s = 0; s < 3; ++s)
                    l_.x[s][padded] = l_.x[s][0], l_.y[s][padded] = l_.y[s][0], l_.z[s][padded] = l_.z[s][0];
            l_.real[padded] = 0;
        }
        return padded;
    }

    // The partners in lanes, then their forces added to the atoms; ends: where each class ends
    // among them. A lane group that spans two classes takes the path that serves both.
    void molecule_pairs(const int* partners, int count, const int (&ends)[classes])
    {
        const int padded = gather(partners, count);
        partners_ = partners, count_ = count;
        for (int e = 0; e < padded; e += lanes) {
            // Padding lanes are unreal, and count only where the cut-off is not tested.
            const int last = std::min(e + lanes, count);
            const bool hydrogens_only = e >= ends[near_class] && last <= ends[far_own_class];
            if (e + lanes <= ends[inner_class])
                lane_group<false, true>(e);
            else if (last > ends[far_class])
                hydrogens_only ? own_image_group<true>(e) : own_image_group<false>(e);
            else if (hydrogens_only)
                lane_group<true, false>(e);
            else
                lane_group<false, false>(e);
        }
        std::fill(l_.real + count, l_.real + padded, 1.0);
        if constexpr (forces && !transposes_lanes<V>())
            for (int k = 0; k < count; ++k)
                for (int sb = 0; sb < 3; ++sb) {
                    Site& fb = w_.forces[partners[k] + sb];
                    fb[0] += l_.fx[sb][k], fb[1] += l_.fy[sb][k], fb[2] += l_.fz[sb][k];
                }
    }

    // Lanes [e, e + lanes): in a box, the oxygens' image shift in edges serves all site pairs
    // unless an oxygen pair lies so near half an edge apart that a site pair within the cut-off
    // may take another image (Shift_test); then each site pair takes its own. Oxygens nearer than
    // the cut-off less twice the reach (all_inside) lie farther than that from half an edge.
    template <bool hydrogens_only, bool all_inside>
    void lane_group(int e)
    {
        V b[3][3];
        lane_positions<V>(w_.x, l_, e, b);
        V k[3] = {zero_, zero_, zero_};
        if constexpr (mode == nearest_rounded) {
            const V d[3] = {site_[0][0] - b[0][0], site_[0][1] - b[0][1], site_[0][2] - b[0][2]};
            constexpr unsigned all = (1u << lanes) - 1;
            V image[3];
            for (int c = 0; c < 3; ++c) {
                k[c] = nearest_integer(d[c] * inv_L_[c]);
                image[c] = d[c] - k[c] * L_[c];
            }
            const auto whole = [&] {
                return shift_test_.lanes(image, image[0] * image[0] + image[1] * image[1] + image[2] * image[2]);
            };
            if (!all_inside && tests_images_ && whole() != all) {
                site_pairs_of<true, hydrogens_only, false>(e, b, k);
                return;
            }
        }
        site_pairs_of<false, hydrogens_only, all_inside>(e, b, k);
    }

    // Lanes [e, e + lanes) of molecule pairs that need each site pair's own image.
    template <bool hydrogens_only>
    void own_image_group(int e)
    {
        V b[3][3];
        lane_positions<V>(w_.x, l_, e, b);
        const V k[3] = {zero_, zero_, zero_};
        site_pairs_of<true, hydrogens_only, false>(e, b, k);
    }

    // The site pairs, with the inner level's switched forces where some lane's oxygens lie near
    // enough for a site pair within its radius.
    template <bool own_images, bool hydrogens_only, bool all_inside>
    [[gnu::always_inline]] void site_pairs_of(int e, const V (&b)[3][3], const V (&k)[3])
    {
        if constexpr (fused)
            if (lanes_below<V>(oxygen_distance2(b[0][0], b[0][1], b[0][2]), inner_near2_) != 0) {
                site_pairs<own_images, hydrogens_only, all_inside, true>(e, b, k);
                return;
            }
        site_pairs<own_images, hydrogens_only, all_inside, false>(e, b, k);
    }

    // The displacement on one axis: each site pair's own nearest image (a pair exactly half an edge
    // apart, beyond any cut-off, may take either), or the oxygens' shift.
    template <bool own_images>
    [[gnu::always_inline]] V apart(V d, V k, int c) const
    {
        if constexpr (mode == no_image)
            return d;
        else if constexpr (own_images)
            return d - nearest_integer(d * inv_L_[c]) * L_[c];
        else
            return d - k * L_[c];
    }

    // The nine site pairs of the molecule pairs in lanes [e, e + lanes); with all_inside, all lanes
    // hold partners and every site pair is inside the cut-off; with switched, also the inner level's
    // forces.
    template <bool own_images, bool hydrogens_only, bool all_inside, bool switched>
    void site_pairs(int e, const V (&b)[3][3], const V (&k)[3])
    {
        // The coupling factors of the molecule pairs (1 within a part), unless all are in one.
        V lq = one_, l6 = one_, l12 = one_;
        if constexpr (!alike) {
            const V g = load<V>(l_.g + e);
            lq = g * lambda_q_ + (one_ - g), l6 = g * lambda_6_ + (one_ - g), l12 = g * lambda_12_ + (one_ - g);
        }
        const auto coupled = [&](const V& l, const V& x) {
            if constexpr (alike)
                return x;
            else
                return V(l * x);
        };
        [[maybe_unused]] const V real = load<V>(l_.real + e);
        V pair_vdW = zero_, pair_el = zero_, oxygens_inside = all_inside ? one_ : zero_;
        V fb[3][3];      // force on the partners' sites, by site and axis
        V d_first[3][3]; // the displacements of the first central site walked from the partners' sites
#pragma GCC unroll 3
        for (int sb = 0; sb < 3; ++sb)
            fb[sb][0] = fb[sb][1] = fb[sb][2] = zero_;
        [[maybe_unused]] Inner_lanes inner_lanes;
        if constexpr (switched)
            inner_lanes.begin(l_, e, real, zero_);
        constexpr int first = hydrogens_only ? 1 : 0;
#pragma GCC unroll 3
        for (int sa = first; sa < 3; ++sa) {
#pragma GCC unroll 3
            for (int sb = first; sb < 3; ++sb) {
                const V dx = apart<own_images>(site_[sa][0] - b[sb][0], k[0], 0);
                const V dy = apart<own_images>(site_[sa][1] - b[sb][1], k[1], 1);
                const V dz = apart<own_images>(site_[sa][2] - b[sb][2], k[2], 2);
                if (sa == first)
                    d_first[sb][0] = dx, d_first[sb][1] = dy, d_first[sb][2] = dz;
                const V d2 = dx * dx + dy * dy + dz * dz;
                const V r2 = d2 + softening;
                const auto inside = [&] {
                    if constexpr (all_inside)
                        return true;
                    else
                        return (real > zero_) & (r2 < Rc2_);
                }();
                const auto counted = [&](const V& x) {
                    if constexpr (all_inside)
                        return x;
                    else
                        return V(inside ? x : zero_);
                };
                V inv_r, inv_r2;
                inverse_powers<V>(r2, inv_r, inv_r2);
                const int kind = (sa > 0) + (sb > 0);
                const bool Lennard_Jones = Lennard_Jones_[kind];
                const V inv_r6 = inv_r2 * inv_r2 * inv_r2;
                V charges;
                if constexpr (alike)
                    charges = Coulomb_[sa][sb];
                else
                    charges = lq * f_ * (charge_[sa] * load<V>(l_.q[sb] + e));
                if constexpr (energy) {
                    const V x = r2 * inv_r * inv_Rc_;
                    const V shape = p_.Rm_to_0 ? one_ - 1.5 * x + 0.5 * x * x * x : one_ + 0.5 * x * x * x;
                    const V el = charges * inv_r * shape;
                    if (Lennard_Jones) {
                        const V vdW = (coupled(l12, A_[kind]) * inv_r6 - coupled(l6, B_[kind])) * inv_r6;
                        pair_vdW += counted(vdW); // unshifted at Rc: pair_kernels.h says why
                    }
                    pair_el += counted(el);
                    if constexpr (!all_inside)
                        if (sa == 0 && sb == 0)
                            oxygens_inside = inside ? one_ : zero_;
                }
                if constexpr (forces) {
                    const V Coulomb = charges * (inv_r * inv_r2 - inv_Rc3_);
                    if constexpr (switched)
                        add_inner_pair(inner_lanes, sa, sb, dx, dy, dz, r2, inv_r, inv_r2, Coulomb);
                    const V S = counted(Lennard_Jones
                                            ? 6.0 * inv_r6 * inv_r2 *
                                                      (2.0 * coupled(l12, A_[kind]) * inv_r6 - coupled(l6, B_[kind])) +
                                                  Coulomb
                                            : Coulomb);
                    const V gx = S * dx, gy = S * dy, gz = S * dz;
                    centre_[sa][0] += gx, centre_[sa][1] += gy, centre_[sa][2] += gz;
                    fb[sb][0] -= gx, fb[sb][1] -= gy, fb[sb][2] -= gz;
                    // Each site pair in its own image: its whole share, less the central site's.
                    if constexpr (own_images) {
                        // The oxygen's offset from itself is 0.
                        if (sa == 0) {
                            W_[0] += gx * dx, W_[1] += gy * dy, W_[2] += gz * dz;
                        } else {
                            W_[0] += gx * (dx - offset_[sa][0]), W_[1] += gy * (dy - offset_[sa][1]);
                            W_[2] += gz * (dz - offset_[sa][2]);
                        }
                    }
                }
            }
        }
        if constexpr (energy) {
            E_[0] += pair_vdW, E_[1] += pair_el;
            E_[2] += oxygens_inside * pair_vdW, E_[3] += oxygens_inside * pair_el;
        }
        if constexpr (forces) {
            if constexpr (!own_images)
                add_partner_virial<first>(d_first, fb);
            put_partner_forces(w_.forces, partners_ + e, std::min(lanes, count_ - e), l_, e, fb);
        }
        if constexpr (switched)
            add_inner_partner_forces(partners_ + e, std::min(lanes, count_ - e), inner_lanes.fb);
    }

    // A lane group's part of the inner level: which lanes are real, the partners' charges (0 in
    // padding lanes, as the switched water walk pads them) and the forces on their sites.
    struct Inner_lanes {
        V real, q[3], fb[3][3];

        [[gnu::always_inline]] void begin(const Partner_lanes& l, int e, V real_lanes, V zero)
        {
            real = real_lanes;
            for (int sb = 0; sb < 3; ++sb) {
                q[sb] = real_lanes > zero ? load<V>(l.q[sb] + e) : zero;
                fb[sb][0] = fb[sb][1] = fb[sb][2] = zero;
            }
        }
    };

    // The inner level's switched force of site pair (sa, sb) in every lane from the walk's own
    // displacement, inverse powers and, where it is the inner level's too, Coulomb term (before the
    // cut-off), added to the central site's sums and the partners' forces.
    [[gnu::always_inline]] void add_inner_pair(Inner_lanes& l, int sa, int sb, V dx, V dy, V dz, V r2, V inv_r,
                                               V inv_r2, V Coulomb)
    {
        // Beyond R the switch is 0 in every lane.
        if (!inner_counts_[sa][sb] || lanes_below<V>(r2, inner_R2_) == 0)
            return;
        const auto real = l.real > zero_;
        V f;
        if (alike && shared_Coulomb_) {
            f = switched_water_factor_of<V, inner_switch>(real ? Coulomb : zero_, r2, inv_r, inv_r2,
                                                          inner_van_der_Waals_[sa][sb], inner_A_[sa][sb],
                                                          inner_B_[sa][sb], real, inner_c_);
        } else {
            const V qq = charge_[sa] * l.q[sb];
            f = switched_water_factor<V, inner_switch, false>(r2, inv_r, inv_r2, qq, inner_van_der_Waals_[sa][sb],
                                                              inner_A_[sa][sb], inner_B_[sa][sb], real, inner_c_);
        }
        const V gx = f * dx, gy = f * dy, gz = f * dz;
        inner_centre_[sa][0] += gx, inner_centre_[sa][1] += gy, inner_centre_[sa][2] += gz;
        l.fb[sb][0] -= gx, l.fb[sb][1] -= gy, l.fb[sb][2] -= gz;
    }

    // Adds the inner level's forces on a lane group's first `real` partners at p to the inner forces:
    // by transposition where the lanes allow, else one at a time (the partner lanes' arrays hold the
    // walk's own forces).
    [[gnu::always_inline]] void add_inner_partner_forces(const int* p, int real, const V (&fb)[3][3])
    {
        if constexpr (transposes_lanes<V>()) {
            add_lane_forces(w_.inner_forces, p, real, fb);
            return;
        }
        for (int k = 0; k < real; ++k)
            for (int sb = 0; sb < 3; ++sb)
                for (int c = 0; c < 3; ++c)
                    w_.inner_forces[p[k] + sb][c] += fb[sb][c][k];
    }

    // The partners' share of the virial of a lane group walked in one image shift: x_b + s − x_O
    // is −d_Ob, or x_H − x_O − d_Hb from the first hydrogen.
    template <int first>
    [[gnu::always_inline]] void add_partner_virial(const V (&d)[3][3], const V (&fb)[3][3])
    {
#pragma GCC unroll 3
        for (int c = 0; c < 3; ++c) {
            V w = W_[c];
            for (int sb = first; sb < 3; ++sb)
                w -= d[sb][c] * fb[sb][c];
            if constexpr (first == 1)
                w += offset_[1][c] * (fb[1][c] + fb[2][c]);
            W_[c] = w;
        }
    }

    const Walk& w_;
    const Water_parameters& p_;
    const double Rc_;
    const V zero_, one_, Rc2_, inv_Rc_, inv_Rc3_, f_, lambda_q_, lambda_6_, lambda_12_;
    const V A_[3], B_[3];
    // Whether the van der Waals term of O–O, O–H and H–H pairs is other than zero.
    const bool Lennard_Jones_[3];
    // The inner level's constants, A and B by site pair, whether each site pair adds a force and
    // has a van der Waals term, the bound (square) of the oxygens' distance for a site pair within
    // its radius, the square of the radius, and the forces on the central sites.
    const Constant_lanes<V> inner_c_;
    V inner_A_[3][3], inner_B_[3][3];
    bool inner_counts_[3][3] = {}, inner_van_der_Waals_[3][3] = {};
    V inner_near2_, inner_R2_, inner_centre_[3][3];
    // The bound (square) of the oxygens' distance within which the class sift keeps partners in
    // the switched class: the inner level's widened by the class margin.
    V switched_near2_ = zero_;
    // Whether the inner level's Coulomb term is the walk's own where `alike`.
    bool shared_Coulomb_ = false;
    // The bound of the oxygens' distance, and the nearer one within which any site pair may be
    // inside the cut-off (squares).
    V bound2_, near2_, L_[3], inv_L_[3];
    // Which oxygen pairs may take their shift for all site pairs within the cut-off.
    const Shift_test<V> shift_test_;
    // The nearest oxygens' distance bound, within which all site pairs are inside (square; below
    // zero where there is none), and the one within which they stay inside while a sift holds.
    V inner2_, lasting2_;
    // The products of the shared charges with the Coulomb factor, by site pair, where `alike`.
    V Coulomb_[3][3];
    // The current oxygen, its sites' positions, their offsets from it and charges, and the forces
    // on its sites.
    int o_ = -1;
    V site_[3][3], offset_[3][3], charge_[3], centre_[3][3];
    V E_[4] = {zero_, zero_, zero_, zero_}; // van der Waals, electrostatic, and their intermolecular parts
    V W_[3] = {zero_, zero_, zero_};        // virial x, y, z
    // Each class on its way; the first is kept_.
    std::vector<int> class_buffers_[classes];
    std::vector<int>& kept_ = class_buffers_[inner_class];
    int class_ends_[classes] = {};
    // Whether a kept molecule pair may lie so near half an edge apart that a site pair takes
    // another image than its oxygens.
    bool split_images_ = false;
    // Whether a molecule pair that adds anything may need each site pair's own image.
    bool tests_images_ = false;
    // The partners in the lanes.
    const int* partners_ = nullptr;
    int count_ = 0;
    Partner_lanes l_;
    // What class_piece gives and takes: the oxygens' places by atom and the pairs given to each
    // place (first and last in `given_`).
    std::vector<int> place_, first_given_, last_given_;
    std::vector<Given_pair> given_;
};

template <class V, int mode, bool energy, bool forces, Switch_group inner_switch = Switch_group::cutoff>
void walk_water(const Walk& w)
{
    if (w.molecule_charges && w.one_part && !w.sift_into)
        Water_walker<V, mode, energy, forces, true, inner_switch>(w).walk();
    else
        Water_walker<V, mode, energy, forces, false, inner_switch>(w).walk();
}

// The walk of an image mode and the parts asked for; with an inner switch (forces alone, in a box),
// the forces with the inner level's alongside. Walks with energies or without a box take two
// calls instead, which keeps the walker's instantiations, and the time to compile them, down.
template <class V>
Walk_function water_walk_of(bool box, bool energy, bool forces, Switch_group inner = Switch_group::cutoff)
{
    CX_REQUIRE(inner == Switch_group::cutoff || (box && forces && !energy),
               "The water walk gives an inner level's forces alongside only for forces in a box.");
    if (inner == Switch_group::cubic)
        return &walk_water<V, 1, false, true, Switch_group::cubic>;
    if (inner == Switch_group::degree_11)
        return &walk_water<V, 1, false, true, Switch_group::degree_11>;
    if (box)
        return energy ? (forces ? &walk_water<V, 1, true, true> : &walk_water<V, 1, true, false>)
                      : &walk_water<V, 1, false, true>;
    return energy ? (forces ? &walk_water<V, 0, true, true> : &walk_water<V, 0, true, false>)
                  : &walk_water<V, 0, false, true>;
}

} // namespace

} // namespace CX
