// Tests of the three-site water pair terms: forces against central differences of the energy, the
// virial, boxes with a different edge on each axis, the cut-off and the coupling factors.
#include "nonbonded/water/water_pairs.h"

#include "nonbonded/water/near_waters_kept.h"

#include "testing/test.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <numeric>
#include <random>
#include <tuple>

namespace CX
{

namespace
{

struct Waters {
    std::vector<Site> x;
    std::vector<double> q;
    std::vector<int> parts;
    std::vector<Water_block> blocks;
};

// A TIP3P-like molecule with its oxygen at (x, y, z) and its first hydrogen r away along x, on
// the side given (1 or -1).
void add_molecule(Waters& w, double x, double y, double z, double side, double r)
{
    w.x.push_back({x, y, z});
    w.x.push_back({x + side * r, y, z});
    w.x.push_back({x - side * 0.24, y + 0.9266, z});
    w.q.insert(w.q.end(), {-0.834, 0.417, 0.417});
    w.parts.insert(w.parts.end(), 3, 0);
}

// n TIP3P-like molecules on a line along the axis given, spacing apart, slightly tilted each.
Waters waters(int n, double spacing, int axis)
{
    Waters w;
    for (int m = 0; m < n; ++m) {
        Site o = {0.1 * m, -0.2 * m, 0.15 * m};
        o[axis] = spacing * m;
        w.x.push_back(o);
        w.x.push_back({o[0] + 0.9572, o[1] + 0.05 * m, o[2]});
        w.x.push_back({o[0] - 0.24, o[1] + 0.9266, o[2] + 0.1 * m});
        w.q.insert(w.q.end(), {-0.834, 0.417, 0.417});
        w.parts.insert(w.parts.end(), 3, m % 2);
    }
    for (int m = 0; m < n; ++m) {
        Water_block block{3 * m, {}};
        for (int k = m + 1; k < n; ++k)
            block.partners.push_back(3 * k);
        block.partners.push_back(-1);
        w.blocks.push_back(block);
    }
    return w;
}

// n³ molecules on a cubic lattice of that spacing, each turned its own way, in parts 0 and 1 by
// turns.
Waters lattice(int n, double spacing)
{
    Waters w;
    for (int m = 0; m < n * n * n; ++m) {
        const Site o = {spacing * (m % n) + 0.1 * std::sin(m), spacing * (m / n % n) + 0.1 * std::cos(m),
                        spacing * (m / (n * n))};
        const double a = 0.7 * m, b = 1.3 * m;
        w.x.push_back(o);
        w.x.push_back({o[0] + 0.9572 * std::cos(a), o[1] + 0.9572 * std::sin(a), o[2]});
        w.x.push_back({o[0] + 0.9572 * std::cos(a + 1.824), o[1] + 0.9572 * std::sin(a + 1.824) * std::cos(b),
                       o[2] + 0.9572 * std::sin(a + 1.824) * std::sin(b)});
        w.q.insert(w.q.end(), {-0.834, 0.417, 0.417});
        w.parts.insert(w.parts.end(), 3, m % 2);
    }
    return w;
}

Water_parameters tip3p()
{
    Water_parameters p;
    p.A_OO = 582000.0, p.B_OO = 595.0;
    p.A_OH = 0, p.B_OH = 0, p.A_HH = 0, p.B_HH = 0;
    return p;
}

double total(const Water_energy& E) { return E.van_der_Waals + E.electrostatic; }

} // namespace

class Water_pairs_test : public Test
{
public:
    Water_pairs_test() : Test("correctness") {}

    void run() override
    {
        forces_and_virial();
        end_sub_test();
        cut_off_and_parts();
        end_sub_test();
        lanes_match_the_pair_by_pair_form();
        end_sub_test();
        stretched_hydrogens_reach_farther();
        end_sub_test();
        hydrogens_pointing_apart_at_the_cut_off();
        end_sub_test();
        site_pairs_across_half_an_edge();
        end_sub_test();
        hydrogens_facing_across_the_next_image();
        end_sub_test();
        kept_near_pairs_follow_the_molecules();
        end_sub_test();
        kept_pairs_moving_out_of_all_inside();
        end_sub_test();
        kept_classes_follow_the_molecules();
        end_sub_test();
        kept_pairs_listed_in_any_order();
        end_sub_test();
        kept_walk_wherever_the_molecules_lie();
        end_sub_test();
        walks_in_more_shares_than_threads();
        end_sub_test();
    }

private:
    // In vacuum and in a box whose edges differ per axis, forces are −dE/dx and the virial is
    // Σ F·d, its components adding up to the total.
    void forces_and_virial()
    {
        struct Case {
            bool box;
            double edge[3];
            int axis;
        } cases[] = {{false, {0, 0, 0}, 0}, {true, {9.0, 30.0, 40.0}, 0}, {true, {40.0, 30.0, 9.5}, 2}};
        for (const Case& c : cases) {
            Waters w = waters(4, 3.1, c.axis);
            Water_parameters p = tip3p();
            p.cutoff = 12.0;
            p.lambda_q = 0.7, p.lambda_6 = 0.8, p.lambda_12 = 0.9;
            p.box = c.box;
            std::copy(c.edge, c.edge + 3, p.edge);
            std::vector<Site> f(w.x.size(), Site{0, 0, 0});
            Water_virial virial;
            water_water_forces(w.x, w.q, w.parts, w.blocks, p, f, virial);
            double largest = 0, error = 0;
            for (std::size_t i = 0; i < w.x.size(); ++i)
                for (int k = 0; k < 3; ++k) {
                    const double kept = w.x[i][k], h = 1e-6;
                    w.x[i][k] = kept + h;
                    const double plus = total(water_water_energy(w.x, w.q, w.parts, w.blocks, p));
                    w.x[i][k] = kept - h;
                    const double minus = total(water_water_energy(w.x, w.q, w.parts, w.blocks, p));
                    w.x[i][k] = kept;
                    error = std::max(error, std::abs(f[i][k] + (plus - minus) / (2 * h)));
                    largest = std::max(largest, std::abs(f[i][k]));
                }
            CX_CHECK_MSG(Text("relative force error ") + error / largest, error < 1e-6 * largest);
            CX_CHECK_EQUAL(virial.x + virial.y + virial.z, virial.total, 1e-9 * std::abs(virial.total));
            CX_CHECK(virial.total != 0);
            // In the short axis of the box the molecules are their own neighbours' images: the
            // energy differs from that in vacuum.
            if (c.box) {
                Water_parameters vacuum = p;
                vacuum.box = false;
                vacuum.cutoff = std::min({p.edge[0], p.edge[1], p.edge[2]}) / 2;
                CX_CHECK(total(water_water_energy(w.x, w.q, w.parts, w.blocks, p)) !=
                         total(water_water_energy(w.x, w.q, w.parts, w.blocks, vacuum)));
            }
        }
    }

