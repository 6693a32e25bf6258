// What a frame draws, without OpenGL: the scene's items in flat arrays and cells (the halves of a
// stick as one cylinder of two colours), the occlusion buffer, the depth range, and the plan of a
// frame, which never leaves out an item that the exact ray cast finds nearest at a pixel, while
// it leaves out items outside the window or behind others and puts items on proxies where a
// point cannot hold them.
#include "view/frame_plan.h"

#include "core/mersenne_twister.h"
#include "testing/test.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace CX
{

namespace
{

Vec3f vec(double x, double y, double z) { return {float(x), float(y), float(z)}; }

// Uniform in [low, high).
double uniform(Mersenne_twister& random, double low, double high)
{
    return low + (high - low) * random.next() / 4294967296.0;
}

// A scene of nodes made here, each holding one primitive.
class Built_scene
{
public:
    Built_scene(int width, int height) { scene.set_window_size(width, height); }

    Scene_node& node(Primitive::Kind kind, std::initializer_list<Vec3f> vertices, float radius)
    {
        nodes_.push_back(std::make_unique<Scene_node>(kind == Primitive::spheres ? "Atom" : "Bond"));
        Scene_node& node = *nodes_.back();
        Primitive& p = node.primitive_to_change();
        p.kind = kind;
        for (const Vec3f& v : vertices)
            p.vertices[p.vertex_count++] = v;
        p.radii = {radius, radius};
        p.colors = {Rgba{0.5f, 0.5f, 0.5f, 1}, Rgba{0.2f, 0.7f, 0.2f, 1}};
        scene.object_node().add_child(node);
        return node;
    }
    Scene_node& sphere(const Vec3f& c, float r) { return node(Primitive::spheres, {c}, r); }

    // The plan of the scene's view now.
    const Frame_plan& plan(float largest_point = 255, float largest_software = 0)
    {
        primitives.collect(scene.object_node());
        Frame_view view = frame_view(scene, largest_point);
        view.largest_software = largest_software;
        plan_.make(primitives, view);
        return plan_;
    }

    Scene scene;
    Scene_primitives primitives;

private:
    std::vector<std::unique_ptr<Scene_node>> nodes_;
    Frame_plan plan_;
};

bool listed(const Draw_lists& lists, std::uint32_t i)
{
    const auto in = [i](const std::vector<std::uint32_t>& list) {
        return std::find(list.begin(), list.end(), i) != list.end();
    };
    return in(lists.points) || in(lists.proxies) || in(lists.software);
}

} // namespace

class Frame_plan_test : public Test
{
public:
    Frame_plan_test() : Test("correctness") {}

    void run() override
    {
        primitives();
        end_sub_test();
        occlusion_buffer();
        end_sub_test();
        paths();
        end_sub_test();
        nothing_seen_left_out();
        end_sub_test();
    }

private:
    void primitives()
    {
        Built_scene built(100, 100);
        built.sphere(vec(1, 2, 3), 1.5f);
        // The two halves of a stick; two cylinders that do not continue each other; a segment.
        built.node(Primitive::cylinders, {vec(0, 0, 0), vec(1, 0, 0), vec(1, 0, 0), vec(3, 0, 0)}, 0.3f);
        built.node(Primitive::cylinders, {vec(0, 5, 0), vec(1, 5, 0), vec(1, 6, 0), vec(2, 6, 0)}, 0.3f);
        Scene_node& line = built.node(Primitive::lines, {vec(0, 0, 9), vec(1, 1, 9)}, 0);
        line.set_line_width(3);
        line.set_line_style(Scene_node::dotted);
        built.primitives.collect(built.scene.object_node());
        const Scene_primitives& p = built.primitives;
        CX_CHECK(p.spheres().size() == 1 && p.cylinders().size() == 3 && p.lines().size() == 1);
        const auto stick = std::find_if(p.cylinders().begin(), p.cylinders().end(),
                                        [](const Cylinder_item& c) { return c.end.x == 3; });
        CX_CHECK(stick != p.cylinders().end() && stick->start.x == 0);
        CX_CHECK_EQUAL(stick->split, 1.0 / 3, 1e-6);
        CX_CHECK(stick->first.green == 0.5f && stick->second.green == 0.7f);
        CX_CHECK(p.lines()[0].width == 3 && p.lines()[0].dotted == 1);

        // Many items: each lies in the one cell whose range holds it, inside the cell's bounds.
        Mersenne_twister random(11);
        for (int i = 0; i < 3000; ++i)
            built.sphere(vec(uniform(random, -40, 40), uniform(random, -10, 10), uniform(random, 0, 5)),
                         float(uniform(random, 0.1, 2)));
        built.primitives.collect(built.scene.object_node());
        std::size_t spheres = 0;
        bool inside = true;
        for (const Scene_cell& c : p.cells()) {
            spheres += c.sphere_count;
            for (std::uint32_t i = c.spheres; i < c.spheres + c.sphere_count; ++i) {
                const Sphere_item& s = p.spheres()[i];
                inside = inside && s.centre.x - s.radius >= c.low.x && s.centre.x + s.radius <= c.high.x &&
                         s.centre.z - s.radius >= c.low.z && s.centre.z + s.radius <= c.high.z;
            }
        }
        CX_CHECK(spheres == p.spheres().size() && inside && p.cells().size() > 20);
    }

    void occlusion_buffer()
    {
        Occlusion_buffer buffer;
        buffer.reset(64, 48);
        buffer.add_disc(32, 24, 12, 10);
        // Behind the disc and inside it: hidden; in front, across its rim or beyond the window's
        // side of an empty block: seen.
        CX_CHECK(buffer.hidden(28, 20, 36, 28, 10.5f));
        CX_CHECK(!buffer.hidden(28, 20, 36, 28, 9.5f));
        CX_CHECK(!buffer.hidden(28, 20, 46, 28, 10.5f));
        CX_CHECK(!buffer.hidden(0, 0, 3, 3, 1e9f));
        // The nearest hiding depth under a box, nothing hidden beyond the disc.
        CX_CHECK(buffer.nearest(0, 0, 63, 47) == 10 && buffer.nearest(50, 2, 60, 8) > 1e30f);
        // A disc too small to cover a block hides nothing.
        buffer.add_disc(8, 8, 0.6f, 1);
        CX_CHECK(!buffer.hidden(8, 8, 8, 8, 5));
    }

    void paths()
    {
        Built_scene built(200, 150);
        built.sphere(vec(0, 0, 0), 1);
        built.sphere(vec(6, 0, 0), 1);
        built.scene.fit_camera(0, 0, 0, 20);
        const Frame_plan* plan = &built.plan();
        CX_CHECK(plan->spheres.points.size() == 2 && plan->spheres.proxies.empty());
        // A sphere across the window's edge goes on a proxy, one wholly outside is left out.
        double tx, ty;
        built.scene.half_view_tangents(&tx, &ty);
        built.sphere(vec(built.scene.camera_distance() * tx, 0, 0), 1);
        built.sphere(vec(30, 0, 0), 1);
        plan = &built.plan();
        CX_CHECK(plan->spheres.points.size() == 2 && plan->spheres.proxies.size() == 1);
        // Items a point would hold go to software within its limit, those on proxies stay there.
        plan = &built.plan(255, 64);
        CX_CHECK(plan->spheres.software.size() == 2 && plan->spheres.points.empty() &&
                 plan->spheres.proxies.size() == 1);
        CX_CHECK(built.plan(255, 4).spheres.software.empty());
        // Too large for a point, or through the eye's near plane: proxies.
        CX_CHECK(built.plan(8).spheres.proxies.size() == 3);
        built.scene.set_camera_distance(0.5);
        plan = &built.plan();
        CX_CHECK(std::find(plan->spheres.proxies.begin(), plan->spheres.proxies.end(), 0) !=
                 plan->spheres.proxies.end());
        // Depths start at half the nearest distance, or at the near plane once a cell reaches it.
        built.scene.set_camera_distance(40);
        const Frame_view view = frame_view(built.scene, 255);
        built.primitives.collect(built.scene.object_node());
        CX_CHECK_EQUAL(depth_near_plane(built.primitives, view.model_view, 0.1), 0.5 * (40 - 1), 1e-4);
        built.scene.set_camera_distance(0.5);
        CX_CHECK(depth_near_plane(built.primitives, frame_view(built.scene, 255).model_view, 0.1) == 0.1);
    }

    // Dense random clusters seen from several places: every sphere or cylinder that the exact ray
    // cast finds nearest at a pixel is drawn, and many items are left out.
    void nothing_seen_left_out()
    {
        Built_scene built(160, 120);
        Mersenne_twister random(5);
        for (int i = 0; i < 1500; ++i)
            built.sphere(vec(uniform(random, -12, 12), uniform(random, -12, 12), uniform(random, -12, 12)),
                         float(uniform(random, 0.3, 2.5)));
        for (int i = 0; i < 300; ++i) {
            const Vec3f a = vec(uniform(random, -14, 14), uniform(random, -14, 14), uniform(random, -14, 14));
            built.node(
                Primitive::cylinders,
                {a, vec(a.x + uniform(random, -3, 3), a.y + uniform(random, -3, 3), a.z + uniform(random, -3, 3))},
                float(uniform(random, 0.1, 0.6)));
        }
        // Keys of the items by their geometry, to find the item of a node that the ray cast hits.
        built.primitives.collect(built.scene.object_node());
        std::map<std::tuple<float, float, float, float>, std::uint32_t> spheres, cylinders;
        for (std::uint32_t i = 0; i < built.primitives.spheres().size(); ++i) {
            const Sphere_item& s = built.primitives.spheres()[i];
            spheres[{s.centre.x, s.centre.y, s.centre.z, s.radius}] = i;
        }
        for (std::uint32_t i = 0; i < built.primitives.cylinders().size(); ++i) {
            const Cylinder_item& c = built.primitives.cylinders()[i];
            cylinders[{c.start.x, c.start.y, c.end.z, c.radius}] = i;
        }

        built.scene.fit_camera(0, 0, 0, 45);
        const double fitted = built.scene.camera_distance();
        const std::function<void()> views[] = {[] {},
                                               [&] {
                                                   built.scene.turn_view(Matrix_4::rotation_x(0.7));
                                                   built.scene.turn_view(Matrix_4::rotation_y(0.4));
                                               },
                                               [&] { built.scene.set_camera_distance(fitted * 0.25); },
                                               [&] { built.scene.set_camera_distance(fitted * 0.05); }};
        for (int view = 0; view < 8; ++view) {
            // Each view as OpenGL alone draws it and with the renderer's software limit.
            if (view % 2 == 0)
                views[view / 2]();
            const Frame_plan& plan = built.plan(255, view % 2 == 0 ? 0 : 64);
            std::set<std::uint32_t> seen_spheres, seen_cylinders;
            bool all_drawn = true;
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 160; ++x) {
                    const Scene_hit hit = built.scene.pick(x, y);
                    if (hit.node == nullptr)
                        continue;
                    const Primitive& p = hit.node->primitive();
                    const float r = p.radii[0];
                    if (p.kind == Primitive::spheres) {
                        const std::uint32_t i = spheres.at({p.vertices[0].x, p.vertices[0].y, p.vertices[0].z, r});
                        all_drawn = all_drawn && listed(plan.spheres, i);
                        seen_spheres.insert(i);
                    } else {
                        const std::uint32_t i = cylinders.at({p.vertices[0].x, p.vertices[0].y, p.vertices[1].z, r});
                        all_drawn = all_drawn && listed(plan.cylinders, i);
                        seen_cylinders.insert(i);
                    }
                }
            const std::size_t drawn = plan.spheres.size() + plan.cylinders.size();
            CX_CHECK_MSG("every item seen is drawn", all_drawn);
            CX_CHECK_MSG("hidden items are left out", drawn < 0.8 * 1800 && drawn >= seen_spheres.size());
        }
    }
};

static Frame_plan_test frame_plan_test;

} // namespace CX
