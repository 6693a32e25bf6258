// Tests of the switched water walk of the inner time-step levels: the same forces as the reference
// pair kernel over every site pair, in two, four and eight lanes, for each switch and across the
// box faces; the same result on four threads at every call; and the kept runs of a walk that
// follow the molecules.
#include "nonbonded/water/switched_water.h"

#include "forcefield/force_field.h"
#include "forcefield/micro_object_type.h"
#include "forcefield/test_support/water_box.h"
#include "model/box.h"
#include "nonbonded/test_support/lane_counts.h"
#include "nonbonded/water/near_waters_kept.h"
#include "nonbonded/water/solvation_lists.h"
#include "nonbonded/water/test_support/switched_water_checks.h"
#include "testing/expected_flaw.h"
#include "testing/test.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <random>
#include <tuple>

namespace CX
{

using namespace switched_water_checks;

namespace
{

// The farthest a hydrogen of the waters at x (oxygen first) lies from its oxygen, at the nearest
// image.
double nearest_image_reach(const std::vector<Site>& x, const Kernel_setup& setup)
{
    double reach2 = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        double r2 = 0;
        for (int c = 0; c < 3; ++c) {
            const double d = x[i][c] - x[i - i % 3][c];
            const double image = d - setup.edge[c] * std::nearbyint(d / setup.edge[c]);
            r2 += image * image;
        }
        reach2 = std::max(reach2, r2);
    }
    return std::sqrt(reach2);
}

// Every site pair of the blocks' molecule pairs as a record with the setup's coefficients.
Pair_records all_site_pairs(const std::vector<Water_block>& blocks, const Switched_water_setup& setup)
{
    Pair_records records;
    for (const Water_block& block : blocks)
        for (int p : block.partners)
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) {
                    Pair_record& r = records.emplace_back(block.atom + a);
                    r.partner_1 = p + b, r.A1 = setup.A[a][b], r.B1 = setup.B[a][b];
                }
    return records;
}

} // namespace

class Switched_water_test : public Test
{
public:
    Switched_water_test() : Test("correctness") {}

    void run() override
    {
        walk_against_reference();
        end_sub_test();
        hydrogens_facing_across_the_next_image();
        end_sub_test();
        oxygens_half_an_edge_apart();
        end_sub_test();
        alongside_the_water_pairs();
        end_sub_test();
        kept_runs_follow_the_molecules();
        end_sub_test();
        kept_runs_of_a_drifting_box();
        end_sub_test();
        more_shares_than_threads();
        end_sub_test();
    }

private:
    // 125 waters in a 15.5 Å box, each site moved at random by up to 0.15 Å on each axis from the
    // seed, with their charges and every molecule pair listed.
    static void jiggled_waters(Model_impl& model, unsigned seed, std::vector<Site>& x, std::vector<double>& q,
                               std::vector<Water_block>& blocks)
    {
        make_water_box(model, 125);
        const int n = model.atom_count();
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> jiggle(-0.15, 0.15);
        x.resize(n), q.resize(n);
        for (int i = 0; i < n; ++i) {
            const Atom& atom = model.atom(i);
            x[i] = {atom.x() + jiggle(random), atom.y() + jiggle(random), atom.z() + jiggle(random)};
            q[i] = i % 3 == 0 ? -0.834 : 0.417;
        }
        for (int o = 0; o + 3 < n; o += 3) {
            blocks.push_back({o, {}});
            for (int p = o + 3; p < n; p += 3)
                blocks.back().partners.push_back(p);
        }
    }