    // The walk in packed lanes gives the energies, forces and virial of the pair-by-pair forms, in
    // a box and in vacuum, with both Coulomb forms, coupled parts, a cut-off that splits molecule
    // pairs, blocks with holes and blocks of more partners than one gathering holds, and a molecule
    // with charges other than the rest. In one part, alike molecules take constant charge products;
    // there the cut-off less twice the O–H length lies among the second neighbours' oxygens, so
    // molecule pairs fall on both sides of the bound within which all nine site pairs are inside.
    void lanes_match_the_pair_by_pair_form()
    {
        Waters w = lattice(4, 3.15);
        const int molecules = static_cast<int>(w.x.size()) / 3;
        for (int m = 0; m < molecules; ++m) {
            Water_block block{3 * m, {}};
            for (int k = m + 1; k < molecules; ++k)
                block.partners.push_back(k % 7 == 0 ? -1 : 3 * k);
            w.blocks.push_back(block);
        }
        // One molecule with charges of its own: the others share theirs.
        Waters other = w;
        const double own_charges[] = {-0.8, 0.5, 0.3};
        std::copy(own_charges, own_charges + 3, other.q.begin() + 15);
        Waters one_part = w, other_in_one_part = other;
        one_part.parts.assign(one_part.parts.size(), 0), other_in_one_part.parts = one_part.parts;
        const double second_neighbours = 3.15 * std::sqrt(2.0) + 2 * 0.9572;
        struct Case {
            bool box, Rm_to_0;
            double cutoff, lambda;
            const Waters& w;
        } cases[] = {{true, true, 4.4, 1.0, w},
                     {true, false, 5.1, 0.6, other},
                     {false, true, 9.0, 0.3, w},
                     {false, false, 3.0, 1.0, other},
                     {true, true, 6.3, 1.0, one_part},
                     {false, false, second_neighbours, 1.0, one_part},
                     {true, false, second_neighbours, 1.0, other_in_one_part}};
        for (const Case& c : cases) {
            Water_parameters p = tip3p();
            p.A_OH = 300.0, p.B_OH = 2.0, p.A_HH = 20.0, p.B_HH = 0.5;
            p.box = c.box;
            std::fill(p.edge, p.edge + 3, 4 * 3.15);
            p.cutoff = c.cutoff;
            p.Rm_to_0 = c.Rm_to_0;
            p.lambda_q = c.lambda, p.lambda_6 = c.lambda * c.lambda, p.lambda_12 = std::sqrt(c.lambda);
            const Water_energy E = lanes_match(c.w, p, "cut-off " + Text(c.cutoff) + (c.box ? " in a box" : ""));
            // Both cut-offs below the longest molecule pair split some of them.
            if (c.cutoff < 5)
                CX_CHECK_MSG("split pairs at " + Text(c.cutoff),
                             E.intermolecular_electrostatic != E.electrostatic && E.electrostatic != 0);
        }
    }

    // A hydrogen stretched far from its oxygen, as in hot flexible water, reaches a molecule whose
    // oxygen lies beyond the cut-off and twice the usual O–H length: the lanes still count that pair,
    // in vacuum and across a box edge near half of it.
    void stretched_hydrogens_reach_farther()
    {
        struct Case {
            bool box;
            int molecules;
            double spacing;
        } cases[] = {{false, 3, 6.0}, {true, 2, 6.5}};
        for (const Case& c : cases) {
            Waters w = waters(c.molecules, c.spacing, 0);
            w.x[1] = {w.x[0][0] + 2.6, w.x[0][1], w.x[0][2]};
            Water_parameters p = tip3p();
            p.cutoff = 4.0;
            p.box = c.box;
            const double edge[3] = {14.0, 30.0, 30.0};
            std::copy(edge, edge + 3, p.edge);
            const Text what = Text("a stretched hydrogen") + (c.box ? " in a box" : "");
            const Water_energy E = lanes_match(w, p, what);
            CX_CHECK_MSG(what + ": its pair counts", E.electrostatic != 0);
        }
    }

