// The cell-based list build finds exactly the pairs of the pair-by-pair scan, each once, in open
// space and in periodic boxes (also boxes only a few radii wide, with thinner cells or each pair
// at its own image, and radii beyond half the box), and lays them out in blocks as the kernels
// expect.
#include "core/dbc.h"
#include "core/text.h"
#include "nonbonded/pair_list_builder.h"
#include "testing/test.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <utility>

namespace CX
{

namespace
{

using Pairs = std::set<std::pair<int, int>>;

// The pairs of a list as (lower, higher) index, and whether any came twice.
Pairs pairs_of(const Pair_blocks& blocks, bool& twice)
{
    Pairs pairs;
    twice = false;
    for (const Pair_block& block : blocks)
        for (const Pair_entry& e : block.entries)
            if (e.A >= 0)
                twice |= !pairs.insert({std::min(block.atom, e.partner), std::max(block.atom, e.partner)}).second;
    return pairs;
}

// Every pair within the radius, the nearest image in a box, straight from the definition.
Pairs all_pairs_within(const std::vector<Kernel_atom>& atoms, const List_geometry& g, int skip_multiple)
{
    Pairs pairs;
    for (int i = 0; i < static_cast<int>(atoms.size()); ++i)
        for (int j = i + 1; j < static_cast<int>(atoms.size()); ++j) {
            if ((i + j) % skip_multiple == 0)
                continue;
            double d[3] = {atoms[i].x - atoms[j].x, atoms[i].y - atoms[j].y, atoms[i].z - atoms[j].z};
            double r2 = 1e-6;
            for (int c = 0; c < 3; ++c) {
                if (g.box)
                    d[c] -= g.edge[c] * std::round(d[c] / g.edge[c]);
                r2 += d[c] * d[c];
            }
            if (r2 <= g.radius * g.radius)
                pairs.insert({i, j});
        }
    return pairs;
}

std::vector<Kernel_atom> random_atoms(int n, const double span[3], double shift)
{
    std::mt19937 random(n);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Kernel_atom> atoms(n);
    for (Kernel_atom& a : atoms)
        a = {span[0] * unit(random) + shift, span[1] * unit(random) - shift, span[2] * unit(random), 0};
    return atoms;
}

// Points of a lattice of the given spacing from 0 to the edges inclusive: atoms on the cell
// boundaries, on the box faces, and pairs at exactly a multiple of the spacing.
std::vector<Kernel_atom> lattice_atoms(const double span[3], double spacing)
{
    int count[3];
    for (int c = 0; c < 3; ++c)
        count[c] = static_cast<int>(std::lround(span[c] / spacing)) + 1;
    std::vector<Kernel_atom> atoms;
    for (int k = 0; k < count[2]; ++k)
        for (int j = 0; j < count[1]; ++j)
            for (int i = 0; i < count[0]; ++i)
                atoms.push_back({i * spacing, j * spacing, k * spacing, 0});
    return atoms;
}

// A list's geometry: a box of these edges or open space, and the radius.
List_geometry geometry_of(bool box, const double edge[3], double radius)
{
    List_geometry geometry;
    geometry.box = box;
    std::copy(edge, edge + 3, geometry.edge);
    geometry.radius = radius;
    return geometry;
}

// Takes all pairs but those whose indices sum to a multiple of seven, marked with the indices.
bool accept_most(int i, int j, float& A, float& B, int)
{
    A = static_cast<float>(i);
    B = static_cast<float>(j);
    return (i + j) % 7 != 0;
}

// Systems of every way the builder searches: cells in open space and in a box, thinner cells,
// each pair at its own image, and the pair scan.
struct Build_case {
    const char* name;
    int atoms;
    bool box;
    double edge[3];
    double radius;
};
const Build_case build_cases[] = {
    {"open space", 1500, false, {30, 25, 40}, 6.0},
    {"box", 1500, true, {30, 25, 40}, 5.0},
    {"box of cells of a third", 1500, true, {37.3, 37.3, 38}, 15.0},
    {"small box", 1500, true, {24, 26, 22}, 11.0},
    {"few atoms", 150, true, {20, 20, 20}, 6.0},
};

} // namespace

class Pair_list_builder_test : public Test
{
public:
    Pair_list_builder_test() : Test("correctness") {}

