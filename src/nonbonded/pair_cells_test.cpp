// Tests of the cells of the cut-off pair loops: in compact, elongated and sparse systems every pair
// within the cut-off is visited exactly once, and the sorted order is a permutation.
#include "nonbonded/pair_cells.h"

#include "core/mersenne_twister.h"
#include "core/text.h"
#include "testing/test.h"

#include <cmath>
#include <limits>
#include <set>
#include <utility>

namespace CX
{

namespace
{

using Point = std::array<double, 3>;

// n points uniform in the box of the given edges, from a fixed seed.
std::vector<Point> points_in_box(int n, Point edges, std::uint32_t seed)
{
    Mersenne_twister random(seed);
    std::vector<Point> points(n);
    for (Point& p : points)
        for (int c = 0; c < 3; ++c)
            p[c] = edges[c] * random.next() / 4294967296.0;
    return points;
}

// Squared, so that it is compared with the squared cut-off without a root; a coordinate that is
// not a number makes the result not a number too.
double distance2(const Point& a, const Point& b)
{
    return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
}

} // namespace

class Pair_cells_test : public Test
{
public:
    Pair_cells_test() : Test("correctness") {}

    void run() override
    {
        every_close_pair_once();
        end_sub_test();
    }

private:
    void every_close_pair_once()
    {
        // Small clusters 3 km apart in the y-z plane and two lone atoms far along x: the cells
        // must widen to stay few.
        std::vector<Point> clusters = {{3012, 0, 0}, {3012, 3000, 3000}};
        // The low bit of corner shifts y and the high bit z: corner 2 lies at y = 0, z = 3000.
        // With a cut-off of 5, cells of a third of it would number about 1800 along each axis,
        // while build allows 4 × 162 + 64 = 712 in all.
        for (int corner = 0; corner < 4; ++corner)
            for (const Point& p : points_in_box(40, {12, 12, 12}, 10 + corner))
                clusters.push_back({p[0], p[1] + 3000.0 * (corner & 1), p[2] + 3000.0 * (corner >> 1)});
        // One bad coordinate makes build fall back to a single cell, where no position is turned
        // into a cell index and every pair is visited.
        std::vector<Point> not_a_number = points_in_box(40, {10, 10, 10}, 4);
        not_a_number[7][1] = std::numeric_limits<double>::quiet_NaN();
        struct Case {
            const char* name;
            std::vector<Point> points;
            double cutoff;
            bool cells;
        } cases[] = {
            {"compact", points_in_box(700, {30, 30, 30}, 1), 6.0, true},
            {"elongated", points_in_box(700, {240, 20, 25}, 2), 20.0, true},
            {"far clusters", clusters, 5.0, true},
            {"no cells", points_in_box(200, {30, 30, 30}, 5), 6.0, false},
            {"infinite cut-off", points_in_box(50, {30, 30, 30}, 6), std::numeric_limits<double>::infinity(), true},
            {"one atom", {{1, 2, 3}}, 5.0, true},
            {"no atoms", {}, 5.0, true},
            {"a coordinate not a number", not_a_number, 4.0, true},
        };
        for (const Case& c : cases) {
            Pair_cells cells;
            cells.build(c.points, c.cutoff, c.cells);
            const int n = static_cast<int>(c.points.size());
            // The sizes are compared first because the loops below index both arrays up to n; they
            // stop as soon as permutation is false.
            bool permutation = cells.order().size() == c.points.size() && cells.place().size() == c.points.size();
            for (int i = 0; permutation && i < n; ++i)
                permutation = cells.order()[cells.place()[i]] == i;
            std::set<std::pair<int, int>> visited;
            bool twice = false;
            // Walks the runs as a pair loop does: the first run may begin at or below k, so it is
            // entered at k + 1, which keeps out the atom itself and pairs already met.
            for (int k = 0; permutation && k < n; ++k)
                for (const Place_range& r : cells.partner_ranges(k))
                    for (int j = std::max(r.begin, k + 1); j < r.end; ++j) {
                        // Places become atom numbers, stored smaller first, so that a pair met
                        // from either side gives the same key and its second insertion fails.
                        const int a = cells.order()[k], b = cells.order()[j];
                        twice = twice || !visited.insert({std::min(a, b), std::max(a, b)}).second;
                    }
            int missed = 0;
            // The reference is a plain loop over all pairs. Its negated comparison also demands
            // pairs whose distance is not a number, and, at an infinite cut-off, every pair.
            for (int a = 0; a < n; ++a)
                for (int b = a + 1; b < n; ++b)
                    if (!(distance2(c.points[a], c.points[b]) >= c.cutoff * c.cutoff))
                        missed += !visited.count({a, b});
            CX_CHECK_MSG(Text(c.name) + ": sorted order a permutation", permutation);
            CX_CHECK_MSG(Text(c.name) + ": " + missed + " close pairs missed, a pair visited twice: " + Text(twice),
                         missed == 0 && !twice);
        }
    }
};

static Pair_cells_test pair_cells_test;

} // namespace CX
