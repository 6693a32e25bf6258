/*
 * Flattens a node tree into three arrays of spheres, cylinders and segments and reorders each by
 * the cells of one common grid. collect empties the arrays, take walks the tree depth first, and
 * sort_into_cells then sizes a grid from the items' centres and runs a counting sort over each
 * array. The three sorts share the cell bounds, so a cell's box covers its items of every kind.
 * Node placements are not applied: vertices go in as they stand.
 */
#include "view/scene_primitives.h"

#include <algorithm>
#include <cmath>

namespace CX
{

namespace
{

// About this many items share a cell: enough that a frame's work per cell is small beside its
// items', few enough that the cells of a model's surface hold little of its inside.
constexpr double items_per_cell = 48;
constexpr int max_cells_per_axis = 1024;

Vec3f middle(const Vec3f& a, const Vec3f& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}; }

bool same(const Vec3f& a, const Vec3f& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The second cylinder goes on where the first ends, in the same direction and as thick: the two
// make one of two colours.
bool continues(const Primitive& p)
{
    if (!same(p.vertices[1], p.vertices[2]) || p.radii[0] != p.radii[1])
        return false;
    // A positive dot product also rejects pieces of zero length, which keeps the division by the
    // whole length in take away from zero. The cross product test allows a sine of up to 0.0001
    // between the two directions.
    const Vec3 a = p.vertices[1].to_double() - p.vertices[0].to_double();
    const Vec3 b = p.vertices[3].to_double() - p.vertices[2].to_double();
    // The point where they meet was rounded to single precision.
    return dot(a, b) > 0 && length(cross(a, b)) <= 1e-4 * length(a) * length(b);
}

struct Box {
    // Starts inside out, so that the first point added sets both corners.
    Vec3f low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
    float largest_radius = 0;

    void add(const Vec3f& p, float margin = 0)
    {
        low = {std::min(low.x, p.x - margin), std::min(low.y, p.y - margin), std::min(low.z, p.z - margin)};
        high = {std::max(high.x, p.x + margin), std::max(high.y, p.y + margin), std::max(high.z, p.z + margin)};
    }
};

// Cells of a grid over the items' centres.
class Grid
{
public:
    Grid(const Box& centres, std::size_t items)
    {
        low_ = centres.low;
        const double e[3] = {centres.high.x - low_.x, centres.high.y - low_.y, centres.high.z - low_.z};
        const double cells = std::max(1.0, static_cast<double>(items) / items_per_cell);
        // The edge of a cube with one cell's share of the volume: 3072 items in a box of 40 × 40 ×
        // 40 ask for 64 cells, so the edge is 10 and each axis gets 4. Sides under 1 count as 1
        // here, so that a flat model still has a volume to divide.
        const double edge = std::cbrt(std::max(e[0], 1.0) * std::max(e[1], 1.0) * std::max(e[2], 1.0) / cells);
        for (int i = 0; i < 3; ++i) {
            count_[i] = std::clamp(static_cast<int>(std::ceil(e[i] / edge)), 1, max_cells_per_axis);
            // An axis without extent gets scale 0, which puts all items at index 0 on it.
            scale_[i] = e[i] > 0 ? count_[i] / e[i] : 0;
        }
    }

    std::size_t size() const { return std::size_t(count_[0]) * count_[1] * count_[2]; }

    std::uint32_t cell_of(const Vec3f& p) const
    {
        const float c[3] = {p.x - low_.x, p.y - low_.y, p.z - low_.z};
        int k[3];
        // The item at the high end computes to count_[i] and is clamped into the last cell. With
        // 1024 cells on each axis the largest cell number is 2^30 - 1, which an int still holds.
        for (int i = 0; i < 3; ++i)
            k[i] = std::clamp(static_cast<int>(c[i] * scale_[i]), 0, count_[i] - 1);
        return static_cast<std::uint32_t>((k[2] * count_[1] + k[1]) * count_[0] + k[0]);
    }

private:
    Vec3f low_;
    int count_[3] = {1, 1, 1};
    double scale_[3] = {0, 0, 0};
};

Vec3f centre_of(const Sphere_item& s) { return s.centre; }
Vec3f centre_of(const Cylinder_item& c) { return middle(c.start, c.end); }
Vec3f centre_of(const Line_item& l) { return middle(l.start, l.end); }

void cover(Box& box, const Sphere_item& s)
{
    box.add(s.centre, s.radius);
    box.largest_radius = std::max(box.largest_radius, s.radius);
}
void cover(Box& box, const Cylinder_item& c)
{
    // A margin of one radius round both ends gives a box that contains the whole cylinder, caps
    // included, whatever its direction.
    box.add(c.start, c.radius);
    box.add(c.end, c.radius);
}
void cover(Box& box, const Line_item& l)
{
    box.add(l.start);
    box.add(l.end);
}

// Orders the items by cell (stably) and notes each cell's range and bounds.
template <class Item>
void sort_items(std::vector<Item>& items, const Grid& grid, std::vector<Box>& bounds, std::vector<std::uint32_t>& first,
                std::vector<std::uint32_t>& count)
{
    std::vector<std::uint32_t> keys(items.size());
    count.assign(grid.size(), 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        keys[i] = grid.cell_of(centre_of(items[i]));
        ++count[keys[i]];
        cover(bounds[keys[i]], items[i]);
    }
    first.assign(grid.size(), 0);
    // Running sums of the counts: 2, 0 and 3 items give the starts 0, 2 and 2.
    for (std::size_t c = 1; c < grid.size(); ++c)
        first[c] = first[c - 1] + count[c - 1];
    std::vector<Item> sorted(items.size());
    // The copy serves as write cursors, since first must keep the starts for the cells.
    std::vector<std::uint32_t> next = first;
    for (std::size_t i = 0; i < items.size(); ++i)
        sorted[next[keys[i]]++] = items[i];
    items.swap(sorted);
}

} // namespace

void Scene_primitives::collect(const Scene_node& object_node)
{
    spheres_.clear();
    cylinders_.clear();
    lines_.clear();
    take(object_node);
    sort_into_cells();
}

void Scene_primitives::take(const Scene_node& node)
{
    const Primitive& p = node.primitive();
    switch (p.kind) {
    case Primitive::spheres:
        for (int i = 0; i < p.item_count(); ++i)
            spheres_.push_back({p.vertices[i], p.radii[0], p.colors[0]});
        break;
    case Primitive::cylinders:
        if (p.item_count() == 2 && continues(p)) {
            // Two halves that continue each other become one item: a first piece of 0.6 in a whole
            // of 1.5 gives the split 0.4.
            const double whole = length(p.vertices[3].to_double() - p.vertices[0].to_double());
            const double first = length(p.vertices[1].to_double() - p.vertices[0].to_double());
            cylinders_.push_back({p.vertices[0], p.radii[0], p.vertices[3], static_cast<float>(first / whole),
                                  p.colors[0], p.colors[1]});
            break;
        }
        for (int i = 0; i < p.item_count(); ++i)
            cylinders_.push_back({p.vertices[2 * i], p.radii[i], p.vertices[2 * i + 1], 1, p.colors[i], p.colors[i]});
        break;
    case Primitive::lines:
        for (int i = 0; i < p.item_count(); ++i)
            lines_.push_back({p.vertices[2 * i], static_cast<float>(node.line_width()), p.vertices[2 * i + 1],
                              node.line_style() == Scene_node::dotted ? 1.0f : 0.0f, p.colors[i]});
        break;
    case Primitive::none:
        break;
    }
    for (int i = 0; i < node.child_count(); ++i)
        take(node.child(i));
}

void Scene_primitives::sort_into_cells()
{
    cells_.clear();
    // Centres without radii, because items are assigned to cells by centre alone.
    Box centres;
    for (const Sphere_item& s : spheres_)
        centres.add(centre_of(s));
    for (const Cylinder_item& c : cylinders_)
        centres.add(centre_of(c));
    for (const Line_item& l : lines_)
        centres.add(centre_of(l));
    const std::size_t items = spheres_.size() + cylinders_.size() + lines_.size();
    if (items == 0)
        return;
    const Grid grid(centres, items);
    std::vector<Box> bounds(grid.size());
    std::vector<std::uint32_t> first[3], count[3];
    sort_items(spheres_, grid, bounds, first[0], count[0]);
    sort_items(cylinders_, grid, bounds, first[1], count[1]);
    sort_items(lines_, grid, bounds, first[2], count[2]);
    for (std::size_t c = 0; c < grid.size(); ++c)
        if (count[0][c] + count[1][c] + count[2][c] > 0)
            cells_.push_back({bounds[c].low, bounds[c].high, bounds[c].largest_radius, first[0][c], count[0][c],
                              first[1][c], count[1][c], first[2][c], count[2][c]});
}

} // namespace CX