    void run() override
    {
        same_pairs_as_the_scan();
        same_list_every_way();
        atoms_left_out();
        some_centres();
        followers_come_along();
        block_layout();
        image_lengths();
        entries_cut();
    }

private:
    void same_pairs_as_the_scan()
    {
        struct Case {
            const char* name;
            int atoms;
            bool box;
            double edge[3];
            double radius;
            double shift; // positions outside the box
            bool cells;
            bool own_images;    // the box too narrow for a stencil of cells
            double lattice = 0; // spacing of lattice atoms instead of random ones
        };
        const Case cases[] = {
            {"open space", 1500, false, {30, 25, 40}, 6.0, 0, true, false},
            {"rectangular box", 1500, true, {30, 25, 40}, 5.0, 0, true, false},
            {"atoms outside the box", 1500, true, {30, 25, 40}, 4.5, 37.0, true, false},
            // Too few cells of half the radius for a stencil: cells of a third, then a quarter.
            {"box under two and a half radii wide", 1500, true, {37.3, 37.3, 38}, 15.0, 0, true, false},
            {"box under two and a third radii wide", 1500, true, {23, 24, 25}, 10.0, 0, true, false},
            // Too narrow for every stencil along some axis: every pair at its own nearest image.
            {"box just too narrow for a stencil", 1500, true, {24, 22, 25}, 10.0, 0, true, true},
            {"radius of half the box edge", 800, true, {20, 20, 20}, 10.0, 0, true, true},
            {"radius beyond half the box edge", 800, true, {20, 20, 20}, 13.0, 0, true, true},
            {"radius above the box diagonal", 300, true, {12, 14, 10}, 25.0, 0, true, true},
            {"slab of a box", 1500, true, {40, 36, 12}, 5.5, 0, true, true},
            {"small box, atoms outside it", 800, true, {21, 19, 23}, 8.5, -31.0, true, true},
            {"few atoms", 150, true, {20, 20, 20}, 3.0, 0, false, false},
            // Cells of 2.5 Å: every lattice plane lies on a cell boundary or halfway.
            {"atoms on cell boundaries in a box", 2145, true, {15, 12.5, 17.5}, 5.0, 0, true, false, 1.25},
            {"atoms on cell boundaries in open space", 2145, false, {15, 12.5, 17.5}, 5.0, 0, true, false, 1.25},
            {"atoms on cell boundaries in a small box", 567, true, {10, 10, 7.5}, 5.0, 0, true, true, 1.25},
            // Cells of a third of the radius, 2.5 Å, each lattice plane on a boundary; pairs at
            // exactly the radius.
            {"atoms on cell boundaries, cells of a third", 512, true, {17.5, 17.5, 17.5}, 7.5, 0, true, false, 2.5},
        };
        for (const Case& c : cases) {
            const std::vector<Kernel_atom> atoms =
                c.lattice > 0 ? lattice_atoms(c.edge, c.lattice) : random_atoms(c.atoms, c.edge, c.shift);
            CX_REQUIRE(static_cast<int>(atoms.size()) == c.atoms, "the case's atom count");
            const List_geometry geometry = geometry_of(c.box, c.edge, c.radius);
            Pair_list_builder builder;
            Pair_blocks blocks;
            // Refusing some pairs stands for exclusions.
            builder.build(
                atoms, geometry,
                [](int i, int j, float& A, float& B, int) {
                    A = 1.0f;
                    B = static_cast<float>(i + j);
                    return (i + j) % 11 != 0;
                },
                blocks);
            bool twice = false;
            const Pairs listed = pairs_of(blocks, twice);
            const Pairs expected = all_pairs_within(atoms, geometry, 11);
            CX_CHECK_MSG(c.name, builder.used_cells() == c.cells);
            CX_CHECK_MSG(c.name, builder.used_small_box() == c.own_images);
            CX_CHECK_MSG(c.name, !twice);
            CX_CHECK_MSG(c.name, listed == expected);
            CX_CHECK_MSG(c.name, expected.size() > 1000 || c.atoms < 1000);
        }
        end_sub_test();
    }

