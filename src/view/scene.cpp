/*
 * Keeps the camera and its placement, and converts between pixels and object coordinates. Turn,
 * pan and fit change the camera node, while zoom and fit move the eye along its line; the matrices
 * are computed afresh from both on each call. project takes a point to a pixel and pick_ray goes
 * the other way, so a change to the placement or the field of view must reach both. Pixel results
 * need set_window_size first, because the size starts at 1 by 1.
 */
#include "view/scene.h"

#include <algorithm>
#include <cmath>

namespace CX
{

namespace
{

constexpr double degrees = 3.14159265 / 180;

// The smaller root of |origin + t·direction - centre| = radius that is not behind the origin.
double sphere_hit(const Vec3& origin, const Vec3& direction, const Vec3& centre, double radius)
{
    // The direction must have unit length, as the quadratic's leading factor is taken as 1. From
    // (0, 0, 10) along -z to a unit sphere at the origin: b = -10, discriminant 1, hit at 9. A
    // sphere wholly behind gives a negative root, which pick_in ignores as a miss.
    const Vec3 d = origin - centre;
    const double b = dot(direction, d);
    const double discriminant = b * b - (dot(d, d) - radius * radius);
    if (discriminant < 0)
        return -1;
    const double root = std::sqrt(discriminant);
    return -b - root >= 0 ? -b - root : -b + root;
}

// The nearest hit of a ray on a closed cylinder (side and both caps), or -1.
double cylinder_hit(const Vec3& origin, const Vec3& direction, const Vec3& p0, const Vec3& p1, double radius)
{
    const double l = length(p1 - p0);
    if (l == 0)
        return -1;
    const Vec3 n = (p1 - p0) * (1 / l);
    const Vec3 d = origin - p0;
    // Without their parts along the axis, ray and offset lie in the plane across it, and the side
    // becomes a circle of the given radius.
    const Vec3 dp = direction - n * dot(direction, n);
    const Vec3 op = d - n * dot(d, n);
    double best = -1;
    auto consider = [&](double t) {
        if (t >= 0 && (best < 0 || t < best))
            best = t;
    };
    const double a = dot(dp, dp), b = 2 * dot(dp, op), c = dot(op, op) - radius * radius;
    const double discriminant = b * b - 4 * a * c;
    // With a = 0 the ray runs parallel to the axis and can meet the caps but not the side.
    if (a > 0 && discriminant >= 0)
        for (double sign : {-1.0, 1.0}) {
            const double t = (-b + sign * std::sqrt(discriminant)) / (2 * a);
            const double s = dot(d + direction * t, n);
            // The quadratic describes an endless cylinder; s is the height above p0 and keeps the
            // piece between the caps.
            if (s >= 0 && s <= l)
                consider(t);
        }
    const double along = dot(direction, n);
    // A ray square to the axis crosses neither cap plane, and dividing by along would fail.
    if (along != 0)
        for (double cap : {0.0, l}) {
            const double t = (cap - dot(d, n)) / along;
            const Vec3 q = d + direction * t - n * cap;
            if (dot(q, q) <= radius * radius)
                consider(t);
        }
    return best;
}

} // namespace

int level_of_detail(double distance) { return static_cast<int>(80 / std::sqrt(distance)); }

Scene::Scene() : object_node_(std::make_shared<Scene_node>("Object"))
{
    root_.add_child(camera_node_);
    camera_node_.add_child(scene_node_);
    scene_node_.add_child(*object_node_);
    lights_[0] = {{0.3f, 0.3f, 0.3f, 1}, {0.55f, 0.55f, 0.55f, 1}, {0.2f, 0.2f, 0.2f, 1}, {0, 0, 1}};
    lights_[1] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0.4f, 0.4f, 0.4f, 1}, {-5, 5, -2}};
    fog_.color = {0.4375f, 0.40625f, 0.375f, 1};
    // Brings the eye from z = 1000 to 50 and sets the fog to 47.5 and 60; no listener is set yet.
    set_camera_distance(50);
}

void Scene::set_level_of_detail_listener(std::function<void(int)> listener)
{
    set_level_of_details_ = std::move(listener);
}

void Scene::set_window_size(int width, int height)
{
    // At least one pixel, since the aspect ratio and the pixel conversions divide by these sizes.
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    camera_.aspect = static_cast<double>(width_) / height_;
}

double Scene::camera_distance() const { return length(camera_.eye - camera_.at); }

void Scene::set_camera_distance(double distance)
{
    // With hither 0.1 the eye stays at least 0.2 from the target. At distance 0 the line of sight
    // would be lost, and the next move could not restore it.
    distance = std::max(distance, 2 * camera_.hither);
    camera_.eye = camera_.at + normalized(camera_.eye - camera_.at) * distance;
    if (set_level_of_details_)
        set_level_of_details_(level_of_detail(distance));
    fog_.start = 0.95 * distance;
    fog_.end = 1.2 * distance;
    camera_.yon = 10000;
}