    // Eight molecules around a ninth, the farthest with its hydrogen pointing straight away from
    // one of the centre's: that hydrogen pair lies twice the O–H length beyond the oxygens, just
    // inside the cut-off or just outside it. Either way the lanes count what the pair-by-pair form
    // counts, in vacuum and in a box.
    void hydrogens_pointing_apart_at_the_cut_off()
    {
        const double Rc = 6.0, r = 0.9572, pi = std::acos(-1.0);
        // A molecule at o whose first hydrogen points along u, the second bent towards w (⊥ u).
        const auto add_molecule = [&](Waters& w, const Site& o, const Site& u, const Site& v) {
            const double a = std::cos(104.52 * pi / 180), b = std::sin(104.52 * pi / 180);
            w.x.push_back(o);
            w.x.push_back({o[0] + r * u[0], o[1] + r * u[1], o[2] + r * u[2]});
            w.x.push_back(
                {o[0] + r * (a * u[0] + b * v[0]), o[1] + r * (a * u[1] + b * v[1]), o[2] + r * (a * u[2] + b * v[2])});
            w.q.insert(w.q.end(), {-0.834, 0.417, 0.417});
            w.parts.insert(w.parts.end(), 3, 0);
        };
        for (const double beyond : {-2e-3, 2e-3}) {
            for (const bool box : {false, true}) {
                Waters w;
                const Site centre = box ? Site{14.0, 10.0, 10.0} : Site{0, 0, 0};
                add_molecule(w, centre, {-1, 0, 0}, {0, 1, 0});
                for (int k = 0; k < 7; ++k) {
                    const double t = 2 * pi * k / 7;
                    const Site u = {0, std::cos(t), std::sin(t)};
                    add_molecule(w, {centre[0], centre[1] + 3 * u[1], centre[2] + 3 * u[2]}, u, {1, 0, 0});
                }
                // Across the box edge in a box.
                const double far = centre[0] + Rc - 2 * r + beyond;
                add_molecule(w, {box ? far - 30.0 : far, centre[1], centre[2]}, {1, 0, 0}, {0, 1, 0});
                Water_block block{0, {}};
                for (int m = 1; m < 9; ++m)
                    block.partners.push_back(3 * m);
                w.blocks = {block};
                Water_parameters p = tip3p();
                p.cutoff = Rc;
                p.box = box;
                std::fill(p.edge, p.edge + 3, 30.0);
                lanes_match(w, p,
                            Text("hydrogens ") + Text(beyond) + " Å beyond the cut-off" + (box ? " in a box" : ""));
            }
        }
    }

    // In a small box, molecule pairs whose oxygens lie near half an edge apart on some axis have site
    // pairs whose nearest image is another than their oxygens': shaken out of a lattice, such pairs
    // fall among the others both where any site pair may be inside the cut-off and where only the
    // hydrogen pairs may be, at a cut-off below half the edge and at half of it.
    void site_pairs_across_half_an_edge()
    {
        const int n = 5;
        const double spacing = 3.1;
        Waters w = lattice(n, spacing);
        std::mt19937 random(11);
        std::uniform_real_distribution<double> shake(-0.6, 0.6);
        for (std::size_t o = 0; o < w.x.size(); o += 3) {
            const Site by = {shake(random), shake(random), shake(random)};
            for (std::size_t s = o; s < o + 3; ++s)
                for (int c = 0; c < 3; ++c)
                    w.x[s][c] += by[c];
        }
        const int molecules = n * n * n;
        for (int m = 0; m < molecules; ++m) {
            Water_block block{3 * m, {}};
            for (int k = m + 1; k < molecules; ++k)
                block.partners.push_back(3 * k);
            w.blocks.push_back(block);
        }
        w.parts.assign(w.parts.size(), 0);
        for (const double cutoff : {5.0, n * spacing / 2}) {
            Water_parameters p = tip3p();
            p.box = true;
            std::fill(p.edge, p.edge + 3, n * spacing);
            p.cutoff = cutoff;
            lanes_match(w, p, "cut-off " + Text(cutoff) + " in a box of " + Text(n * spacing) + " Å");
        }
    }

    // Two molecules whose oxygens lie nearer half the edge apart along x than twice the O–H length,
    // their first hydrogens facing each other across the oxygens' next image along x, where they lie
    // a gap beyond the cut-off or within it. As the gap closes in steps from beyond to within, the
    // walks give the pair-by-pair forms' results, fresh and with the kept pairs (classed while the
    // gap is beyond): the oxygens' shift may serve all site pairs while it is beyond; once it is
    // within, that hydrogen pair counts only in its own image. Straight along x and off the axis,
    // at a cut-off below half the edge and at half of it.
    void hydrogens_facing_across_the_next_image()
    {
        const double L = 12.0, r = 0.9572, pi = std::acos(-1.0);
        const double a = std::cos(104.52 * pi / 180), b = std::sin(104.52 * pi / 180);
        struct Case {
            double Rc, off; // Å: the cut-off, and how far off the x axis the second oxygen lies
        } cases[] = {{5.0, 0.0}, {5.0, 2.5}, {6.0, 2.5}};
        for (const Case& c : cases) {
            // A third molecule, still, 3 Å below the first keeps the energies from 0.
            Waters w;
            w.x = {{}, {}, {}, {}, {}, {}, {3.0, 6.0, 3.0}, {3.0, 6.0 + r, 3.0}, {3.0 + r * b, 6.0 + r * a, 3.0}};
            for (int m = 0; m < 3; ++m)
                w.q.insert(w.q.end(), {-0.834, 0.417, 0.417});
            w.parts.assign(9, 0);
            w.blocks = {Water_block{0, {3, 6}}};
            Water_parameters p = tip3p();
            p.box = true, p.cutoff = c.Rc;
            std::fill(p.edge, p.edge + 3, L);
            // The second oxygen's image an edge back along x lies Rc + 2r + gap from the first along
            // u; each first hydrogen points along u towards the other, the second bent along z.
            const auto place = [&](double gap) {
                const double image = c.Rc + 2 * r + gap, along = std::sqrt(image * image - c.off * c.off);
                const Site u = {-along / image, c.off / image, 0},
                           o[2] = {{3.0, 6.0, 6.0}, {3.0 + L - along, 6.0 + c.off, 6.0}};
                for (int m = 0; m < 2; ++m) {
                    const double side = m == 0 ? 1 : -1;
                    Site* x = &w.x[3 * m];
                    x[0] = o[m];
                    for (int k = 0; k < 3; ++k) {
                        x[1][k] = o[m][k] + side * r * u[k];
                        x[2][k] = o[m][k] + r * (side * a * u[k] + b * (k == 2));
                    }
                }
            };
            Near_waters near;
            for (double gap = 0.07; gap > -0.08; gap -= 0.02) {
                place(gap);
                const Text label = "cut-off " + Text(c.Rc) + ", " + Text(c.off) + " Å off the axis, hydrogens " +
                                   Text(gap) + " Å beyond it";
                lanes_match(w, p, label);
                const Fresh_and_kept k(w, p, 1, near);
                CX_CHECK_MSG(label + ": kept force error " + Text(k.force_error()), k.force_error() <= 1e-12);
                CX_CHECK_MSG(label + ": kept energy and virial",
                             near_to(k.E.electrostatic, k.E_near.electrostatic) && near_to(k.V.total, k.V_near.total));
            }
            CX_CHECK_MSG("cut-off " + Text(c.Rc) + ", " + Text(c.off) + " Å off the axis: classed " +
                             Text(near.classings()) + " times",
                         near.sifts() == 1 && near.classings() < 8);
        }
    }