    // The one-by-one and four-lane distance tests and any number of threads give the very same
    // list, block for block, in the same order.
    void same_list_every_way()
    {
        struct Case {
            const char* name;
            bool box;
            double edge[3];
            double radius;
            double lattice;
        };
        const Case cases[] = {
            {"open space", false, {30, 25, 40}, 6.0, 0},
            {"box", true, {30, 25, 40}, 5.0, 0},
            {"atoms on cell boundaries in a box", true, {15, 12.5, 17.5}, 5.0, 1.25},
            {"box of cells of a third", true, {37.3, 37.3, 38}, 15.0, 0},
            {"small box", true, {24, 26, 22}, 11.0, 0},
        };
        for (const Case& c : cases) {
            const std::vector<Kernel_atom> atoms =
                c.lattice > 0 ? lattice_atoms(c.edge, c.lattice) : random_atoms(1500, c.edge, 0);
            const List_geometry geometry = geometry_of(c.box, c.edge, c.radius);
            Pair_list_builder builder;
            Pair_blocks reference;
            builder.build(atoms, geometry, accept_most, reference);
            struct Way {
                bool wide;
                int threads;
            };
            for (const Way way : {Way{false, 1}, Way{true, 3}, Way{false, 8}, Way{true, 1000000}}) {
                builder.use_wide_lanes(way.wide);
                Pair_blocks blocks{Pair_block(0)};
                builder.build(atoms, geometry, accept_most, blocks, Pair_list_builder::own_atom, way.threads);
                bool same = blocks.size() == reference.size() + 1 && blocks[0].atom == 0;
                for (std::size_t b = 0; same && b < reference.size(); ++b)
                    same = std::memcmp(&blocks[b + 1], &reference[b], sizeof(Pair_block)) == 0;
                CX_CHECK_MSG(Text(c.name) + ", threads " + Text(way.threads), same);
            }
        }
        end_sub_test();
    }

    // Atoms left out of the search give the very list of a search that refuses their pairs, on
    // one thread and on several, with cells of every kind and with the scan.
    void atoms_left_out()
    {
        for (const Build_case& c : build_cases) {
            const std::vector<Kernel_atom> atoms = random_atoms(c.atoms, c.edge, 0);
            // Two atoms of three left out, as the hydrogens of waters.
            std::vector<char> left_out(atoms.size());
            for (std::size_t i = 0; i < atoms.size(); ++i)
                left_out[i] = i % 3 != 0;
            auto refuse = [&](int i, int j, float& A, float& B, int t) {
                return !left_out[i] && !left_out[j] && accept_most(i, j, A, B, t);
            };
            const List_geometry geometry = geometry_of(c.box, c.edge, c.radius);
            Pair_list_builder builder;
            Pair_blocks refused;
            builder.build(atoms, geometry, refuse, refused);
            for (int threads : {1, 3}) {
                Pair_blocks blocks;
                builder.build(atoms, geometry, accept_most, blocks, Pair_list_builder::own_atom, threads, &left_out);
                const bool same = blocks.size() == refused.size() &&
                                  std::memcmp(blocks.data(), refused.data(), blocks.size() * sizeof(Pair_block)) == 0;
                CX_CHECK_MSG(Text(c.name) + ", threads " + Text(threads), same && !blocks.empty());
            }
        }
        end_sub_test();
    }

    // With a few centres (a slab of the system, as a solute, and some atoms elsewhere, as ions),
    // every pair with a centre is listed once, under a centre, and no other pair; on any number
    // of threads the same list.
    void some_centres()
    {
        for (const Build_case& c : build_cases) {
            const std::vector<Kernel_atom> atoms = random_atoms(c.atoms, c.edge, 0);
            std::vector<char> centres(atoms.size());
            for (std::size_t i = 0; i < atoms.size(); ++i)
                centres[i] = atoms[i].x < 0.3 * c.edge[0] || i % 11 == 0;
            const List_geometry geometry = geometry_of(c.box, c.edge, c.radius);
            Pairs expected;
            for (const auto& [i, j] : all_pairs_within(atoms, geometry, 7))
                if (centres[i] || centres[j])
                    expected.insert({i, j});
            Pair_list_builder builder;
            Pair_blocks one;
            builder.build(atoms, geometry, accept_most, one, Pair_list_builder::own_atom, 1, nullptr, &centres);
            bool twice = true;
            const bool same_pairs = pairs_of(one, twice) == expected;
            const bool under_centres =
                std::all_of(one.begin(), one.end(), [&](const Pair_block& b) { return centres[b.atom] != 0; });
            CX_CHECK_MSG(Text(c.name), same_pairs && !twice && under_centres && !expected.empty());
            Pair_blocks three;
            builder.build(atoms, geometry, accept_most, three, Pair_list_builder::own_atom, 3, nullptr, &centres);
            CX_CHECK_MSG(Text(c.name) + ", 3 threads",
                         three.size() == one.size() &&
                             std::memcmp(three.data(), one.data(), one.size() * sizeof(Pair_block)) == 0);
        }
        end_sub_test();
    }