bool Scene::fit_camera(double x, double y, double z, double size)
{
    if (size == 0)
        return false;
    // The sine, not the tangent, because the view's edge touches the sphere ahead of its centre
    // plane. Size 10 at 17 degrees gives 5 / sin(8.5°), about 33.8.
    set_camera_distance(0.5 * size / std::sin(0.5 * camera_.fov * 3.14 / 180));
    // Shifting by minus the centre puts the point on the camera's target at the origin, and
    // turning about the same point keeps it there. An earlier pan is overwritten.
    camera_node_.set_translation({-x, -y, -z});
    camera_node_.set_centre({x, y, z});
    return true;
}

void Scene::flush_camera() { camera_node_.set_rotation(Matrix_4::identity()); }

// With row vectors the right-hand factor acts last, so the new turn is about the viewer's axes,
// however the scene is already turned.
void Scene::turn_view(const Matrix_4& turn) { camera_node_.set_rotation(camera_node_.rotation() * turn); }

void Scene::normalised(int px, int py, double* x, double* y) const
{
    // Dividing both axes by the smaller side keeps circles round: in a 400 by 200 window the top
    // right corner is (2, 1).
    const double s = std::min(width_, height_);
    *x = (2.0 * px - width_) / s;
    *y = -(2.0 * py - height_) / s;
}

void Scene::turn(int x0, int y0, int x1, int y1)
{
    double ax, ay, bx, by;
    normalised(x0, y0, &ax, &ay);
    normalised(x1, y1, &bx, &by);
    // The factor 0.6 keeps a square window inside the unit ball, its corners at 0.85; the longer
    // side of a wide window can reach beyond it.
    turn_view(arcball(0.6 * ax, 0.6 * ay, 0.6 * bx, 0.6 * by));
}

void Scene::zoom(int y0, int y1)
{
    double x, from, to;
    normalised(0, y0, &x, &from);
    normalised(0, y1, &x, &to);
    // In a 400 by 400 window a drag from y = 300 up to 200 gives -0.5 and 0, factor 1.5, so
    // distance 50 becomes 75.
    set_camera_distance(camera_distance() * std::max(to - from + 1, 0.05));
}

void Scene::pan(int dx, int dy)
{
    Vec3 u = camera_.eye - camera_.at;
    const Vec3 v = normalized(camera_.up - camera_.at);
    // Eye direction cross up points left, which is why the translation below is subtracted.
    const Vec3 r = normalized(cross(u, v));
    const double d = length(u);
    u = normalized(u);
    // In a window at least as wide as high, 2·t·d is the visible height at the target, so the
    // scene keeps pace with the pointer: at distance 50 and height 400 a pixel is about 0.037.
    const double t = std::tan(camera_.fov * degrees / 2);
    const double a = t * dx * d * 2 / height_, b = t * d * dy * 2 / height_;
    const Vec3 p = normalized(cross(r, u));
    camera_node_.set_translation(camera_node_.translation() - (p * b + r * a));
}

Vec3 Scene::drag_vector(int dx, int dy, bool toward_viewer) const
{
    Vec3 u = camera_.eye - camera_.at;
    const Vec3 r = normalized(cross(u, camera_.up - camera_.at));
    const double d = length(u);
    u = normalized(u);
    const double t = std::tan(camera_.fov * degrees);
    const double a = t * dx / height_ * d, b = t * d * dy / height_;
    const Vec3 v = normalized(cross(r, u));
    // Eye directions to object directions: the inverse of the placement's rotation.
    const Matrix_4 back = model_matrix().transposed();
    // The transposed placement suits directions only: its translation now sits in the fourth
    // column, which transform_vector does not read.
    if (toward_viewer)
        return transform_vector(u, back) * -b;
    return transform_vector(v, back) * b + transform_vector(r, back) * a;
}

Matrix_4 Scene::view_matrix() const
{
    const Vec3 f = normalized(camera_.at - camera_.eye);
    const Vec3 s = normalized(cross(f, camera_.up - camera_.at));
    // Recomputed from s and f, as up - at need not be square to the line of sight.
    const Vec3 u = cross(s, f);
    Matrix_4 m = Matrix_4::identity();
    // The axes become columns, with -f as z, so the eye looks down the negative z axis: from (0,
    // 0, 50) the origin lands at z = -50.
    const Vec3 axes[3] = {s, u, -f};
    for (int j = 0; j < 3; ++j) {
        m.m[0][j] = axes[j].x;
        m.m[1][j] = axes[j].y;
        m.m[2][j] = axes[j].z;
        m.m[3][j] = -dot(axes[j], camera_.eye);
    }
    return m;
}

void Scene::half_view_tangents(double* tx, double* ty) const
{
    // The angle spans the smaller side and the other is widened by the aspect: 400 by 200 gives
    // about 0.149 for y and 0.299 for x.
    const double t = std::tan(camera_.fov * degrees / 2);
    *tx = camera_.aspect >= 1 ? t * camera_.aspect : t;
    *ty = camera_.aspect >= 1 ? t : t / camera_.aspect;
}