    // TIP3P at cut-off Rc, in a 30 Å box or in vacuum.
    static Water_parameters kept_test_parameters(double Rc, bool box)
    {
        Water_parameters p = tip3p();
        p.cutoff = Rc;
        p.box = box;
        std::fill(p.edge, p.edge + 3, 30.0);
        return p;
    }

    // A fresh walk and one that keeps its near pairs in `near`, from the same positions.
    struct Fresh_and_kept {
        Water_energy E, E_near;
        std::vector<Site> f, f_near;
        Water_virial V, V_near;
        Fresh_and_kept(const Waters& w, const Water_parameters& p, int threads, Near_waters& near)
            : f(w.x.size(), Site{0, 0, 0}), f_near(f)
        {
            water_water_terms(w.x, w.q, w.parts, w.blocks, p, &E, f, &V, 8, threads);
            water_water_terms(w.x, w.q, w.parts, w.blocks, p, &E_near, f_near, &V_near, 8, threads, &near);
        }
        // The largest difference of a component of the kept walk's forces from the fresh one's,
        // over the largest component of the fresh forces.
        double force_error() const
        {
            double error = 0, largest = 0;
            for (std::size_t i = 0; i < f.size(); ++i)
                for (int a = 0; a < 3; ++a)
                    error = std::max(error, std::abs(f[i][a] - f_near[i][a])),
                    largest = std::max(largest, std::abs(f[i][a]));
            return error == 0 ? 0 : error / largest;
        }
    };

    // Equal to a part in 10¹², relative to a.
    static bool near_to(double a, double b) { return std::abs(a - b) <= 1e-12 * std::abs(a); }

    // The walks that keep their near molecule pairs give what walks without them give, step by step,
    // while two molecules just beyond the kept bound come together, by their oxygens or by a
    // stretching hydrogen, until a hydrogen pair is inside the cut-off: the kept pairs are sifted
    // again in time, and not at every walk. In vacuum and across a box edge, on one and three
    // threads.
    void kept_near_pairs_follow_the_molecules()
    {
        const double Rc = 6.0, r = 0.9572, m = Near_waters::margin;
        struct Case {
            const char* what;
            bool box;
            double oxygen_step, hydrogen_step; // Å per walk, along the axis joining the molecules
            int threads;
        } cases[] = {{"oxygens closing in", false, 0.1 * m, 0, 1},
                     {"oxygens closing in across the box edge", true, 0.1 * m, 0, 3},
                     {"a hydrogen stretching", false, 0, 0.2 * m, 1},
                     {"a hydrogen stretching across the box edge", true, 0, 0.2 * m, 3}};
        for (const Case& c : cases) {
            // Molecule 0's first hydrogen points at molecule 1 along x, whose first hydrogen points
            // back; their oxygens just beyond what the kept pairs take in. A third, near molecule
            // keeps the walks busy.
            const double x0 = c.box ? 1.0 : 0.0, gap = Rc + 2 * r + m + 0.02;
            const double x1 = c.box ? x0 - gap + 30.0 : x0 + gap, toward = c.box ? -1.0 : 1.0;
            Waters w;
            for (const auto& [x, y, side] :
                 {std::tuple{x0, 0.0, toward}, std::tuple{x1, 0.0, -toward}, std::tuple{x0, 3.0, toward}}) {
                w.x.push_back({x, y, 5.0});
                w.x.push_back({x + side * r, y, 5.0});
                w.x.push_back({x - side * 0.24, y + 0.9266, 5.0});
                w.q.insert(w.q.end(), {-0.834, 0.417, 0.417});
                w.parts.insert(w.parts.end(), 3, 0);
            }
            w.blocks = {{0, {3, 6}}, {3, {6}}};
            const Water_parameters p = kept_test_parameters(Rc, c.box);
            Near_waters near;
            bool inside = false;
            for (int walk = 0; walk < 16 && !inside; ++walk) {
                const Text label = Text(c.what) + ", walk " + Text(walk);
                const Fresh_and_kept k(w, p, c.threads, near);
                CX_CHECK_MSG(label + ": energy", k.E.electrostatic == k.E_near.electrostatic);
                CX_CHECK_MSG(label + ": forces", k.f == k.f_near);
                CX_CHECK_MSG(label + ": virial", k.V.total == k.V_near.total);
                // The hydrogen pair facing each other is inside: stop there.
                const double hydrogens = std::abs(w.x[1][0] - w.x[4][0]);
                inside = (c.box ? 30.0 - hydrogens : hydrogens) < Rc;
                w.x[0][0] += toward * c.oxygen_step, w.x[1][0] += toward * c.oxygen_step;
                w.x[3][0] -= toward * c.oxygen_step, w.x[4][0] -= toward * c.oxygen_step;
                w.x[1][0] += toward * c.hydrogen_step;
            }
            CX_CHECK_MSG(Text(c.what) + ": the hydrogens came inside", inside);
            CX_CHECK_MSG(Text(c.what) + ": sifted " + Text(near.sifts()) + " times",
                         near.sifts() > 1 && near.sifts() < 5);
        }
    }

