// The scene without OpenGL: the arc ball and the view turns, the node tree and its teardown in
// either order, the camera's eye placement, level of detail, fit, zoom and pan, the drag vector
// of moved molecules, and picking of spheres, cylinders and lines by ray casting.
#include "view/scene.h"

#include "testing/test.h"

#include <cmath>
#include <memory>

namespace CX
{

class Scene_test : public Test
{
public:
    Scene_test() : Test("correctness") {}

    void run() override
    {
        rotations();
        end_sub_test();
        nodes();
        end_sub_test();
        camera();
        end_sub_test();
        mouse();
        end_sub_test();
        picking();
        end_sub_test();
    }

private:
    bool near(const Vec3& a, const Vec3& b, double tolerance = 1e-9) { return length(a - b) < tolerance; }

    bool near(const Matrix_4& a, const Matrix_4& b)
    {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (std::abs(a.m[i][j] - b.m[i][j]) > 1e-9)
                    return false;
        return true;
    }

    void rotations()
    {
        CX_CHECK(near(arcball(0.2, 0.1, 0.2, 0.1), Matrix_4::identity()));
        // A drag to the right brings the front of the scene to the right, and up brings it up.
        CX_CHECK(transform_vector({0, 0, 1}, arcball(0, 0, 0.3, 0)).x > 0.1);
        CX_CHECK(transform_vector({0, 0, 1}, arcball(0, 0, 0, 0.3)).y > 0.1);
        // Shoemake's ball turns by twice the angle between the two sphere points.
        const Vec3 turned = transform_vector({0, 0, 1}, arcball(0, 0, std::sin(0.2), 0));
        CX_CHECK_EQUAL(std::atan2(turned.x, turned.z), 0.4, 1e-9);
        const Matrix_4 a = arcball(-0.5, 0.3, 0.9, 0.8);
        CX_CHECK(near(a * a.transposed(), Matrix_4::identity()));
        // Right-handed turns about the axes; a turn and its opposite give the identity back.
        CX_CHECK(near(transform_vector({0, 1, 0}, Matrix_4::rotation_x(M_PI / 2)), {0, 0, 1}));
        CX_CHECK(near(transform_vector({0, 0, 1}, Matrix_4::rotation_y(M_PI / 2)), {1, 0, 0}));
        CX_CHECK(near(transform_vector({1, 0, 0}, Matrix_4::rotation_z(M_PI / 2)), {0, 1, 0}));
        CX_CHECK(near(Matrix_4::rotation_x(-0.7) * Matrix_4::rotation_x(0.7), Matrix_4::identity()));
        CX_CHECK(near(transform_vector({1, 0, 0}, Matrix_4::rotation({0, 0, 2}, M_PI / 2)), {0, 1, 0}));
    }

    void nodes()
    {
        Scene_node parent("Object");
        auto a = std::make_unique<Scene_node>("Atom");
        auto b = std::make_unique<Scene_node>("Atom");
        auto c = std::make_unique<Scene_node>("Bond");
        const auto before = Scene_node::generation();
        CX_CHECK(parent.add_child(*a) && parent.add_child(*b) && parent.add_child(*c));
        CX_CHECK(Scene_node::generation() > before);
        Scene_node other("Object");
        CX_CHECK(!other.add_child(*a));
        CX_CHECK(!parent.add_child(parent));
        // The last child fills the place of a removed one.
        CX_CHECK(parent.remove_child(*a) && parent.child_count() == 2 && &parent.child(0) == c.get());
        CX_CHECK(!parent.remove_child(*a) && a->parent() == nullptr);
        // A child that dies leaves its parent; a parent that dies orphans its children.
        b.reset();
        CX_CHECK(parent.child_count() == 1 && c->parent() == &parent);
        {
            Scene_node short_lived("Object");
            short_lived.add_child(*a);
        }
        CX_CHECK(a->parent() == nullptr && other.add_child(*a));
        // Placement: p' = (p - centre)·rotation + centre + translation.
        Scene_node placed("Camera");
        placed.set_rotation(Matrix_4::rotation_z(M_PI / 2));
        placed.set_centre({1, 0, 0});
        placed.set_translation({0, 0, 5});
        CX_CHECK(near(transform_point({2, 0, 0}, placed.transform()), {1, 1, 5}));
    }

    void camera()
    {
        CX_CHECK(level_of_detail(50) == 11 && level_of_detail(6400) == 1 && level_of_detail(6401) == 0);
        Scene scene;
        int level = -1;
        scene.set_level_of_detail_listener([&](int l) { level = l; });
        CX_CHECK_EQUAL(scene.camera_distance(), 50, 1e-9);
        scene.set_camera_distance(6400);
        CX_CHECK(level == 1);
        CX_CHECK_EQUAL(scene.fog().start, 0.95 * 6400, 1e-9);
        CX_CHECK_EQUAL(scene.fog().end, 1.2 * 6400, 1e-9);
        CX_CHECK(scene.camera().yon == 10000);

        // Fit: size 0 changes nothing; otherwise the sphere's outline touches the field of view
        // (its radius seen at the half angle) and the view turns about the fitted point.
        CX_CHECK(!scene.fit_camera(1, 2, 3, 0) && scene.camera_distance() == 6400);
        CX_CHECK(scene.fit_camera(1, 2, 3, 5));
        CX_CHECK_EQUAL(scene.camera_distance() * std::sin(0.5 * 17 * 3.14 / 180), 2.5, 1e-9);
        CX_CHECK(near(scene.camera_node().centre(), {1, 2, 3}) &&
                 near(scene.camera_node().translation(), {-1, -2, -3}));
        scene.set_window_size(400, 300);
        double px, py;
        CX_CHECK(scene.project({1, 2, 3}, &px, &py) && std::abs(px - 200) < 1e-6 && std::abs(py - 150) < 1e-6);
        // The view turns about the fitted point, and flush keeps distance and centre.
        scene.turn_view(Matrix_4::rotation_y(1));
        CX_CHECK(scene.project({1, 2, 3}, &px, &py) && std::abs(px - 200) < 1e-6);
        const double distance = scene.camera_distance();
        scene.flush_camera();
        CX_CHECK(near(scene.camera_node().rotation(), Matrix_4::identity()) && scene.camera_distance() == distance &&
                 near(scene.camera_node().centre(), {1, 2, 3}));
        // A sphere of the fitted size touches the smaller side of the window.
        CX_CHECK(scene.project({1, 2 + 2.5, 3}, &px, &py) && std::abs(py - 0) < 8);
    }