Matrix_4 Scene::projection_matrix() const
{
    double tx, ty;
    half_view_tangents(&tx, &ty);
    const double n = camera_.hither, f = camera_.yon;
    Matrix_4 m;
    m.m[0][0] = 1 / tx;
    m.m[1][1] = 1 / ty;
    m.m[2][2] = (f + n) / (n - f);
    // Makes w the depth -z, so that the division brings the near plane to -1 and the far plane to
    // 1.
    m.m[2][3] = -1;
    m.m[3][2] = 2 * f * n / (n - f);
    return m;
}

bool Scene::project(const Vec3& point, double* px, double* py) const
{
    const Vec3 eye = transform_point(transform_point(point, model_matrix()), view_matrix());
    // At the eye the division below would fail, and behind it the image would be mirrored. Points
    // outside the window still succeed, with pixels out of range.
    if (eye.z >= 0)
        return false;
    double tx, ty;
    half_view_tangents(&tx, &ty);
    const double x = eye.x / (-eye.z * tx), y = eye.y / (-eye.z * ty);
    *px = (x + 1) / 2 * width_;
    *py = (1 - y) / 2 * height_;
    return true;
}

void Scene::pick_ray(int px, int py, Vec3* origin, Vec3* direction) const
{
    double tx, ty;
    half_view_tangents(&tx, &ty);
    const double x = 2 * (px + 0.5) / width_ - 1, y = 1 - 2 * (py + 0.5) / height_;
    // Eye to world: the view's rotation is orthonormal, so its transpose undoes it.
    const Matrix_4 view = view_matrix();
    const Vec3 world = transform_vector({x * tx, y * ty, -1}, view.transposed());
    const Matrix_4 model = model_matrix();
    // The placement takes p to (p - c)·R + c + t; the way back subtracts c and t, turns by the
    // transpose and adds c again.
    const Vec3 c = camera_node_.centre(), t = camera_node_.translation();
    const Matrix_4 back = model.transposed();
    *origin = transform_vector(camera_.eye - c - t, back) + c;
    *direction = normalized(transform_vector(world, back));
}

Scene_hit Scene::pick(int px, int py) const
{
    Vec3 origin, direction;
    pick_ray(px, py, &origin, &direction);
    Scene_hit best;
    for (int i = 0; i < object_node_->child_count(); ++i)
        pick_in(object_node_->child(i), px, py, origin, direction, best);
    return best;
}

void Scene::pick_in(Scene_node& node, int px, int py, const Vec3& origin, const Vec3& direction, Scene_hit& best) const
{
    // Vertices at each depth of the tree are read as object coordinates, without applying a node's
    // own transform.
    const Primitive& p = node.primitive();
    for (int i = 0; i < p.item_count(); ++i) {
        double t = -1;
        // Spheres of one node share the first radius, while each cylinder has its own radius and
        // pair of vertices.
        if (p.kind == Primitive::spheres)
            t = sphere_hit(origin, direction, p.vertices[i].to_double(), p.radii[0]);
        else if (p.kind == Primitive::cylinders)
            t = cylinder_hit(origin, direction, p.vertices[2 * i].to_double(), p.vertices[2 * i + 1].to_double(),
                             p.radii[i]);
        // Strictly nearer, so among equal distances the node visited first stays.
        if (t >= 0 && (best.node == nullptr || t < best.distance))
            best = {&node, t};
    }
    if (p.kind == Primitive::lines) {
        const double t = line_hit(p, node.line_width(), px, py, origin);
        if (t >= 0 && (best.node == nullptr || t < best.distance))
            best = {&node, t};
    }
    for (int i = 0; i < node.child_count(); ++i)
        pick_in(node.child(i), px, py, origin, direction, best);
}

double Scene::line_hit(const Primitive& primitive, int width, int px, int py, const Vec3& origin) const
{
    // Width 2 gives a reach of 4 pixels around the line's middle.
    const double tolerance = 3 + 0.5 * width, cx = px + 0.5, cy = py + 0.5;
    double best = -1;
    for (int i = 0; i < primitive.item_count(); ++i) {
        const Vec3 a = primitive.vertices[2 * i].to_double(), b = primitive.vertices[2 * i + 1].to_double();
        double ax, ay, bx, by;
        // A segment with either end at or behind the eye cannot be picked.
        if (!project(a, &ax, &ay) || !project(b, &bx, &by))
            continue;
        const double ex = bx - ax, ey = by - ay, l2 = ex * ex + ey * ey;
        // The clamp keeps the nearest point on the segment; a line seen end-on has no screen
        // length and uses its first end.
        const double s = l2 > 0 ? std::clamp(((cx - ax) * ex + (cy - ay) * ey) / l2, 0.0, 1.0) : 0;
        const double dx = ax + s * ex - cx, dy = ay + s * ey - cy;
        if (dx * dx + dy * dy > tolerance * tolerance)
            continue;
        // Measured from the eye in object coordinates, so it compares with the ray distances of
        // spheres and cylinders.
        const double t = length(a + (b - a) * s - origin);
        if (best < 0 || t < best)
            best = t;
    }
    return best;
}

} // namespace CX