    // Two pairs of molecules move apart between sifts of the kept pairs: one whose oxygens lay so
    // near that the kept pairs take all its site pairs as inside without a sift, as far as the
    // margin lets them go before the next sift, and one that crosses from all inside to some site
    // pairs outside. By the oxygens moving, or by the hydrogens' reach growing, in vacuum and
    // across a box edge: the kept walks give the fresh walks' results to rounding (the kept walks
    // may take the partners in another order).
    void kept_pairs_moving_out_of_all_inside()
    {
        const double Rc = 6.0, r = 0.9572, m = Near_waters::margin, step = 0.12 * m;
        struct Case {
            const char* what;
            bool box;
            double oxygen_step, hydrogen_step; // Å per walk
            int threads;
        } cases[] = {{"oxygens moving apart", false, step, 0, 1},
                     {"oxygens moving apart across the box edge", true, step, 0, 3},
                     {"a hydrogen stretching", false, 0, step, 1},
                     {"a hydrogen stretching across the box edge", true, 0, step, 3}};
        for (const Case& c : cases) {
            // Each pair along x, the second molecule beyond the first (across the edge in a box),
            // the first with seven still molecules around it, so that in eight lanes its partners
            // fill a lane group that needs no test of the cut-off; dir: the way each molecule moves,
            // away from its partner.
            Waters w;
            std::vector<double> dir;
            const auto add = [&](double x, double y, double z, double side, bool moves) {
                add_molecule(w, x, y, z, side, r);
                dir.push_back(moves ? side : 0);
            };
            double y = 0;
            for (const double gap : {Rc - 2 * r - m - 0.02, Rc - 2 * r - 0.9 * m}) {
                const double x0 = c.box ? 1.0 : 15.0, x1 = c.box ? x0 - gap + 30.0 : x0 + gap;
                Water_block block{static_cast<int>(w.x.size()), {}};
                add(x0, y, 5.0, c.box ? 1.0 : -1.0, true);
                block.partners.push_back(static_cast<int>(w.x.size()));
                add(x1, y, 5.0, c.box ? -1.0 : 1.0, true);
                for (int k = 0; k < 7; ++k) {
                    block.partners.push_back(static_cast<int>(w.x.size()));
                    add(x0, y + 3 * std::cos(0.9 * k), 5.0 + 3 * std::sin(0.9 * k), 1.0, false);
                }
                w.blocks.push_back(block);
                y += 12.0;
            }
            const Water_parameters p = kept_test_parameters(Rc, c.box);
            Near_waters near;
            int walk = 0;
            for (; near.sifts() < 2 && walk < 16; ++walk) {
                const Text label = Text(c.what) + ", walk " + Text(walk);
                const Fresh_and_kept k(w, p, c.threads, near);
                const Water_energy &E = k.E, &E_near = k.E_near;
                const Water_virial &V = k.V, &V_near = k.V_near;
                CX_CHECK_MSG(label + ": energy " + Text(E.electrostatic) + " against " + Text(E_near.electrostatic),
                             near_to(E.electrostatic, E_near.electrostatic) &&
                                 near_to(E.intermolecular_electrostatic, E_near.intermolecular_electrostatic));
                CX_CHECK_MSG(label + ": force error " + Text(k.force_error()), k.force_error() <= 1e-12);
                CX_CHECK_MSG(label + ": virial", near_to(V.total, V_near.total));
                for (std::size_t s = 0; s < w.x.size(); ++s)
                    w.x[s][0] += dir[s / 3] * c.oxygen_step;
                // The first molecule's second hydrogen, away from its partner.
                w.x[2][1] += c.hydrogen_step;
            }
            CX_CHECK_MSG(Text(c.what) + ": sifted again after " + Text(walk) + " walks", near.sifts() == 2 && walk > 4);
        }
    }

