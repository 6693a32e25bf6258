// Tests of the water-oxygen blocks, their site pairs and the Born blocks: the listed pairs are
// exactly those within the radius (by nearest image where a box applies), blocks fill up before
// a new one starts, and unused slots are marked as their consumers expect.
#include "nonbonded/water/solvation_lists.h"

#include "nonbonded/pair_list.h"
#include "nonbonded/test_support/lane_counts.h"
#include "testing/test.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <tuple>

namespace CX
{

namespace
{

std::vector<Atom_record> records_at(const std::vector<Triple>& x)
{
    std::vector<Atom_record> records(x.size() + 3);
    for (std::size_t i = 0; i < x.size(); ++i) {
        records[i].x = x[i].x, records[i].y = x[i].y, records[i].z = x[i].z;
        records[i].index = static_cast<int>(i);
    }
    for (std::size_t i = x.size(); i < records.size(); ++i)
        records[i].x = 123456789.0;
    return records;
}

// Stretched waters (oxygen first) strewn over a box of this edge, across its faces.
std::vector<Triple> strewn_waters(double edge)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> place(-2, edge + 2), unit(-1, 1), stretch(0.9, 1.35);
    std::vector<Triple> x;
    for (int m = 0; m < 60; ++m) {
        const Triple o{place(random), place(random), place(random)};
        x.push_back(o);
        for (int h = 0; h < 2; ++h) {
            Triple u{unit(random), unit(random), unit(random)};
            x.push_back(o + (stretch(random) / std::sqrt(u.squared_length())) * u);
        }
    }
    return x;
}

// Every molecule pair of the waters at x, listed by oxygens in blocks with unused places.
Water_blocks all_water_pairs(int n)
{
    Water_blocks blocks;
    for (int o = 0; o < n; o += 3) {
        Water_block_writer writer(blocks, o);
        for (int p = o + 3; p < n; p += 3)
            writer.add(p);
    }
    return blocks;
}

// The nearest image of d in a box of this edge (0: none).
Triple nearest(Triple d, double edge)
{
    if (edge > 0)
        d.x -= edge * std::round(d.x / edge), d.y -= edge * std::round(d.y / edge),
            d.z -= edge * std::round(d.z / edge);
    return d;
}

} // namespace

class Solvation_lists_test : public Test
{
public:
    Solvation_lists_test() : Test("correctness") {}

    void run() override
    {
        Born_blocks_within_radius();
        end_sub_test();
        water_block_places();
        end_sub_test();
        water_site_pairs();
        end_sub_test();
        water_site_pairs_in_a_box();
        end_sub_test();
        near_water_pairs();
        end_sub_test();
    }

private:
    // A dense cluster (more than 64 partners for some atoms) and a sparse tail.
    void Born_blocks_within_radius()
    {
        std::vector<Triple> x;
        std::mt19937 random(7);
        std::uniform_real_distribution<double> unit(0, 1);
        for (int i = 0; i < 150; ++i)
            x.push_back({6 * unit(random), 6 * unit(random), 6 * unit(random)});
        for (int i = 0; i < 30; ++i)
            x.push_back({10 + 2.5 * i, 0, 0});
        const std::vector<Atom_record> records = records_at(x);
        const int n = static_cast<int>(x.size()), last = n + 2;
        Born_block_list blocks;
        make_Born_blocks(records, n, 7.0, last, blocks);
        std::set<std::pair<int, int>> listed, expected;
        bool padding = true, ordered = true;
        int previous = -1;
        for (const Born_block& block : blocks) {
            ordered = ordered && block.atom >= previous;
            previous = block.atom;
            for (const Pair_entry& e : block.entries) {
                if (e.partner == last)
                    continue;
                padding = padding && e.A == 0 && e.B == 0;
                listed.insert({block.atom, e.partner});
            }
        }
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                if ((x[i] - x[j]).squared_length() + 1e-6 <= 49)
                    expected.insert({i, j});
        CX_CHECK(listed == expected);
        CX_CHECK(ordered && padding);
        CX_CHECK(blocks.size() > static_cast<std::size_t>(n - 30)); // the cluster's atoms need two blocks
    }

