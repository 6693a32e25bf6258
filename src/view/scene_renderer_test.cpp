// The fast renderer against the reference on real models: crambin, a box of water and B-DNA in
// every style, fitted, turned, seen from inside and from afar, give the same pictures, also where
// items ray-cast or rasterised in software meet items drawn by OpenGL (the screenshots of both
// are saved in the work folder); a frame that would show nothing new is not drawn again, and
// the moves of a drag are drawn in as few frames as the view keeps up with.
#include "view/scene_renderer.h"

#include "forcefield/test_support/water_box.h"
#include "formats/test_support/file_support.h"
#include "model/builder.h"
#include "model/model_editing.h"
#include "model/selection.h"
#include "model/visual_style.h"
#include "testing/test.h"
#include "view/model_drawings.h"
#include "view/model_rm_widget.h"
#include "view/test_support/view_support.h"

#include <QOpenGLFramebufferObject>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

namespace CX
{

using namespace view_test;

namespace
{

bool make_water(Model& model)
{
    make_water_box(model, 1000);
    return true;
}

// A model made by the function and drawn in a view of the size, shown and fitted.
struct Shown_view {
    Own<Model> model;
    Model_RM_widget view;
    bool made = false;

    Shown_view(int width, int height, const std::function<bool(Model&)>& make)
        : model(prototype<Model>().clone()), view(&model(), nullptr)
    {
        view.resize(width, height);
        view.show();
        made = QTest::qWaitForWindowExposed(&view) && make(model());
        add_drawings(model(), {&view});
        view.fit_to_screen();
        view.grabFramebuffer();
    }
};

// The view's scene drawn by a renderer of its own into a frame of the view's size.
QImage drawn(OpenRMWidget& view, Scene_renderer& renderer)
{
    QImage image;
    QOpenGLFramebufferObject frame(view.width(), view.height(), QOpenGLFramebufferObject::Depth);
    frame.bind();
    renderer.render(view.scene(), view.width(), view.height());
    image = frame.toImage();
    frame.release();
    return image;
}

// How two pictures differ: pixels with a channel more than 2 (of 255) apart, and squares of 2 by 2
// such pixels.
struct Difference {
    int pixels = 0, squares = 0;
};

Difference difference(const QImage& a, const QImage& b)
{
    const auto differs = [&](int x, int y) {
        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
        return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))}) >
               2;
    };
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (differs(x, y)) {
                ++d.pixels;
                d.squares += x + 1 < a.width() && y + 1 < a.height() && differs(x + 1, y) && differs(x, y + 1) &&
                             differs(x + 1, y + 1);
            }
    return d;
}

} // namespace

class Scene_renderer_test : public Test
{
public:
    Scene_renderer_test() : Test("correctness") {}
    bool uses_opengl() const override { return true; }