    // A pair of molecules crosses a bound of the classes the kept pairs are walked in, in steps
    // that leave the kept pairs and their classes standing for several walks: an oxygen and a
    // hydrogen come inside the cut-off, by the oxygens closing in or by the hydrogen stretching;
    // hydrogens pointing apart leave it while seven more partners fill a lane group that is all
    // inside; a hydrogen pair comes inside only in its own image as the oxygens pass half the
    // box edge. The kept walks give the fresh walks' results to rounding throughout.
    void kept_classes_follow_the_molecules()
    {
        const double Rc = 6.0, r = 0.9572, w = Near_waters::class_margin, step = 0.08 * w;
        struct Case {
            const char* what;
            bool box;
            double edge, gap;                  // Å: the box edge, the oxygens' first distance
            double oxygen_step, hydrogen_step; // Å per walk, apart
            bool facing;                       // whether the first hydrogens point at each other
            int still, threads;                // the still partners beside the moving one
        } cases[] = {
            {"oxygens closing in", false, 30, Rc + r + 0.4 * w, -step, 0, true, 0, 1},
            {"oxygens closing in across the box edge", true, 30, Rc + r + 0.4 * w, -step, 0, true, 0, 3},
            {"a hydrogen stretching", false, 30, Rc + r + 0.4 * w, 0, -1.5 * step, true, 0, 1},
            {"hydrogens pointing apart", false, 30, Rc - 2 * r - 0.2 * w, step, 0, false, 7, 1},
            {"hydrogens pointing apart across the box edge", true, 30, Rc - 2 * r - 0.2 * w, step, 0, false, 7, 3},
            {"oxygens passing half the box edge", true, 2 * Rc, Rc - 2 * r - 0.2 * w, step, 0, false, 0, 1}};
        for (const Case& c : cases) {
            // Along x, the second molecule beyond the first (across the edge in a box); dir: the
            // way each molecule moves.
            Waters w;
            std::vector<double> dir;
            const auto add = [&](double x, double y, double z, double side, double moves) {
                add_molecule(w, x, y, z, side, r);
                dir.push_back(moves);
            };
            const double x0 = c.box ? 1.0 : 15.0, x1 = c.box ? x0 - c.gap + c.edge : x0 + c.gap;
            const double toward = (c.box ? -1.0 : 1.0) * (c.facing ? 1.0 : -1.0);
            const double away = c.box ? -1.0 : 1.0;
            Water_block block{0, {3}};
            add(x0, 5.0, 5.0, toward, -away);
            add(x1, 5.0, 5.0, -toward, away);
            for (int k = 0; k < c.still; ++k) {
                block.partners.push_back(static_cast<int>(w.x.size()));
                add(x0, 5.0 + 3 * std::cos(0.9 * k), 5.0 + 3 * std::sin(0.9 * k), 1.0, 0);
            }
            w.blocks = {block};
            Water_parameters p = kept_test_parameters(Rc, c.box);
            std::fill(p.edge, p.edge + 3, c.edge);
            Near_waters near;
            for (int walk = 0; walk < 10; ++walk) {
                const Text label = Text(c.what) + ", walk " + Text(walk);
                const Fresh_and_kept k(w, p, c.threads, near);
                CX_CHECK_MSG(label + ": energy " + Text(k.E.electrostatic) + " against " + Text(k.E_near.electrostatic),
                             near_to(k.E.electrostatic, k.E_near.electrostatic) &&
                                 near_to(k.E.van_der_Waals, k.E_near.van_der_Waals));
                CX_CHECK_MSG(label + ": force error " + Text(k.force_error()), k.force_error() <= 1e-12);
                CX_CHECK_MSG(label + ": virial", near_to(k.V.total, k.V_near.total));
                for (std::size_t s = 0; s < w.x.size(); ++s)
                    w.x[s][0] += dir[s / 3] * c.oxygen_step;
                // The first molecule's first hydrogen, along x.
                w.x[1][0] -= toward * c.hydrogen_step;
            }
            CX_CHECK_MSG(Text(c.what) + ": sifted " + Text(near.sifts()) + " times, classed " + Text(near.classings()),
                         near.sifts() == 1 && near.classings() > 1 && near.classings() < 10);
        }
    }

    // A liquid box listed as a run's lists come: each molecule pair under either molecule, the
    // blocks in no order of their oxygens, the molecules in two parts. While the molecules drift and
    // the kept pairs are classed again and again, the walks that keep them give the pair-by-pair
    // forms' results: the walks may give a kept pair to the other molecule to fill lane groups, at
    // a cut-off below half the edge and at half of it.
    void kept_pairs_listed_in_any_order()
    {
        const int n = 5;
        const double spacing = 3.1;
        const Waters still = lattice(n, spacing);
        const int molecules = n * n * n;
        std::mt19937 random(5);
        const std::vector<Water_block> blocks = blocks_in_any_order(molecules, -1, random);
        std::uniform_real_distribution<double> drift(-0.04, 0.04);
        for (const double cutoff : {6.0, n * spacing / 2}) {
            Water_parameters p = tip3p();
            p.box = true;
            std::fill(p.edge, p.edge + 3, n * spacing);
            p.cutoff = cutoff;
            p.lambda_q = 0.6, p.lambda_6 = 0.36, p.lambda_12 = 0.8;
            Waters w = still;
            w.blocks = blocks;
            std::array<Near_waters, 4> kept;
            for (int walk = 0; walk < 8; ++walk) {
                lanes_match(w, p, "cut-off " + Text(cutoff) + ", walk " + Text(walk), &kept);
                for (int m = 0; m < molecules; ++m) {
                    const Site by = {drift(random), drift(random), drift(random)};
                    for (int s = 3 * m; s < 3 * m + 3; ++s)
                        for (int c = 0; c < 3; ++c)
                            w.x[s][c] += by[c];
                }
            }
            for (const Near_waters& near : kept)
                CX_CHECK_MSG("cut-off " + Text(cutoff) + ": classed " + Text(near.classings()) + " times",
                             near.classings() > 2);
        }
    }

    // Every pair of the molecules but one left out (none: -1) listed once, under either molecule at
    // random, one block to a molecule, the blocks shuffled.
    static std::vector<Water_block> blocks_in_any_order(int molecules, int left_out, std::mt19937& random)
    {
        std::vector<Water_block> blocks;
        for (int m = 0; m < molecules; ++m)
            if (m != left_out)
                blocks.push_back({3 * m, {}});
        const auto block_of = [&](int m) { return &blocks[m < left_out || left_out < 0 ? m : m - 1]; };
        for (int m = 0; m < molecules; ++m)
            for (int k = m + 1; k < molecules; ++k)
                if (m != left_out && k != left_out) {
                    const bool under_k = random() % 2 == 1;
                    block_of(under_k ? k : m)->partners.push_back(3 * (under_k ? m : k));
                }
        std::shuffle(blocks.begin(), blocks.end(), random);
        return blocks;
    }

    // The molecules of a and their blocks renumbered: molecule m of a is molecule to[m].
    static Waters renumbered(const Waters& a, const std::vector<int>& to)
    {
        Waters w = a;
        for (std::size_t m = 0; m < to.size(); ++m)
            for (int s = 0; s < 3; ++s) {
                const std::size_t from = 3 * m + s, at = 3 * to[m] + s;
                w.x[at] = a.x[from], w.q[at] = a.q[from], w.parts[at] = a.parts[from];
            }
        for (Water_block& block : w.blocks) {
            block.atom = 3 * to[block.atom / 3];
            for (int& partner : block.partners)
                partner = 3 * to[partner / 3];
        }
        return w;
    }