    // Atoms in threes, a leader and its two followers left out of the search (as a water's
    // hydrogens after its oxygen), among centres: each centre lists every other centre within the
    // radius once and, for each leader within it, the leader and right after it both followers,
    // whatever their own distance; the same list on any number of threads.
    void followers_come_along()
    {
        const auto accept_all = [](int i, int j, float& A, float& B, int) {
            A = static_cast<float>(i), B = static_cast<float>(j);
            return true;
        };
        for (const Build_case& c : build_cases) {
            const std::vector<Kernel_atom> atoms = random_atoms(c.atoms, c.edge, 0);
            const int n = static_cast<int>(atoms.size()), first_group = n / 4;
            std::vector<char> centres(n, 0), left_out(n, 0), followers(n, 0);
            for (int i = 0; i < n; ++i) {
                const bool in_group = i >= first_group && i + 2 - (i - first_group) % 3 < n;
                centres[i] = !in_group;
                left_out[i] = in_group && (i - first_group) % 3 != 0;
                followers[i] = in_group && !left_out[i] ? 2 : 0;
            }
            const auto leader = [&](int j) { return centres[j] ? j : j - (j - first_group) % 3; };
            const List_geometry geometry = geometry_of(c.box, c.edge, c.radius);
            const Pairs near = all_pairs_within(atoms, geometry, 2 * n);
            Pairs expected;
            for (int i = 0; i < n; ++i)
                for (int j = 0; centres[i] && j < n; ++j)
                    if (j != i && !(centres[j] && j < i) &&
                        near.count({std::min(i, leader(j)), std::max(i, leader(j))}))
                        expected.insert({std::min(i, j), std::max(i, j)});
            Pair_list_builder builder;
            Pair_blocks one;
            builder.build(atoms, geometry, accept_all, one, Pair_list_builder::own_atom, 1, &left_out, &centres,
                          &followers);
            // Each centre's partners in the order listed, across its blocks.
            bool in_turn = true;
            int previous = -1;
            for (std::size_t b = 0; b < one.size(); ++b)
                for (const Pair_entry& e : one[b].entries) {
                    if (b > 0 && one[b - 1].atom != one[b].atom && &e == &one[b].entries[0])
                        previous = -1;
                    if (e.A < 0)
                        continue;
                    if (leader(e.partner) != e.partner)
                        in_turn &= previous == e.partner - 1;
                    previous = e.partner;
                }
            bool twice = true;
            const bool same_pairs = pairs_of(one, twice) == expected;
            CX_CHECK_MSG(Text(c.name), same_pairs && !twice && in_turn && expected.size() > 100);
            Pair_blocks three;
            builder.build(atoms, geometry, accept_all, three, Pair_list_builder::own_atom, 3, &left_out, &centres,
                          &followers);
            CX_CHECK_MSG(Text(c.name) + ", 3 threads",
                         three.size() == one.size() &&
                             std::memcmp(three.data(), one.data(), one.size() * sizeof(Pair_block)) == 0);
        }
        end_sub_test();
    }

    // The squared nearest-image length takes a short component as it stands and any other through
    // the nearest image: the same square either way, at the quarter edge where the two meet, at
    // half an edge and a few edges away, for both signs.
    void image_lengths()
    {
        List_geometry g;
        g.box = true;
        g.edge[0] = 19.7, g.edge[1] = 23.1, g.edge[2] = 31.3;
        const double L = g.edge[0];
        const double quarter_below = std::nextafter(0.25 * L, 0.0);
        for (double d : {0.0, 0.96, quarter_below, 0.25 * L, 0.3 * L, std::nextafter(0.5 * L, 0.0), 0.5 * L,
                         std::nextafter(0.5 * L, L), 0.7 * L, L, 2.6 * L, -0.0, -0.96, -quarter_below, -0.25 * L,
                         -0.5 * L, -0.7 * L, -3.4 * L}) {
            const double image = nearest_image(d, L);
            const double expected = image * image + 1.0 + 4.0;
            CX_CHECK_MSG("displacement " + Text(d, 17), squared_image_length(d, 1.0, -2.0, g) == expected);
        }
        end_sub_test();
    }

