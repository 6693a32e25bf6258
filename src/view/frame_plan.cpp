#include "view/frame_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace CX
{

namespace
{

// Cylinders and segments on points cover their whole square: longer ones go on proxies.
constexpr float largest_thin_point = 64;
// No segment is wider than this (pixels).
constexpr float widest_line = 16;
// What single precision may shift a circle's edge by on screen (pixels).
constexpr float rounding = 0.1f;
// Spheres less wide than this on screen cover too few blocks to hide much (pixels).
constexpr float smallest_occluder = 5;

// A box of pixel positions (x right, y up from the lower left corner).
struct Pixel_box {
    float x0 = std::numeric_limits<float>::max(), y0 = std::numeric_limits<float>::max();
    float x1 = std::numeric_limits<float>::lowest(), y1 = std::numeric_limits<float>::lowest();

    void add(float x, float y)
    {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    void add(const Pixel_box& b)
    {
        add(b.x0, b.y0);
        add(b.x1, b.y1);
    }
    float size() const { return std::max(x1 - x0, y1 - y0); }
};

// A point in eye coordinates, with its distance w in front of the eye.
struct Eye_point {
    float x, y, w;
};

class Projector
{
public:
    explicit Projector(const Frame_view& view) : view_(view)
    {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j)
                m_[i][j] = static_cast<float>(view.model_view.m[i][j]);
        sx_ = static_cast<float>(view.scale_x);
        sy_ = static_cast<float>(view.scale_y);
        // Points need their items wholly beyond the near plane, with room for rounding.
        near_ = static_cast<float>(std::max(1.05 * view.hither, view.hither + 1e-3));
    }

    float near_limit() const { return near_; }

    Eye_point eye(const Vec3f& p) const
    {
        return {p.x * m_[0][0] + p.y * m_[1][0] + p.z * m_[2][0] + m_[3][0],
                p.x * m_[0][1] + p.y * m_[1][1] + p.z * m_[2][1] + m_[3][1],
                -(p.x * m_[0][2] + p.y * m_[1][2] + p.z * m_[2][2] + m_[3][2])};
    }

    // The pixel of a point in front of the eye.
    void pixel(const Eye_point& e, float* px, float* py) const
    {
        *px = (sx_ * e.x / e.w + 1) * 0.5f * view_.width;
        *py = (sy_ * e.y / e.w + 1) * 0.5f * view_.height;
    }

    // The screen box of a sphere wholly in front of the eye: along each axis, the tangents
    // from the eye (M. Mara and M. McGuire, "2D polyhedral bounds of a clipped, perspective-
    // projected 3D sphere", JCGT 2(2), 2013).
    Pixel_box sphere_box(const Eye_point& c, float r) const
    {
        Pixel_box box;
        const float along[2] = {c.x, c.y}, scale[2] = {sx_, sy_};
        const float size[2] = {static_cast<float>(view_.width), static_cast<float>(view_.height)};
        float low[2], high[2];
        for (int i = 0; i < 2; ++i) {
            const float x = along[i], t = std::sqrt(std::max(x * x + c.w * c.w - r * r, 0.0f));
            low[i] = ((x * t - r * c.w) / (c.w * t + x * r) * scale[i] + 1) * 0.5f * size[i];
            high[i] = ((x * t + r * c.w) / (c.w * t - x * r) * scale[i] + 1) * 0.5f * size[i];
        }
        box.add(low[0], low[1]);
        box.add(high[0], high[1]);
        return box;
    }

    // The radius in pixels of a circle of radius r at the distance w.
    float pixels(float r, float w) const { return r * sy_ * 0.5f * view_.height / w; }

private:
    const Frame_view& view_;
    float m_[4][3];
    float sx_, sy_, near_;
};

enum class Path { none, points, proxies, software };

} // namespace

Frame_view frame_view(const Scene& scene, float largest_point)
{
    Frame_view view;
    view.model_view = scene.model_matrix() * scene.view_matrix();
    const Matrix_4 projection = scene.projection_matrix();
    view.scale_x = projection.m[0][0];
    view.scale_y = projection.m[1][1];
    view.hither = scene.camera().hither;
    view.width = scene.width();
    view.height = scene.height();
    view.largest_point = largest_point;
    return view;
}

double depth_near_plane(const Scene_primitives& primitives, const Matrix_4& model_view, double hither)
{
    double nearest = std::numeric_limits<double>::max();
    for (const Scene_cell& c : primitives.cells())
        for (int corner = 0; corner < 8; ++corner) {
            const Vec3 p{corner & 1 ? c.high.x : c.low.x, corner & 2 ? c.high.y : c.low.y,
                         corner & 4 ? c.high.z : c.low.z};
            nearest = std::min(nearest, -transform_point(p, model_view).z);
        }
    return nearest == std::numeric_limits<double>::max() ? hither : std::max(hither, 0.5 * nearest);
}

void Occlusion_buffer::reset(int width, int height)
{
    columns_ = (width + block - 1) / block;
    rows_ = (height + block - 1) / block;
    depth_.assign(std::size_t(columns_) * rows_, std::numeric_limits<float>::max());
}

namespace
{

// Calls visit with the depth of every block under the box until it returns false.
template <class Visit>
void for_blocks(int columns, int rows, const std::vector<float>& depth, float x0, float y0, float x1, float y1,
                Visit visit)
{
    const int block = Occlusion_buffer::block;
    const int c0 = std::max(static_cast<int>(std::floor(x0 / block)), 0);
    const int c1 = std::min(static_cast<int>(std::floor(x1 / block)), columns - 1);
    const int r0 = std::max(static_cast<int>(std::floor(y0 / block)), 0);
    const int r1 = std::min(static_cast<int>(std::floor(y1 / block)), rows - 1);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            if (!visit(depth[std::size_t(r) * columns + c]))
                return;
}

} // namespace

bool Occlusion_buffer::hidden(float x0, float y0, float x1, float y1, float depth) const
{
    bool hidden = true;
    for_blocks(columns_, rows_, depth_, x0, y0, x1, y1, [&](float d) { return hidden = d < depth; });
    return hidden;
}

float Occlusion_buffer::nearest(float x0, float y0, float x1, float y1) const
{
    float nearest = std::numeric_limits<float>::max();
    for_blocks(columns_, rows_, depth_, x0, y0, x1, y1, [&](float d) {
        nearest = std::min(nearest, d);
        return true;
    });
    return nearest;
}

void Occlusion_buffer::add_disc(float x, float y, float radius, float depth)
{
    // A block counts when the centres of its corner pixels, and so all of its pixels' centres,
    // lie in the circle.
    const float reach = (block - 1) * 0.5f * std::sqrt(2.0f);
    if (radius <= reach)
        return;
    const float r2 = radius * radius;
    const int r0 = std::max(static_cast<int>(std::floor((y - radius) / block)), 0);
    const int r1 = std::min(static_cast<int>(std::floor((y + radius) / block)), rows_ - 1);
    const int c0 = std::max(static_cast<int>(std::floor((x - radius) / block)), 0);
    const int c1 = std::min(static_cast<int>(std::floor((x + radius) / block)), columns_ - 1);
    for (int r = r0; r <= r1; ++r) {
        const float ya = r * block + 0.5f - y, yb = ya + block - 1;
        const float dy2 = std::max(ya * ya, yb * yb);
        if (dy2 > r2)
            continue;
        for (int c = c0; c <= c1; ++c) {
            const float xa = c * block + 0.5f - x, xb = xa + block - 1;
            if (std::max(xa * xa, xb * xb) + dy2 <= r2) {
                float& d = depth_[std::size_t(r) * columns_ + c];
                d = std::min(d, depth);
            }
        }
    }
}

void Draw_lists::clear()
{
    points.clear();
    proxies.clear();
    software.clear();
}

void Frame_plan::make(const Scene_primitives& primitives, const Frame_view& view)
{
    view_ = view;
    for (Draw_lists* lists : {&spheres, &cylinders, &lines})
        lists->clear();
    cells_drawn = cells_outside = cells_hidden = 0;
    occlusion_.reset(view.width, view.height);
    order_cells(primitives);
    for (const Ordered_cell& cell : order_)
        plan_cell(primitives, primitives.cells()[cell.index]);
}

void Frame_plan::order_cells(const Scene_primitives& primitives)
{
    const Projector projector(view_);
    order_.clear();
    const std::vector<Scene_cell>& cells = primitives.cells();
    for (std::uint32_t i = 0; i < cells.size(); ++i) {
        float front = std::numeric_limits<float>::max();
        for (int corner = 0; corner < 8; ++corner) {
            const Scene_cell& c = cells[i];
            const Vec3f p{corner & 1 ? c.high.x : c.low.x, corner & 2 ? c.high.y : c.low.y,
                          corner & 4 ? c.high.z : c.low.z};
            front = std::min(front, projector.eye(p).w);
        }
        order_.push_back({front, i});
    }
    std::sort(order_.begin(), order_.end(), [](const Ordered_cell& a, const Ordered_cell& b) {
        return a.front < b.front || (a.front == b.front && a.index < b.index);
    });
}

void Frame_plan::plan_cell(const Scene_primitives& primitives, const Scene_cell& cell)
{
    const Projector projector(view_);
    const float near = projector.near_limit();
    const float width = static_cast<float>(view_.width), height = static_cast<float>(view_.height);

    // The whole cell first, when it lies in front of the eye.
    Pixel_box box;
    float front = std::numeric_limits<float>::max(), back = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3f p{corner & 1 ? cell.high.x : cell.low.x, corner & 2 ? cell.high.y : cell.low.y,
                      corner & 4 ? cell.high.z : cell.low.z};
        const Eye_point e = projector.eye(p);
        front = std::min(front, e.w);
        back = std::max(back, e.w);
        if (e.w > near) {
            float x, y;
            projector.pixel(e, &x, &y);
            box.add(x, y);
        }
    }
    if (front <= near) {
        ++cells_drawn;
        plan_items(primitives, cell);
        return;
    }
    // Lines reach out by their width.
    const float reach = cell.line_count > 0 ? widest_line / 2 + 1 : 1;
    const Pixel_box reached{box.x0 - reach, box.y0 - reach, box.x1 + reach, box.y1 + reach};
    if (reached.x1 < 0 || reached.y1 < 0 || reached.x0 > width || reached.y0 > height) {
        ++cells_outside;
        return;
    }
    if (occlusion_.hidden(reached.x0, reached.y0, reached.x1, reached.y1, front)) {
        ++cells_hidden;
        return;
    }
    ++cells_drawn;
    // Every item on a point when all of them would be: inside the window, small enough, none
    // hidden and none hiding others.
    const bool inside = box.x0 >= 1 && box.y0 >= 1 && box.x1 <= width - 1 && box.y1 <= height - 1;
    const bool small = reached.size() + 4 <= std::min(largest_thin_point, view_.largest_point);
    // Items of cells too large for the renderer's own threads, but small enough to go there one by one,
    // are planned one by one.
    const bool software = reached.size() + 4 <= view_.largest_software;
    if (inside && small && (software || view_.largest_software <= 0) &&
        occlusion_.nearest(reached.x0, reached.y0, reached.x1, reached.y1) >= back &&
        2 * projector.pixels(cell.largest_radius, front) < smallest_occluder) {
        const auto take = [](std::vector<std::uint32_t>& points, std::uint32_t first, std::uint32_t count) {
            for (std::uint32_t i = first; i < first + count; ++i)
                points.push_back(i);
        };
        take(software ? spheres.software : spheres.points, cell.spheres, cell.sphere_count);
        take(software ? cylinders.software : cylinders.points, cell.cylinders, cell.cylinder_count);
        take(software ? lines.software : lines.points, cell.lines, cell.line_count);
        return;
    }
    plan_items(primitives, cell);
}