    // Kept pairs walk the molecules laid out in the order of their list, wherever they lie among
    // the atoms: energies, forces and virial are the same bit for bit with the molecules
    // renumbered, on one thread and on three, added to forces already there. A molecule the list
    // leaves out keeps its forces, also when the list is made again in the same place.
    void kept_walk_wherever_the_molecules_lie()
    {
        const int n = 4, molecules = n * n * n;
        const double spacing = 3.1;
        std::mt19937 random(17);
        std::vector<int> to(molecules);
        std::iota(to.begin(), to.end(), 0);
        std::shuffle(to.begin(), to.end(), random);
        std::uniform_real_distribution<double> some(-1.0, 1.0);
        std::vector<Site> before(3 * molecules);
        for (Site& f : before)
            f = {some(random), some(random), some(random)};
        Water_parameters p = tip3p();
        p.box = true;
        std::fill(p.edge, p.edge + 3, n * spacing);
        p.cutoff = 6.0;
        for (const int threads : {1, 3}) {
            Waters w = lattice(n, spacing);
            w.blocks = blocks_in_any_order(molecules, 0, random);
            Waters v = renumbered(w, to);
            std::array<Near_waters, 2> near;
            for (int walk = 0; walk < 4; ++walk) {
                const int left_out = walk < 3 ? 0 : molecules - 1;
                if (walk == 3) {
                    const std::vector<Water_block> again = blocks_in_any_order(molecules, left_out, random);
                    std::copy(again.begin(), again.end(), w.blocks.begin());
                    const Waters moved = renumbered(w, to);
                    std::copy(moved.blocks.begin(), moved.blocks.end(), v.blocks.begin());
                    near[0].forget(), near[1].forget();
                }
                std::array<Water_energy, 2> E;
                std::array<Water_virial, 2> V;
                std::vector<Site> f = before, g = renumbered({before, w.q, w.parts, {}}, to).x;
                water_water_terms(w.x, w.q, w.parts, w.blocks, p, &E[0], f, &V[0], 8, threads, &near[0]);
                water_water_terms(v.x, v.q, v.parts, v.blocks, p, &E[1], g, &V[1], 8, threads, &near[1]);
                const Text label = Text(threads) + " threads, walk " + Text(walk);
                CX_CHECK_MSG(label + ": forces", renumbered({f, w.q, w.parts, {}}, to).x == g);
                CX_CHECK_MSG(label + ": energies",
                             E[0].van_der_Waals == E[1].van_der_Waals && E[0].electrostatic == E[1].electrostatic);
                CX_CHECK_MSG(label + ": virial",
                             V[0].total == V[1].total && V[0].x == V[1].x && V[0].y == V[1].y && V[0].z == V[1].z);
                CX_CHECK_MSG(label + ": the molecule left out keeps its forces",
                             std::equal(&before[3 * left_out], &before[3 * left_out + 3], &f[3 * left_out]));
                CX_CHECK_MSG(label + ": forces were added", f[3] != before[3]);
                for (int m = 0; m < molecules; ++m)
                    for (int s = 0; s < 3; ++s)
                        for (int c = 0; c < 3; ++c) {
                            const double by = 0.02 * std::sin(7.0 * m + walk + c);
                            w.x[3 * m + s][c] += by, v.x[3 * to[m] + s][c] += by;
                        }
            }
        }
    }

    // A box large enough that a walk on three threads cuts its blocks into more shares than threads,
    // smaller toward each thread's end, each with forces of its own where it writes: fresh and with
    // the kept pairs, as the molecules drift, the walks give the pair-by-pair forms' results, and a
    // second walk of the same positions on as many threads the same bits.
    void walks_in_more_shares_than_threads()
    {
        const int n = 12, molecules = n * n * n;
        const double spacing = 3.1, edge = n * spacing;
        Waters w = lattice(n, spacing);
        // Each molecule pair whose oxygens lie within 9 Å, under its first molecule.
        for (int a = 0; a < molecules; ++a) {
            w.blocks.push_back({3 * a, {}});
            for (int b = a + 1; b < molecules; ++b) {
                double r2 = 0;
                for (int c = 0; c < 3; ++c) {
                    const double d = w.x[3 * a][c] - w.x[3 * b][c];
                    r2 += std::pow(d - edge * std::nearbyint(d / edge), 2);
                }
                if (r2 < 81)
                    w.blocks.back().partners.push_back(3 * b);
            }
        }
        const int shares = Water_lanes::walk_shares(molecules, 3), k = shares / 3;
        CX_CHECK(shares > 3);
        // The shares cover the blocks in order; a thread's hold fewer partners toward its run's end.
        const std::vector<long> before = Water_lanes::partners_before(w.blocks.data(), molecules);
        long covered = 0, partners_then = 0;
        for (int t = 0; t < shares; ++t) {
            const auto [begin, end] = Water_lanes::block_share(before, t, shares, 3);
            const long partners = before[end] - before[begin];
            CX_CHECK_MSG("share " + Text(t), begin == covered && (t % k == 0 || partners < partners_then));
            covered = end, partners_then = partners;
        }
        CX_CHECK(covered == molecules);
        Water_parameters p = tip3p();
        p.box = true;
        std::fill(p.edge, p.edge + 3, edge);
        p.cutoff = 6.0;
        std::array<Near_waters, 4> kept;
        std::mt19937 random(3);
        std::uniform_real_distribution<double> drift(-0.1, 0.1);
        for (int walk = 0; walk < 3; ++walk) {
            lanes_match(w, p, "walk " + Text(walk), &kept);
            std::array<std::vector<Site>, 2> f;
            for (std::vector<Site>& forces : f) {
                forces.assign(w.x.size(), Site{0, 0, 0});
                Water_virial V;
                water_water_terms(w.x, w.q, w.parts, w.blocks, p, nullptr, forces, &V, 8, 3, &kept[3]);
            }
            CX_CHECK_MSG("walk " + Text(walk) + ": the same bits again", f[0] == f[1]);
            for (int m = 0; m < molecules; ++m) {
                const Site by = {drift(random), drift(random), drift(random)};
                for (int s = 3 * m; s < 3 * m + 3; ++s)
                    for (int c = 0; c < 3; ++c)
                        w.x[s][c] += by[c];
            }
        }
    }