    // The cut of a block's entries, four at a time or one by one, keeps exactly the entries of
    // the definition, in order: partners at random and at the quarter and half edges where the
    // image takes over, at distances on either side of the limit, partial blocks, empty slots
    // and a centre that keeps every pair.
    void entries_cut()
    {
        const double L[3] = {19.7, 23.1, 31.3};
        const double radius = 7.5, limit = radius * radius;
        std::mt19937 random(7);
        std::uniform_real_distribution<double> across(-40.0, 40.0);
        std::vector<Kernel_atom> places = {{1.25, -3.5, 2.0, 0}};
        for (int i = 0; i < 60; ++i)
            places.push_back({places[0].x + across(random), places[0].y + across(random) / 4, places[0].z, 0});
        for (double d :
             {0.25 * L[0], std::nextafter(0.25 * L[0], 0.0), 0.5 * L[0], -0.5 * L[0], std::sqrt(limit - 1e-6),
              -std::sqrt(limit - 1e-6), std::nextafter(std::sqrt(limit - 1e-6), 9.0), L[0] - radius, -L[0]})
            places.push_back({places[0].x + d, places[0].y, places[0].z, 0});
        const int n = static_cast<int>(places.size());
        for (bool box : {false, true})
            for (bool keep_all : {false, true})
                for (int first = 1; first < n; first += 29)
                    for (int count : {0, 1, 5, 31, 32}) {
                        List_geometry g;
                        g.box = box;
                        std::copy(L, L + 3, g.edge);
                        Pair_block block(0);
                        std::vector<int> expected;
                        for (int k = 0; k < count; ++k) {
                            const int partner = 1 + (first + 7 * k) % (n - 1);
                            block.entries[k] = {partner, k % 6 == 5 ? -1.0f : 1.0f, 0.0f};
                            if (block.entries[k].A >= 0 &&
                                (keep_all || squared_separation(places[0], places[partner], g) + 1e-6 <= limit))
                                expected.push_back(k);
                        }
                        for (bool wide : {false, true}) {
                            int kept[Pair_block::capacity];
                            const int found = entries_within(places.data(), places[0], block.entries, count, g, limit,
                                                             keep_all, kept, wide);
                            CX_CHECK_MSG(Text("box ") + Text(box) + ", count " + Text(count) + ", wide " + Text(wide),
                                         std::vector<int>(kept, kept + found) == expected);
                        }
                    }
        end_sub_test();
    }

    void block_layout()
    {
        // Atom 0 meets 33 partners: a full block and one with a single entry; the others none.
        std::vector<Kernel_atom> atoms(34);
        for (int i = 1; i < 34; ++i)
            atoms[i] = {10.0 * i, 0, 0, 0};
        List_geometry geometry;
        geometry.radius = 1000;
        Pair_blocks blocks;
        Pair_list_builder builder;
        // Only atom 0 has partners.
        auto first_only = [](int i, int, float& A, float& B, int) {
            A = 2.0f;
            B = 1.0f;
            return i == 0;
        };
        builder.build(atoms, geometry, first_only, blocks);
        CX_CHECK(blocks.size() == 2 && blocks[0].atom == 0 && blocks[1].atom == 0);
        CX_CHECK(blocks[0].entries[31].partner == 32 && blocks[1].entries[0].partner == 33);
        CX_CHECK(blocks[1].entries[1].partner == 0 && blocks[1].entries[1].A == -1.0f);
        // A padding partner fills the tail of the last block instead.
        blocks.clear();
        builder.build(atoms, geometry, first_only, blocks, 40);
        const Pair_entry& tail = blocks[1].entries[31];
        CX_CHECK(blocks.size() == 2 && tail.partner == 40 && tail.A == -1.0f && tail.B == 0.0f);
        end_sub_test();
    }
};

static Pair_list_builder_test pair_list_builder_test;

} // namespace CX
