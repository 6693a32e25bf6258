// The spheres, cylinders and line segments under a scene's object node in flat arrays, as the
// renderer uploads them, ordered by the cells of a spatial grid so that a frame can take them
// near to far and skip the cells it does not see. Lengths in ångström, colours from 0 to 1.
#pragma once

#include "view/scene_node.h"

#include <cstdint>
#include <vector>

namespace CX
{

struct Sphere_item {
    Vec3f centre;
    float radius = 0;
    Rgba color;
};

// A cylinder with its caps, coloured first from start to split (a fraction of the length), then
// second: the two halves of a stick are one cylinder.
struct Cylinder_item {
    Vec3f start;
    float radius = 0;
    Vec3f end;
    float split = 1;
    Rgba first, second;
};

// A segment as wide as its node's lines, in pixels; dotted 1 or solid 0.
struct Line_item {
    Vec3f start;
    float width = 1;
    Vec3f end;
    float dotted = 0;
    Rgba color;
};

// A box of the grid and the items whose centres lie in it: ranges of the three arrays, the
// bounds of everything the items cover and the largest sphere's radius.
struct Scene_cell {
    Vec3f low, high;
    float largest_radius = 0;
    std::uint32_t spheres = 0, sphere_count = 0;
    std::uint32_t cylinders = 0, cylinder_count = 0;
    std::uint32_t lines = 0, line_count = 0;
};

class Scene_primitives
{
public:
    // Takes the primitives of every node in the tree under the node, in cell order.
    void collect(const Scene_node& object_node);

    const std::vector<Sphere_item>& spheres() const { return spheres_; }
    const std::vector<Cylinder_item>& cylinders() const { return cylinders_; }
    const std::vector<Line_item>& lines() const { return lines_; }
    // Only cells that hold items.
    const std::vector<Scene_cell>& cells() const { return cells_; }

private:
    void take(const Scene_node& node);
    void sort_into_cells();

    std::vector<Sphere_item> spheres_;
    std::vector<Cylinder_item> cylinders_;
    std::vector<Line_item> lines_;
    std::vector<Scene_cell> cells_;
};

} // namespace CX