    // The walk in packed lanes, on each instruction set and on threads, gives the energies, forces
    // and virial of the pair-by-pair forms; returns the energies. With kept, each of the four walks
    // keeps its near pairs in its own holder there.
    Water_energy lanes_match(const Waters& w, const Water_parameters& p, const Text& what,
                             std::array<Near_waters, 4>* kept = nullptr)
    {
        const Water_energy E = water_water_energy(w.x, w.q, w.parts, w.blocks, p);
        std::vector<Site> f(w.x.size(), Site{0, 0, 0});
        Water_virial V;
        water_water_forces(w.x, w.q, w.parts, w.blocks, p, f, V);
        const double scale = std::abs(E.van_der_Waals) + std::abs(E.electrostatic);
        // 1 up to 1,000 sites, then in proportion.
        const double rounding = std::max(1.0, static_cast<double>(w.x.size()) / 1000);
        double largest = 0;
        for (const Site& s : f)
            largest = std::max({largest, std::abs(s[0]), std::abs(s[1]), std::abs(s[2])});
        const std::pair<int, int> walks[] = {{2, 1}, {4, 1}, {8, 1}, {8, 3}};
        for (std::size_t i = 0; i < std::size(walks); ++i) {
            const auto [lanes, threads] = walks[i];
            const Text label = Text(lanes) + " lanes on " + Text(threads) + " threads, " + what;
            Water_energy E_lanes;
            std::vector<Site> f_lanes(w.x.size(), Site{0, 0, 0});
            Water_virial V_lanes;
            water_water_terms(w.x, w.q, w.parts, w.blocks, p, &E_lanes, f_lanes, &V_lanes, lanes, threads,
                              kept ? &(*kept)[i] : nullptr);
            const double energies[][2] = {{E.van_der_Waals, E_lanes.van_der_Waals},
                                          {E.electrostatic, E_lanes.electrostatic},
                                          {E.intermolecular_van_der_Waals, E_lanes.intermolecular_van_der_Waals},
                                          {E.intermolecular_electrostatic, E_lanes.intermolecular_electrostatic}};
            for (const auto& e : energies)
                CX_CHECK_MSG(label + ": energy " + Text(e[0]) + " against " + Text(e[1]),
                             std::abs(e[0] - e[1]) < 1e-12 * scale);
            double error = 0;
            for (std::size_t i = 0; i < f.size(); ++i)
                for (int k = 0; k < 3; ++k)
                    error = std::max(error, std::abs(f[i][k] - f_lanes[i][k]));
            CX_CHECK_MSG(label + ": force error " + Text(error), error < 1e-12 * largest);
            const double virials[][2] = {
                {V.total, V_lanes.total}, {V.x, V_lanes.x}, {V.y, V_lanes.y}, {V.z, V_lanes.z}};
            for (const auto& v : virials)
                CX_CHECK_MSG(label + ": virial", std::abs(v[0] - v[1]) < 1e-12 * std::abs(V.total));
            // The energies alone are those of the walk of both, to rounding: an optimiser may contract
            // the sums of the two walks apart, and the rounding of a sum grows with its terms.
            Water_energy only;
            water_water_terms(w.x, w.q, w.parts, w.blocks, p, &only, {}, nullptr, lanes, threads);
            CX_CHECK_MSG(label + ": energies alone " + Text(only.electrostatic) + " against " +
                             Text(E_lanes.electrostatic),
                         std::abs(only.electrostatic - E_lanes.electrostatic) < 1e-14 * rounding * scale);
        }
        return E;
    }

    void cut_off_and_parts()
    {
        Waters w = waters(2, 3.0, 0);
        Water_parameters p = tip3p();
        // The cut-off between the O–O distance and that of the nearest H–O pair: the pair adds to
        // the totals, but not as intermolecular.
        p.cutoff = 2.9;
        const Water_energy partial = water_water_energy(w.x, w.q, w.parts, w.blocks, p);
        CX_CHECK(partial.electrostatic != 0);
        CX_CHECK(partial.intermolecular_electrostatic == 0 && partial.intermolecular_van_der_Waals == 0);
        // With every site pair inside, the whole molecule pair is intermolecular.
        p.cutoff = 100;
        const Water_energy whole = water_water_energy(w.x, w.q, w.parts, w.blocks, p);
        CX_CHECK_EQUAL(whole.intermolecular_electrostatic, whole.electrostatic, 1e-12);
        // The two molecules are in different parts: λ scales their Coulomb and r⁻⁶, r⁻¹² terms.
        Water_parameters scaled = p;
        scaled.lambda_q = 0.5, scaled.lambda_6 = 0.5, scaled.lambda_12 = 0.5;
        const Water_energy half = water_water_energy(w.x, w.q, w.parts, w.blocks, scaled);
        CX_CHECK_EQUAL(half.electrostatic, whole.electrostatic / 2, 1e-12);
        CX_CHECK_EQUAL(half.van_der_Waals, whole.van_der_Waals / 2, 1e-12);
        w.parts.assign(w.parts.size(), 0);
        CX_CHECK_EQUAL(total(water_water_energy(w.x, w.q, w.parts, w.blocks, scaled)), total(whole), 1e-12);
    }
};

static Water_pairs_test water_pairs_test;

} // namespace CX