void Frame_plan::plan_items(const Scene_primitives& primitives, const Scene_cell& cell)
{
    const Projector projector(view_);
    const float near = projector.near_limit();
    const float width = static_cast<float>(view_.width), height = static_cast<float>(view_.height);

    // The path of an item that covers the box and lies no nearer than front; small enough for
    // the point of largest_software, an impostor goes to the renderer's own threads.
    const auto path_of = [&](const Pixel_box& box, float front, float largest, float largest_software) {
        if (box.x1 + 1 < 0 || box.y1 + 1 < 0 || box.x0 - 1 > width || box.y0 - 1 > height ||
            occlusion_.hidden(box.x0 - 1, box.y0 - 1, box.x1 + 1, box.y1 + 1, front))
            return Path::none;
        const float x = (box.x0 + box.x1) / 2, y = (box.y0 + box.y1) / 2;
        const float point = box.size() + 4;
        if (point > std::min(largest, view_.largest_point) || x < 1 || y < 1 || x > width - 1 || y > height - 1)
            return Path::proxies;
        return point <= largest_software ? Path::software : Path::points;
    };
    const auto add = [](Draw_lists& lists, Path path, std::uint32_t i) {
        if (path != Path::none)
            (path == Path::points ? lists.points : path == Path::proxies ? lists.proxies : lists.software).push_back(i);
    };

    for (std::uint32_t i = cell.spheres; i < cell.spheres + cell.sphere_count; ++i) {
        const Sphere_item& s = primitives.spheres()[i];
        if (s.radius <= 0)
            continue;
        const Eye_point c = projector.eye(s.centre);
        if (c.w - s.radius <= near) {
            spheres.proxies.push_back(i);
            continue;
        }
        const Path path =
            path_of(projector.sphere_box(c, s.radius), c.w - s.radius, view_.largest_point, view_.largest_software);
        if (path == Path::none)
            continue;
        add(spheres, path, i);
        // The circle of the sphere's section through its centre, facing the eye.
        const float radius = projector.pixels(s.radius, c.w);
        if (2 * radius >= smallest_occluder) {
            float x, y;
            projector.pixel(c, &x, &y);
            occlusion_.add_disc(x, y, radius - rounding, c.w);
        }
    }

    for (std::uint32_t i = cell.cylinders; i < cell.cylinders + cell.cylinder_count; ++i) {
        const Cylinder_item& s = primitives.cylinders()[i];
        if (s.radius <= 0)
            continue;
        const Eye_point a = projector.eye(s.start), b = projector.eye(s.end);
        const float front = std::min(a.w, b.w) - s.radius;
        if (front <= near) {
            cylinders.proxies.push_back(i);
            continue;
        }
        Pixel_box box = projector.sphere_box(a, s.radius);
        box.add(projector.sphere_box(b, s.radius));
        add(cylinders, path_of(box, front, largest_thin_point, view_.largest_software), i);
    }

    for (std::uint32_t i = cell.lines; i < cell.lines + cell.line_count; ++i) {
        const Line_item& l = primitives.lines()[i];
        const Eye_point a = projector.eye(l.start), b = projector.eye(l.end);
        const float front = std::min(a.w, b.w);
        if (front <= near) {
            lines.proxies.push_back(i);
            continue;
        }
        Pixel_box box;
        float x, y;
        projector.pixel(a, &x, &y);
        box.add(x, y);
        projector.pixel(b, &x, &y);
        box.add(x, y);
        const float half = l.width * 0.5f + 1;
        box = {box.x0 - half, box.y0 - half, box.x1 + half, box.y1 + half};
        add(lines, path_of(box, front, largest_thin_point, view_.largest_software), i);
    }
}

} // namespace CX