    void water_block_places()
    {
        Water_blocks blocks;
        Water_block_writer writer(blocks, 9);
        for (int p = 0; p < 33; ++p)
            writer.add(12 + 3 * p);
        CX_CHECK(blocks.size() == 2);
        CX_CHECK(blocks[0].atom == 9 && blocks[1].atom == 9);
        CX_CHECK(blocks[0].partners.size() == 32 && blocks[0].partners[31] == 12 + 3 * 31);
        CX_CHECK(blocks[1].partners[0] == 12 + 3 * 32 && blocks[1].partners[1] == -1 && blocks[1].partners[31] == -1);
    }

    // Two waters 9 Å apart along y, seen through the y face of a 10 × 12 × 30 Å box: 3 Å apart.
    void water_site_pairs()
    {
        const std::vector<Triple> x = {{0, 0, 0}, {0.96, 0, 0}, {-0.24, 0.93, 0},
                                       {0, 9, 0}, {0.96, 9, 0}, {-0.24, 9.93, 0}};
        std::vector<Atom_record> records = records_at(x);
        Water_blocks blocks;
        Water_block_writer(blocks, 0).add(3);
        Water_couples_setup setup;
        setup.OO = {600000.0, 600.0};
        setup.OH = {10.0, 1.0};
        setup.HH = {2.0, 0.5};
        setup.last = 8;
        setup.radius = 3.5;
        setup.box = true;
        setup.edge[0] = 10, setup.edge[1] = 12, setup.edge[2] = 30;
        Pair_records pairs;
        append_water_couples(blocks, records, setup, pairs);
        // Through the face the oxygens are 3 Å apart; a pair with the far hydrogen (4.0 Å) drops.
        std::set<std::pair<int, int>> found;
        bool coefficients = true, empties = true;
        for (const Pair_record& r : pairs) {
            for (auto [b, A, B] : {std::tuple{r.partner_1, r.A1, r.B1}, std::tuple{r.partner_2, r.A2, r.B2}}) {
                if (A < 0) {
                    empties = empties && b == 8;
                    continue;
                }
                found.insert({r.atom, b});
                const int hydrogens = (r.atom != 0) + (b != 3);
                const Van_der_Waals_pair& p = hydrogens == 0 ? setup.OO : hydrogens == 1 ? setup.OH : setup.HH;
                coefficients = coefficients && A == static_cast<float>(p.A) && B == static_cast<float>(p.B);
            }
        }
        std::set<std::pair<int, int>> expected;
        for (int a = 0; a < 3; ++a)
            for (int b = 3; b < 6; ++b) {
                Triple d = x[a] - x[b];
                d.y -= 12 * std::round(d.y / 12);
                if (d.squared_length() + 1e-6 <= 3.5 * 3.5)
                    expected.insert({a, b});
            }
        CX_CHECK(found == expected);
        CX_CHECK(expected.count({0, 3}) == 1 && expected.size() < 9);
        CX_CHECK(coefficients && empties);
        // Sites that keep their pairs keep all nine.
        for (Atom_record& r : records)
            r.flags |= Atom_record::keeps_pairs;
        pairs.clear();
        append_water_couples(blocks, records, setup, pairs);
        CX_CHECK(pairs.size() == 6);
    }