    // 125 waters with stretched hydrogens in a 15.5 Å box, every molecule pair listed (more than
    // the 32 partners of a gather for most oxygens), against all their site pairs.
    void walk_against_reference()
    {
        Model_impl model;
        std::vector<Site> x;
        std::vector<double> q;
        std::vector<Water_block> blocks;
        jiggled_waters(model, 5, x, q, blocks);
        const int n = model.atom_count();
        // The walk in every lane width asked gives the forces of the reference for each switch;
        // told that every molecule has the same charges, which they have, the same bits.
        auto check_lanes = [&](const Text& label, Switched_water_setup s, const std::vector<Site>& positions,
                               const Pair_records& records, std::initializer_list<Switch_group> groups,
                               const std::vector<int>& widths) {
            for (Switch_group group : groups) {
                s.group = group;
                const std::vector<Site> expected = reference_forces(group, s.kernel, s.R, s.w, positions, q, records);
                for (int lanes : widths) {
                    s.kernel.widest_lanes = lanes;
                    const Text what =
                        label + ", switch " + Text(static_cast<int>(group)) + ", " + Text(lanes) + " lanes";
                    std::vector<Site> forces(n, Site{0, 0, 0}), shared(n, Site{0, 0, 0});
                    add_switched_water_forces(s, positions, q, blocks, forces);
                    const double worst = relative_difference(forces, expected);
                    CX_CHECK_MSG(what + ": difference " + Text(worst), worst < 1e-10);
                    Switched_water_setup same = s;
                    same.same_charges = true;
                    std::copy(q.begin(), q.begin() + 3, same.charges);
                    add_switched_water_forces(same, positions, q, blocks, shared);
                    CX_CHECK_MSG(what + ": shared charges", shared == forces);
                }
            }
        };
        Switched_water_setup setup;
        setup.kernel = box_setup(model);
        setup.kernel.cutoff = 7.5;
        setup.R = 5.0, setup.w = 3.0;
        // Also with a hydrogen of a central and of a partner molecule an edge away from its oxygen:
        // the same molecules at the nearest image, whose site pairs each take their own image.
        std::vector<Site> split = x;
        split[1][0] += setup.kernel.edge[0], split[n / 2 / 3 * 3 + 2][1] -= setup.kernel.edge[1];
        // Van der Waals terms by hydrogen count: on every site pair, and as in TIP3P only between
        // the oxygens.
        const double coefficients[2][2][3] = {{{581935.6, 1200.0, 25.0}, {594.8, 12.0, 1.5}},
                                              {{581935.6, 0.0, 0.0}, {594.8, 0.0, 0.0}}};
        for (const auto& [A, B] : coefficients) {
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) {
                    const int kind = (a > 0) + (b > 0);
                    setup.A[a][b] = static_cast<float>(A[kind]), setup.B[a][b] = static_cast<float>(B[kind]);
                }
            const Pair_records records = all_site_pairs(blocks, setup);
            for (const std::vector<Site>* positions : {&x, &split}) {
                setup.reach = nearest_image_reach(*positions, setup.kernel);
                check_lanes(
                    Text(positions == &split ? "split molecules" : "whole molecules") + ", hydrogen A " + Text(A[1]),
                    setup, *positions, records, {Switch_group::cutoff, Switch_group::cubic, Switch_group::degree_11},
                    lanes_here(*this, {2, 4, 8}));
            }
            // Without a box (the molecules of x are whole) no site pair takes an image.
            Switched_water_setup open = setup;
            open.kernel.box = false;
            open.reach = nearest_image_reach(x, setup.kernel);
            check_lanes("no box", open, x, records, {Switch_group::cubic, Switch_group::degree_11},
                        lanes_here(*this, {2, 4, 8}));
        }
        // A cut-off inside the switch's outer radius ends the Coulomb term there, before the
        // switch reaches 0.
        Switched_water_setup inside = setup;
        inside.kernel.cutoff = 4.2;
        inside.reach = nearest_image_reach(x, setup.kernel);
        check_lanes("cut-off inside the switch", inside, x, all_site_pairs(blocks, inside),
                    {Switch_group::cubic, Switch_group::degree_11}, lanes_here(*this, {2, 8}));
        // On four threads every call gives the same forces, those of one thread to rounding.
        setup.kernel.widest_lanes = 8;
        std::vector<Site> one(n, Site{0, 0, 0}), four(n, Site{0, 0, 0}), again(n, Site{0, 0, 0});
        add_switched_water_forces(setup, x, q, blocks, one);
        setup.kernel.threads = 4;
        add_switched_water_forces(setup, x, q, blocks, four);
        add_switched_water_forces(setup, x, q, blocks, again);
        CX_CHECK(four == again);
        CX_CHECK(relative_difference(four, one) < 1e-13);
        // Threads share the blocks by their partners: fewer blocks than threads, the first with
        // nearly all partners, leave some threads none.
        const std::vector<Water_block> few = {blocks.front(), {blocks[1].atom, {blocks[1].partners.front()}}};
        std::vector<Site> few_one(n, Site{0, 0, 0}), few_four(n, Site{0, 0, 0});
        add_switched_water_forces(setup, x, q, few, few_four);
        Switched_water_setup single = setup;
        single.kernel.threads = 1;
        add_switched_water_forces(single, x, q, few, few_one);
        CX_CHECK(relative_difference(few_four, few_one) < 1e-13);
        // A list made for more atoms is refused, not read: a molecule beyond the atoms among the
        // first, whole lane group of partners, or the last, partial one.
        setup.kernel.threads = 1;
        for (bool first : {true, false}) {
            std::vector<Water_block> beyond = blocks;
            std::vector<int>& partners = first ? beyond.front().partners : beyond.back().partners;
            if (first)
                partners[1] = n;
            else
                partners.push_back(n);
            for (int lanes : lanes_here(*this, {2, 4, 8})) {
                setup.kernel.widest_lanes = lanes;
                CX_CHECK_MSG((first ? "a first partner beyond, " : "a last partner beyond, ") + Text(lanes) + " lanes",
                             flaw_message([&] { add_switched_water_forces(setup, x, q, beyond, again); }).size() > 0);
            }
        }
    }

    // A cubic box of edge L with the cut-off at half the edge, a switch to 0 at R over 2 Å, and
    // the oxygens' van der Waals term.
    static Switched_water_setup cubic_box_setup(double L, double R)
    {
        Switched_water_setup setup;
        const double edges[3][3] = {{L, 0, 0}, {0, L, 0}, {0, 0, L}};
        set_periodic_box(setup.kernel, edges[0], edges[1], edges[2]);
        setup.kernel.cutoff = L / 2;
        setup.R = R, setup.w = 2.0;
        setup.A[0][0] = 581935.6f, setup.B[0][0] = 594.8f;
        return setup;
    }

    // Three waters, the first with the other two as partners.
    static std::vector<Water_block> three_waters_blocks() { return {{0, {3, 6}}}; }
    static std::vector<double> three_waters_charges()
    {
        return {-0.834, 0.417, 0.417, -0.834, 0.417, 0.417, -0.834, 0.417, 0.417};
    }

    // The walk in two, four and eight lanes gives the forces of all the records' site pairs.
    void lanes_match_all_site_pairs(Switched_water_setup s, const std::vector<Site>& x, const std::vector<double>& q,
                                    const std::vector<Water_block>& blocks, const Pair_records& records,
                                    const Text& label)
    {
        const std::vector<Site> expected = reference_forces(s.group, s.kernel, s.R, s.w, x, q, records);
        for (const int lanes : lanes_here(*this, {2, 4, 8})) {
            s.kernel.widest_lanes = lanes;
            std::vector<Site> forces(x.size(), Site{0, 0, 0});
            add_switched_water_forces(s, x, q, blocks, forces);
            const double worst = relative_difference(forces, expected);
            CX_CHECK_MSG(label + ", " + Text(lanes) + " lanes: difference " + Text(worst), worst < 1e-10);
        }
    }

    // Two molecules whose oxygens lie nearer half the edge apart along x than twice the O–H length
    // (and a third, still, beside the first), their first hydrogens facing each other across the
    // oxygens' next image along x, where they lie a gap beyond the switch's outer radius or within
    // it: beyond, the oxygens' shift may serve all site pairs; within, that hydrogen pair counts
    // only in its own image. Along x and off the axis, for each switch, at both nearest-image
    // conventions, against all their site pairs.
    void hydrogens_facing_across_the_next_image()
    {
        const double L = 12.0, r = 0.9572, R = 5.0, pi = std::acos(-1.0);
        const double a = std::cos(104.52 * pi / 180), b = std::sin(104.52 * pi / 180);
        const Switched_water_setup setup = cubic_box_setup(L, R);
        const std::vector<Water_block> blocks = three_waters_blocks();
        const std::vector<double> q = three_waters_charges();
        const Pair_records records = all_site_pairs(blocks, setup);
        for (const double off : {0.0, 2.5})
            for (const double gap : {0.05, -0.3}) {
                std::vector<Site> x = {{3.0, 6.0, 6.0},
                                       {},
                                       {},
                                       {},
                                       {},
                                       {},
                                       {3.0, 6.0, 3.0},
                                       {3.0, 6.0 + r, 3.0},
                                       {3.0 + r * b, 6.0 + r * a, 3.0}};
                // The second oxygen's image an edge back along x lies R + 2r + gap from the first
                // along u; each first hydrogen points along u towards the other, the second bent
                // along z.
                const double image = R + 2 * r + gap, along = std::sqrt(image * image - off * off);
                const Site u = {-along / image, off / image, 0};
                x[3] = {3.0 + L - along, 6.0 + off, 6.0};
                for (int m = 0; m < 2; ++m) {
                    const double side = m == 0 ? 1 : -1;
                    for (int k = 0; k < 3; ++k) {
                        x[3 * m + 1][k] = x[3 * m][k] + side * r * u[k];
                        x[3 * m + 2][k] = x[3 * m][k] + r * (side * a * u[k] + b * (k == 2));
                    }
                }
                for (const int mode : {1, 6})
                    for (const Switch_group group : {Switch_group::cubic, Switch_group::degree_11}) {
                        Switched_water_setup s = setup;
                        s.group = group;
                        s.kernel.image_mode = static_cast<Image_mode>(mode);
                        s.reach = nearest_image_reach(x, s.kernel);
                        lanes_match_all_site_pairs(s, x, q, blocks, records,
                                                   Text(off) + " Å off the axis, hydrogens " + Text(gap) +
                                                       " Å beyond R, image mode " + Text(mode) + ", switch " +
                                                       Text(static_cast<int>(group)));
                    }
            }
    }

    // A molecule whose oxygen lies half an edge from the central one along x, where its shift is
    // either image, in a lane group with a near molecule: in a box whose half edge lies just
    // beyond the oxygens' farthest reach (R and twice the reach), where the walk takes the shift
    // for every lane without testing the image, and just within it, where it tests. Both images
    // lie beyond R for every site pair, and the near one's forces come out as all site pairs give.
    void oxygens_half_an_edge_apart()
    {
        const double r = 0.9572, R = 5.0, pi = std::acos(-1.0);
        const double a = std::cos(104.52 * pi / 180), b = std::sin(104.52 * pi / 180);
        const double near = R + 2 * r + 1e-6;
        const std::vector<Water_block> blocks = three_waters_blocks();
        const std::vector<double> q = three_waters_charges();
        for (const double beyond : {0.01, -0.01}) {
            const double L = 2 * (near + beyond);
            const Switched_water_setup setup = cubic_box_setup(L, R);
            // The central molecule's hydrogens point along x towards the far one, whose hydrogens
            // point back; the near one lies 3 Å along y.
            const Site oxygens[3] = {{1.0, 1.0, 1.0}, {1.0 + L / 2, 1.0, 1.0}, {1.0, 4.0, 1.0}};
            const double side[3] = {1, -1, 1};
            std::vector<Site> x;
            for (int m = 0; m < 3; ++m) {
                const Site& o = oxygens[m];
                x.push_back(o);
                x.push_back({o[0] + side[m] * r, o[1], o[2]});
                x.push_back({o[0] + side[m] * r * a, o[1] + r * b, o[2]});
            }
            const Pair_records records = all_site_pairs(blocks, setup);
            for (const int mode : {1, 6}) {
                Switched_water_setup s = setup;
                s.kernel.image_mode = static_cast<Image_mode>(mode);
                s.reach = nearest_image_reach(x, s.kernel);
                lanes_match_all_site_pairs(s, x, q, blocks, records,
                                           "half the edge " + Text(beyond) + " Å beyond the reach, image mode " +
                                               Text(mode));
            }
        }
    }

    // One walk of the water pairs gives their forces and virial and the inner level's switched
    // forces, as the two walks do apart: in a box with the cut-off at half the edge and inside it,
    // with molecules split across the box's faces, with a molecule of another part (coupled in the
    // water pairs, not in the switched forces), in two, four and eight lanes, on one thread and on
    // three. Where one walk cannot give both it adds nothing.
    void alongside_the_water_pairs()
    {
        Model_impl model;
        std::vector<Site> x;
        std::vector<double> q;
        std::vector<Water_block> blocks;
        jiggled_waters(model, 11, x, q, blocks);
        const int n = model.atom_count();
        Switched_water_setup inner;
        inner.kernel = box_setup(model);
        inner.R = 5.0, inner.w = 3.0;
        const double A[3] = {581935.6, 594.8, 0.0}, B[3] = {594.8, 12.0, 0.0};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                inner.A[a][b] = static_cast<float>(A[(a > 0) + (b > 0)]),
                inner.B[a][b] = static_cast<float>(B[(a > 0) + (b > 0)]);
        Water_parameters p;
        p.A_OO = A[0], p.B_OO = B[0], p.A_OH = A[1], p.B_OH = B[1];
        p.box = true;
        std::copy(inner.kernel.edge, inner.kernel.edge + 3, p.edge);
        p.lambda_q = 0.5, p.lambda_6 = 0.7, p.lambda_12 = 0.9;
        std::vector<Site> split = x;
        split[1][0] += p.edge[0], split[n / 2 / 3 * 3 + 2][1] -= p.edge[1];
        std::vector<int> one_part(n, 0), two_parts(n, 0);
        std::fill(two_parts.begin() + 30, two_parts.begin() + 33, 1);
        auto difference = [](const std::vector<Site>& a, const std::vector<Site>& b) {
            return relative_difference(a, b);
        };
        struct Case {
            const char* label;
            double cutoff;
            const std::vector<Site>* positions;
            const std::vector<int>* parts;
        };
        for (const Case& c : {Case{"half the edge", 9.0, &x, &one_part}, Case{"7 Å", 7.0, &x, &one_part},
                              Case{"split molecules", 9.0, &split, &one_part}, Case{"two parts", 9.0, &x, &two_parts}})
            for (Switch_group group : {Switch_group::cubic, Switch_group::degree_11})
                for (int lanes : lanes_here(*this, {2, 4, 8}))
                    for (int threads : {1, 3}) {
                        Water_parameters parameters = p;
                        parameters.cutoff = c.cutoff;
                        Switched_water_setup s = inner;
                        s.group = group;
                        s.kernel.cutoff = c.cutoff;
                        s.kernel.widest_lanes = lanes, s.kernel.threads = threads;
                        s.reach = nearest_image_reach(*c.positions, s.kernel);
                        const std::vector<Site>& at = *c.positions;
                        std::vector<Site> forces(n, Site{0, 0, 0}), inner_forces(n, Site{0, 0, 0});
                        std::vector<Site> fused(n, Site{0, 0, 0}), fused_inner(n, Site{0, 0, 0});
                        Water_virial virial, fused_virial;
                        water_water_terms(at, q, *c.parts, blocks, parameters, nullptr, forces, &virial, lanes,
                                          threads);
                        add_switched_water_forces(s, at, q, blocks, inner_forces);
                        const bool one_walk = water_terms_with_switched(at, q, *c.parts, blocks, parameters, fused,
                                                                        &fused_virial, s, fused_inner, lanes, threads);
                        const Text label = Text(c.label) + ", switch " + Text(static_cast<int>(group)) + ", " +
                                           Text(lanes) + " lanes, " + Text(threads) + " threads: differences ";
                        const double worst = std::max(difference(fused, forces), difference(fused_inner, inner_forces));
                        const double virial_error =
                            std::abs(fused_virial.total - virial.total) / std::abs(virial.total);
                        CX_CHECK_MSG(label + Text(worst) + ", " + Text(virial_error),
                                     one_walk && worst < 1e-12 && virial_error < 1e-12);
                    }
        // The plain cut-off, a radius beyond the cut-off, an image convention other than the nearest
        // image and no box take the two walks.
        for (int refused = 0; refused < 4; ++refused) {
            Switched_water_setup s = inner;
            Water_parameters parameters = p;
            parameters.cutoff = 9.0;
            s.group = refused == 0 ? Switch_group::cutoff : Switch_group::cubic;
            if (refused == 1)
                parameters.cutoff = s.kernel.cutoff = 4.5;
            if (refused == 2)
                s.kernel.image_mode = edge_by_sign;
            if (refused == 3)
                parameters.box = s.kernel.box = false;
            std::vector<Site> forces(n, Site{0, 0, 0}), inner_forces(n, Site{0, 0, 0});
            Water_virial virial;
            CX_CHECK(!water_terms_with_switched(x, q, one_part, blocks, parameters, forces, &virial, s, inner_forces));
            CX_CHECK(forces == std::vector<Site>(n, Site{0, 0, 0}) && virial.total == 0);
        }
    }

    // The switched setup of waters in a 30 Å box at a cut-off of 9 Å, cubic switch from 2 to 5 Å,
    // with the van der Waals terms of TIP3P between the oxygens.
    static Switched_water_setup kept_test_setup()
    {
        Switched_water_setup s;
        const double a[3] = {30, 0, 0}, b[3] = {0, 30, 0}, c[3] = {0, 0, 30};
        set_periodic_box(s.kernel, a, b, c);
        s.kernel.cutoff = 9.0;
        s.R = 5.0, s.w = 3.0;
        s.A[0][0] = 581935.6f, s.B[0][0] = 594.8f;
        return s;
    }

    // Whether the forces of a walk that keeps its runs in near equal those of a fresh walk, to
    // rounding (the kept runs may hold the partners in another order); label says where not.
    bool kept_walk_matches(const Switched_water_setup& s, const std::vector<Site>& x, const std::vector<double>& q,
                           const std::vector<Water_block>& blocks, Near_waters& near, const Text& label)
    {
        std::vector<Site> fresh(x.size(), Site{0, 0, 0}), kept(fresh);
        add_switched_water_forces(s, x, q, blocks, fresh);
        add_switched_water_forces(s, x, q, blocks, kept, &near);
        const double difference = relative_difference(kept, fresh);
        CX_CHECK_MSG(label + ": difference " + Text(difference), difference < 1e-13);
        return difference < 1e-13;
    }

    // Two molecules come together, by their oxygens or by a stretching hydrogen, until their
    // facing hydrogens lie within the switch's outer radius: from just beyond what the kept runs
    // take in, or from within it by more than half the margin, so that the runs must be sifted in
    // time and with the whole margin. In open space within the box and across its edge, on one
    // thread and on three; the runs are not sifted at every call.
    void kept_runs_follow_the_molecules()
    {
        const double r = 0.9572, m = Near_waters::switched_margin;
        Switched_water_setup s = kept_test_setup();
        struct Case {
            const char* what;
            bool across;
            double beyond;                     // Å, of the oxygens beyond the switch's radius and twice the reach
            double oxygen_step, hydrogen_step; // Å per call, along the axis joining the molecules
            int threads;
        } cases[] = {{"oxygens closing in", false, m + 0.02, 0.1 * m, 0, 1},
                     {"oxygens closing in across the box edge", true, m + 0.02, 0.1 * m, 0, 3},
                     {"oxygens closing in from within the margin", false, 0.75 * m, 0.1 * m, 0, 3},
                     {"oxygens closing in from within the margin across the box edge", true, 0.75 * m, 0.1 * m, 0, 1},
                     {"a hydrogen stretching", false, m + 0.02, 0, 0.2 * m, 3},
                     {"a hydrogen stretching across the box edge", true, m + 0.02, 0, 0.2 * m, 1}};
        for (const Case& c : cases) {
            // Molecule 0's first hydrogen points at molecule 1 along x, whose first hydrogen points
            // back. A third, near molecule keeps the walks busy.
            const double x0 = c.across ? 1.0 : 10.0, gap = s.R + 2 * r + c.beyond;
            const double x1 = c.across ? x0 - gap + 30.0 : x0 + gap, toward = c.across ? -1.0 : 1.0;
            std::vector<Site> x;
            std::vector<double> q;
            for (const auto& [ox, y, side] :
                 {std::tuple{x0, 5.0, toward}, std::tuple{x1, 5.0, -toward}, std::tuple{x0, 8.0, toward}}) {
                x.push_back({ox, y, 5.0});
                x.push_back({ox + side * r, y, 5.0});
                x.push_back({ox - side * 0.24, y + 0.9266, 5.0});
                q.insert(q.end(), {-0.834, 0.417, 0.417});
            }
            const std::vector<Water_block> blocks = {{0, {3, 6}}, {3, {6}}};
            s.kernel.threads = c.threads;
            Near_waters near;
            bool inside = false;
            const int calls = 8;
            for (int call = 0; call < calls; ++call) {
                s.reach = nearest_image_reach(x, s.kernel);
                if (!kept_walk_matches(s, x, q, blocks, near, Text(c.what) + ", call " + Text(call)))
                    break;
                const double apart = std::abs(x[1][0] - x[4][0]);
                inside = inside || (c.across ? 30.0 - apart : apart) < s.R;
                for (int site = 0; site < 3; ++site)
                    x[site][0] += toward * c.oxygen_step, x[3 + site][0] -= toward * c.oxygen_step;
                x[1][0] += toward * c.hydrogen_step;
            }
            CX_CHECK_MSG(Text(c.what) + ": the hydrogens came inside", inside);
            CX_CHECK_MSG(Text(c.what) + ": sifted " + Text(near.sifts()) + " times",
                         near.sifts() > 1 && near.sifts() <= calls / 2);
        }
    }

    // 125 waters, every molecule pair listed, drift a little at every call, some out of the box,
    // with a hydrogen of one stretching; halfway a hydrogen is put back into the box an edge away
    // from its oxygen, later a whole molecule: the kept runs give a fresh walk's forces at every
    // call, in two, four and eight lanes, on one and three threads, and are sifted again now and
    // then, not at every call. Other blocks, the plain cut-off or another radius are sifted anew.
    void kept_runs_of_a_drifting_box()
    {
        Model_impl model;
        std::vector<Site> start;
        std::vector<double> q;
        std::vector<Water_block> blocks;
        jiggled_waters(model, 7, start, q, blocks);
        Switched_water_setup s;
        s.kernel = box_setup(model);
        s.kernel.cutoff = 7.5;
        s.R = 5.0, s.w = 3.0;
        s.A[0][0] = 581935.6f, s.B[0][0] = 594.8f;
        const int n = model.atom_count();
        for (int lanes : lanes_here(*this, {2, 4, 8}))
            for (int threads : {1, 3}) {
                s.kernel.widest_lanes = lanes, s.kernel.threads = threads;
                const Text label = Text(lanes) + " lanes, " + Text(threads) + " threads, call ";
                std::vector<Site> x = start;
                std::mt19937 random(3);
                std::uniform_real_distribution<double> drift(-0.02, 0.02);
                std::vector<Site> velocity(n / 3);
                for (Site& v : velocity)
                    v = {drift(random), drift(random), drift(random)};
                Near_waters near;
                const int calls = 40;
                for (int call = 0; call < calls; ++call) {
                    s.reach = nearest_image_reach(x, s.kernel);
                    if (!kept_walk_matches(s, x, q, blocks, near, label + Text(call)))
                        break;
                    for (int i = 0; i < n; ++i)
                        for (int c = 0; c < 3; ++c)
                            x[i][c] += velocity[i / 3][c];
                    x[4][0] += 0.01;
                    if (call == calls / 2)
                        x[n - 1][1] += s.kernel.edge[1];
                    if (call == 3 * calls / 4)
                        for (int i = 0; i < 3; ++i)
                            x[i][2] -= s.kernel.edge[2];
                }
                CX_CHECK_MSG(label + "sifted " + Text(near.sifts()) + " times",
                             near.sifts() > 2 && near.sifts() < calls / 2);
                const long sifts = near.sifts();
                const std::vector<Water_block> fewer(blocks.begin(), blocks.end() - 1);
                Switched_water_setup other = s;
                kept_walk_matches(other, x, q, fewer, near, label + "fewer blocks");
                other.group = Switch_group::cutoff;
                kept_walk_matches(other, x, q, fewer, near, label + "the plain cut-off");
                other.group = Switch_group::cubic, other.R = 4.5, other.w = 2.5;
                kept_walk_matches(other, x, q, fewer, near, label + "another radius");
                CX_CHECK_MSG(label + "sifted " + Text(near.sifts() - sifts) + " times for 3 changes",
                             near.sifts() == sifts + 3);
            }
    }

    // A box large enough that a walk on two threads cuts its blocks into more shares than threads,
    // each with forces of its own where it writes: fresh and kept, the forces of the reference, the
    // same bits at every call.
    void more_shares_than_threads()
    {
        Model_impl model;
        make_water_box(model, 1331);
        const int n = model.atom_count();
        std::vector<Site> x(n);
        std::vector<double> q(n);
        for (int i = 0; i < n; ++i)
            x[i] = {model.atom(i).x(), model.atom(i).y(), model.atom(i).z()}, q[i] = model.atom(i).own_charge();
        Switched_water_setup s;
        s.kernel = box_setup(model);
        s.kernel.cutoff = 7.5;
        s.R = 5.0, s.w = 3.0;
        s.A[0][0] = 581935.6f, s.B[0][0] = 594.8f;
        s.reach = nearest_image_reach(x, s.kernel);
        // Each molecule pair whose oxygens lie within 9 Å, under its first molecule.
        std::vector<Water_block> blocks;
        for (int a = 0; a < n; a += 3) {
            blocks.push_back({a, {}});
            for (int b = a + 3; b < n; b += 3) {
                double r2 = 0;
                for (int c = 0; c < 3; ++c) {
                    const double d = x[a][c] - x[b][c];
                    r2 += std::pow(d - s.kernel.edge[c] * std::nearbyint(d / s.kernel.edge[c]), 2);
                }
                if (r2 < 81)
                    blocks.back().partners.push_back(b);
            }
        }
        s.kernel.threads = 2;
        CX_CHECK(Water_lanes::walk_shares(static_cast<long>(blocks.size()), 2) > 2);
        const std::vector<Site> expected =
            reference_forces(s.group, s.kernel, s.R, s.w, x, q, all_site_pairs(blocks, s));
        Near_waters near;
        for (int call = 0; call < 2; ++call) {
            std::vector<Site> fresh(n, Site{0, 0, 0}), kept(fresh);
            add_switched_water_forces(s, x, q, blocks, fresh);
            add_switched_water_forces(s, x, q, blocks, kept, &near);
            const double difference = relative_difference(fresh, expected);
            CX_CHECK_MSG("call " + Text(call) + ": difference " + Text(difference), difference < 1e-10);
            CX_CHECK_MSG("call " + Text(call) + ": kept", kept == fresh);
        }
    }
};

static Switched_water_test switched_water_test;

} // namespace CX