    void mouse()
    {
        Scene scene;
        // Wider than high: normalised by the height; higher than wide: by the width.
        scene.set_window_size(400, 200);
        double x, y;
        scene.normalised(400, 0, &x, &y);
        CX_CHECK_EQUAL(x, 2, 1e-12);
        CX_CHECK_EQUAL(y, 1, 1e-12);
        scene.set_window_size(200, 400);
        scene.normalised(200, 0, &x, &y);
        CX_CHECK_EQUAL(x, 1, 1e-12);
        CX_CHECK_EQUAL(y, 2, 1e-12);

        // Moving up zooms out; a move that would put the eye through the target keeps it in front.
        scene.set_window_size(400, 400);
        scene.zoom(200, 100);
        CX_CHECK_EQUAL(scene.camera_distance(), 75, 1e-9);
        scene.zoom(0, 400);
        CX_CHECK(scene.camera_distance() > 0 && std::isfinite(scene.camera_distance()));

        // Pan: the scene follows the pointer.
        Scene panned;
        panned.set_window_size(400, 400);
        panned.pan(30, 20);
        double px, py;
        CX_CHECK(panned.project({0, 0, 0}, &px, &py) && std::abs(px - 230) < 1 && std::abs(py - 220) < 1);

        // The drag vector, taken away from the molecules, moves them with the pointer (the
        // field of view counts whole, so by a little more than the pointer); Shift brings
        // them toward the viewer for a downward drag; both after the view was turned.
        Scene turned;
        turned.set_window_size(400, 400);
        turned.turn_view(Matrix_4::rotation_y(0.8) * Matrix_4::rotation_x(0.3));
        const Vec3 moved = -turned.drag_vector(30, 20, false);
        CX_CHECK(turned.project(moved, &px, &py) && std::abs(px - 230) < 2 && std::abs(py - 220) < 2);
        const Vec3 nearer = -turned.drag_vector(0, 20, true);
        const Matrix_4 to_eye = turned.model_matrix() * turned.view_matrix();
        CX_CHECK(transform_point(nearer, to_eye).z > transform_point({0, 0, 0}, to_eye).z + 0.1);
    }

    void picking()
    {
        Scene scene;
        scene.set_window_size(300, 300);
        Scene_node front("Atom"), back("Atom"), stick("Bond"), line("Bond");
        const auto sphere = [](Scene_node& node, Vec3f centre, float radius) {
            Primitive& p = node.primitive_to_change();
            p.kind = Primitive::spheres;
            p.vertex_count = 1;
            p.vertices[0] = centre;
            p.radii[0] = radius;
        };
        sphere(back, {0, 0, -3}, 2);
        sphere(front, {0, 0, 1}, 1);
        Primitive& cylinder = stick.primitive_to_change();
        cylinder.kind = Primitive::cylinders;
        cylinder.vertex_count = 2;
        cylinder.vertices = {Vec3f{4, -3, 0}, Vec3f{4, 3, 0}};
        cylinder.radii = {0.3f, 0.3f};
        Primitive& segment = line.primitive_to_change();
        segment.kind = Primitive::lines;
        segment.vertex_count = 2;
        segment.vertices = {Vec3f{-6, -3, 0}, Vec3f{-6, 3, 0}};
        for (Scene_node* node : {&back, &front, &stick, &line})
            scene.object_node().add_child(*node);

        CX_CHECK(scene.pick(150, 150).node == &front);
        CX_CHECK_EQUAL(scene.pick(150, 150).distance, 48, 1e-2);
        double px, py;
        scene.project({4, 0, 0}, &px, &py);
        CX_CHECK(scene.pick(int(px), int(py)).node == &stick);
        scene.project({-6, 1, 0}, &px, &py);
        CX_CHECK(scene.pick(int(px) + 3, int(py)).node == &line);
        CX_CHECK(scene.pick(int(px) + 8, int(py)).node == nullptr);
        CX_CHECK(scene.pick(5, 5).node == nullptr);
        // Taken out of the view, a node is not found; the one behind it is.
        scene.object_node().remove_child(front);
        CX_CHECK(scene.pick(150, 150).node == &back);
        // Picking sees the view's turn: turned half round, the back sphere is in front.
        scene.object_node().add_child(front);
        scene.turn_view(Matrix_4::rotation_y(M_PI));
        CX_CHECK(scene.pick(150, 150).node == &back);
    }
};

static Scene_test scene_test;

} // namespace CX