    // Stretched waters strewn over a 14 Å box, across its faces: every listed molecule pair gives
    // exactly its site pairs within the radius at their own nearest image, whether the radius
    // lets the oxygens' image serve (4 Å) or not (6.5 Å, near half the edge), on one thread or four.
    void water_site_pairs_in_a_box()
    {
        const double edge = 14;
        const std::vector<Triple> x = strewn_waters(edge);
        const std::vector<Atom_record> records = records_at(x);
        const int n = static_cast<int>(x.size());
        const Water_blocks blocks = all_water_pairs(n);
        for (double radius : {4.0, 6.5}) {
            Water_couples_setup setup;
            setup.OO = setup.OH = setup.HH = {1.0, 1.0};
            setup.last = n + 2;
            setup.radius = radius;
            setup.box = true;
            setup.edge[0] = setup.edge[1] = setup.edge[2] = edge;
            Pair_records pairs;
            append_water_couples(blocks, records, setup, pairs);
            std::set<std::pair<int, int>> found, expected;
            for (const Pair_record& r : pairs)
                for (auto [b, A] : {std::pair{r.partner_1, r.A1}, std::pair{r.partner_2, r.A2}})
                    if (A >= 0)
                        found.insert({r.atom, b});
            for (int o = 0; o < n; o += 3)
                for (int p = o + 3; p < n; p += 3)
                    for (int a = o; a < o + 3; ++a)
                        for (int b = p; b < p + 3; ++b) {
                            if (nearest(x[a] - x[b], edge).squared_length() + 1e-6 <= radius * radius)
                                expected.insert({a, b});
                        }
            CX_CHECK_MSG(Text(radius) + " Å: " + Text(static_cast<int>(found.size())) + " site pairs listed, " +
                             Text(static_cast<int>(expected.size())) + " within",
                         found == expected && !expected.empty());
            // On several threads the records are those of one, in the same order.
            setup.threads = 4;
            Pair_records threaded;
            append_water_couples(blocks, records, setup, threaded);
            CX_CHECK(threaded.size() == pairs.size() &&
                     std::memcmp(threaded.data(), pairs.data(), pairs.size() * sizeof(Pair_record)) == 0);
        }
    }

    // The narrowing to molecule pairs, in a box (across its faces) and without, in two, four and
    // eight lanes: every molecule pair with a site pair within the radius stays, and none whose
    // oxygens lie farther apart than the radius and twice the largest oxygen-hydrogen distance;
    // the blocks' unused places are skipped, and every lane count gives the same blocks.
    static bool same_blocks(const Water_blocks& a, const Water_blocks& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
                   return x.atom == y.atom && x.partners == y.partners;
               });
    }

    void near_water_pairs()
    {
        const double edge = 14, radius = 4;
        const std::vector<Triple> x = strewn_waters(edge);
        const std::vector<Atom_record> records = records_at(x);
        const int n = static_cast<int>(x.size());
        const Water_blocks blocks = all_water_pairs(n);
        for (double box : {edge, 0.0}) {
            Water_couples_setup setup;
            setup.radius = radius;
            setup.box = box > 0;
            setup.edge[0] = setup.edge[1] = setup.edge[2] = box;
            double reach = 0;
            for (int i = 0; i < n; ++i)
                reach = std::max(reach, nearest(x[i] - x[i - i % 3], box).length());
            const double apart = radius + 2 * reach;
            Water_blocks first;
            for (int lanes : lanes_here(*this, {2, 4, 8})) {
                setup.widest_lanes = lanes;
                Water_blocks kept;
                keep_near_water_pairs(blocks, records, setup, kept);
                std::set<std::pair<int, int>> found;
                for (const Water_block& block : kept)
                    for (int p : block.partners)
                        found.insert({block.atom, p});
                int missed = 0, distant = 0;
                for (int o = 0; o < n; o += 3)
                    for (int p = o + 3; p < n; p += 3) {
                        bool near = false;
                        for (int a = o; a < o + 3; ++a)
                            for (int b = p; b < p + 3; ++b)
                                near = near || nearest(x[a] - x[b], box).length() <= radius;
                        const bool listed = found.count({o, p}) > 0;
                        missed += near && !listed;
                        distant += listed && nearest(x[o] - x[p], box).length() > apart + 1e-5;
                    }
                CX_CHECK_MSG((box > 0 ? "box, " : "no box, ") + Text(lanes) +
                                 " lanes: " + Text(static_cast<int>(found.size())) + " pairs kept, " + Text(missed) +
                                 " near ones missed, " + Text(distant) + " distant ones kept",
                             missed == 0 && distant == 0 && !found.empty());
                if (lanes == 2)
                    first = kept;
                CX_CHECK(same_blocks(kept, first));
            }
            // On four threads, written over a destination that holds other and more blocks, the
            // blocks are those of one thread and a fresh destination.
            setup.threads = 4;
            Water_blocks over = blocks;
            keep_near_water_pairs(blocks, records, setup, over);
            CX_CHECK_MSG(Text(static_cast<int>(blocks.size())) + " blocks written over",
                         blocks.size() > first.size() && same_blocks(over, first));
        }
    }
};

static Solvation_lists_test solvation_lists_test;

} // namespace CX
