// What one frame of the 3-D view draws and how, worked out without OpenGL: the cells of the
// scene's primitives near to far, those outside the window or hidden behind spheres drawn before
// them left out, and each item put on the path that draws it fastest. Occlusion is conservative:
// an item is left out only when every pixel it could cover lies behind a sphere's surface.
// Pixels count from the window's lower left corner, as OpenGL's do; depths are distances from
// the eye along the view axis, in ångström.
#pragma once

#include "view/scene.h"
#include "view/scene_primitives.h"

#include <cstdint>
#include <vector>

namespace CX
{

// What a frame looks through.
struct Frame_view {
    // Object to eye coordinates (row vectors), the eye looking along -z.
    Matrix_4 model_view = Matrix_4::identity();
    // The projection's scale of x and y: 1 / tangent of half the field of view across each.
    double scale_x = 1, scale_y = 1;
    double hither = 0.1;
    int width = 1, height = 1;
    // The largest point the rasteriser draws, pixels.
    float largest_point = 64;
    // Spheres, cylinders and lines that a point this wide would hold (pixels) go to the renderer's own
    // threads; none at 0.
    float largest_software = 0;
};

// The view of the scene's camera through a window of the scene's size.
Frame_view frame_view(const Scene& scene, float largest_point);

// The screen boxes of the pixels a frame knows to be hidden: each block of pixels keeps the
// least depth behind which everything is hidden there.
class Occlusion_buffer
{
public:
    static constexpr int block = 2;

    // Nothing hidden.
    void reset(int width, int height);
    // True when the pixels whose centres lie in [x0, x1] × [y0, y1] are all hidden at the depth.
    bool hidden(float x0, float y0, float x1, float y1, float depth) const;
    // The least depth behind which something in the box is hidden.
    float nearest(float x0, float y0, float x1, float y1) const;
    // Everything behind the depth inside the circle is hidden (the circle at that depth lies
    // inside a sphere).
    void add_disc(float x, float y, float radius, float depth);

private:
    int columns_ = 0, rows_ = 0;
    std::vector<float> depth_;
};

// Indices into the primitives' arrays: items drawn as points large enough to hold them, items
// drawn on instanced proxies (near the window's edge or the eye, or too large for a point), and
// items that would fit on small points, drawn on the renderer's own threads instead.
struct Draw_lists {
    std::vector<std::uint32_t> points, proxies, software;

    std::size_t size() const { return points.size() + proxies.size() + software.size(); }
    void clear();
};

// Where a frame's depths may start: half the distance of the nearest cell of the primitives, or
// the eye's near plane when a cell comes that close. Depths between the two planes keep far
// more precision than those from the eye's near plane, so that surfaces that meet are told
// apart alike however the frame is drawn.
double depth_near_plane(const Scene_primitives& primitives, const Matrix_4& model_view, double hither);

class Frame_plan
{
public:
    void make(const Scene_primitives& primitives, const Frame_view& view);

    Draw_lists spheres, cylinders, lines;
    // Cells seen and skipped in the last frame.
    int cells_drawn = 0, cells_outside = 0, cells_hidden = 0;

private:
    struct Ordered_cell {
        float front;
        std::uint32_t index;
    };
    void order_cells(const Scene_primitives& primitives);
    void plan_cell(const Scene_primitives& primitives, const Scene_cell& cell);
    void plan_items(const Scene_primitives& primitives, const Scene_cell& cell);

    Frame_view view_;
    Occlusion_buffer occlusion_;
    std::vector<Ordered_cell> order_;
};

} // namespace CX