    void run() override
    {
        application();
        file_test::Test_file_models parts;
        same_pictures("1crn", [](Model& model) { return file_test::load(model, tests_folder() + "1crn.pdb").done; });
        end_sub_test();
        same_pictures("water", make_water);
        end_sub_test();
        same_pictures("B_DNA",
                      [](Model& model) { return file_test::load(model, tests_folder() + "B_DNA_6.hin").done; });
        end_sub_test();
        drawn_on_change();
        end_sub_test();
        drag_coalesced();
        end_sub_test();
    }

private:
    void same_pictures(const char* name, const std::function<bool(Model&)>& make)
    {
        Shown_view shown(500, 400, make);
        CX_CHECK_MSG(name, shown.made);
        Model_RM_widget& view = shown.view;
        const double fitted = view.camera_distance();
        view.makeCurrent();
        Scene_renderer fast(Scene_renderer::Method::fast), reference(Scene_renderer::Method::reference);
        CX_CHECK(fast.error().isEmpty() && reference.error().isEmpty());
        // Fitted, turned, close enough that items cross the window's edges and the eye's near
        // plane, and far enough that items cover a few pixels.
        const std::function<void()> views[] = {[] {},
                                               [&] {
                                                   view.turn_view_x(0.6);
                                                   view.turn_view_y(0.9);
                                               },
                                               [&] { view.set_camera_distance(fitted * 0.3); },
                                               [&] { view.set_camera_distance(fitted * 3); }};
        const char* const view_names[] = {"fitted", "turned", "inside", "far"};
        // Pictures with items drawn in software beside items that OpenGL draws, and with lines
        // drawn in software.
        int mixed = 0, lines_in_software = 0;
        for (int kind = 0; kind < 5; ++kind) {
            set_visual_style(shown.model(), 0, Visual_style(kind));
            view.flush_camera();
            view.set_camera_distance(fitted);
            for (int v = 0; v < 4; ++v) {
                views[v]();
                const QImage expected = drawn(view, reference), got = drawn(view, fast);
                const Text picture = Text(name) + "_" + style_names[kind] + "_" + view_names[v];
                expected.save((work_folder() + picture + "_reference.png").c_str());
                got.save((work_folder() + picture + ".png").c_str());
                // Where two surfaces meet within rounding, either may show: such pixels lie apart.
                const Difference d = difference(expected, got);
                CX_CHECK_MSG(picture + ": " + Text(d.pixels) + " pixels differ, " + Text(d.squares) + " squares",
                             d.pixels * 4000 <= expected.width() * expected.height() && d.squares == 0);
                const Frame_plan& plan = fast.plan();
                const std::size_t software =
                    plan.spheres.software.size() + plan.cylinders.software.size() + plan.lines.software.size();
                mixed += software > 0 && plan.spheres.size() + plan.cylinders.size() + plan.lines.size() > software;
                lines_in_software += !plan.lines.software.empty();
            }
        }
        CX_CHECK_MSG(name, mixed > 0 && lines_in_software > 0);
        view.doneCurrent();
    }

    void drawn_on_change()
    {
        Shown_view shown(200, 150,
                         [](Model& model) { return Default_builder().add_atom(model, Element("O")) != nullptr; });
        CX_CHECK(shown.made);
        Model_RM_widget& view = shown.view;
        view.makeCurrent();
        Scene_renderer renderer;
        const QImage first = drawn(view, renderer);
        CX_CHECK(drawn(view, renderer) == first && renderer.frames_drawn() == 1);
        // A turn, a change of a drawing, and another size are drawn.
        view.turn_view_y(0.2);
        drawn(view, renderer);
        CX_CHECK(renderer.frames_drawn() == 2);
        shown.model().kit().selection().select(shown.model().atom(0), true);
        CX_CHECK(drawn(view, renderer) != first && renderer.frames_drawn() == 3);
        view.resize(210, 150);
        drawn(view, renderer);
        CX_CHECK(renderer.frames_drawn() == 4);
        view.doneCurrent();
    }

    // The moves of a drag that come faster than frames make one frame, and that frame shows the
    // view where the button was released.
    void drag_coalesced()
    {
        Shown_view shown(300, 200, make_water);
        CX_CHECK(shown.made);
        Model_RM_widget& view = shown.view;
        QTest::qWait(50);
        int frames = 0;
        QObject::connect(&view, &QOpenGLWidget::frameSwapped, [&] { ++frames; });
        const auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(at), QPointF(view.mapToGlobal(at)), button, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(&view, &event);
        };
        mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 30; ++i)
            mouse(QEvent::MouseMove, {100 + 3 * i, 100 + i}, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, {190, 130}, Qt::LeftButton, Qt::NoButton);
        CX_CHECK(QTest::qWaitFor([&] { return frames > 0; }, 10000));
        QTest::qWait(50);
        CX_CHECK_MSG(Text(frames) + " frames", frames == 1);
        const QImage last = view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        view.makeCurrent();
        Scene_renderer fresh;
        CX_CHECK(drawn(view, fresh).convertToFormat(QImage::Format_RGB32) == last);
        view.doneCurrent();
    }
};

static Scene_renderer_test scene_renderer_test;

} // namespace CX
