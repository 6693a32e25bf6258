// The model view on OpenGL: the picture of a small model checked on pixels (background, the
// element colour at an atom's centre, coverage of the five styles), the test files drawn in
// every style (screenshots in the work folder), and picking, selecting, fitting, turning and
// moving molecules with the mouse and keys.
#include "view/model_rm_widget.h"

#include "core/unit.h"
#include "formats/test_support/file_support.h"
#include "model/selection.h"
#include "model/view_atom_types.h"
#include "model/visual_style.h"
#include "shell/test_support/seen_widgets.h"
#include "testing/test.h"
#include "view/model_drawings.h"
#include "view/openrm_atom.h"
#include "view/test_support/view_support.h"

#include <QMouseEvent>
#include <QTest>

#include <memory>

namespace CX
{

using namespace view_test;

namespace
{

// A model shown in one view of the given size, its prototypes drawing there.
struct Shown_model {
    Own<Model> model;
    std::unique_ptr<Model_RM_widget> view;
    bool exposed = false;

    // Without drawing, the model is bound to the view later.
    Shown_model(int width, int height, bool drawing = true) : model(prototype<Model>().clone())
    {
        view = std::make_unique<Model_RM_widget>(&model(), nullptr);
        view->resize(width, height);
        view->show();
        exposed = QTest::qWaitForWindowExposed(view.get());
        if (drawing)
            add_drawings(model(), {view.get()});
    }

    Atom& add(const char* symbol, double x, double y, double z)
    {
        Atom* atom = Default_builder().add_atom(model(), Element(symbol));
        atom->set_position(Point_3D_impl(x, y, z), false);
        return *atom;
    }

    // Every atom and bond and the prototypes in one style.
    void set_style(int kind)
    {
        const Visual_style style(kind);
        model().atom_prototype().kit().visual_atoms().set_type(style);
        model().bond_prototype().kit().visual_bonds().set_type(style);
        for (int i = 0; i < model().atom_count(); ++i)
            model().atom(i).kit().visual_atoms().set_type(style);
        for (int i = 0; i < model().bond_count(); ++i)
            model().bond(i).kit().visual_bonds().set_type(style);
    }

    QPoint pixel_of(const Atom& atom) const
    {
        double x = -1, y = -1;
        view->scene().project({atom.x(), atom.y(), atom.z()}, &x, &y);
        return {static_cast<int>(x), static_cast<int>(y)};
    }

    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, QPointF(at), QPointF(view->mapToGlobal(at)), button, buttons, modifiers);
        QCoreApplication::sendEvent(view.get(), &event);
    }

    void click(QPoint at, Qt::MouseButton button, QPoint release_offset = {})
    {
        mouse(QEvent::MouseButtonPress, at, button, button);
        mouse(QEvent::MouseButtonRelease, at + release_offset, button, Qt::NoButton);
    }

    // A move with both buttons held, from the last position.
    void drag_both(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers)
    {
        const Qt::MouseButtons both = Qt::LeftButton | Qt::RightButton;
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonPress, from, Qt::RightButton, both);
        mouse(QEvent::MouseMove, to, Qt::NoButton, both, modifiers);
        view->grabFramebuffer();
        mouse(QEvent::MouseButtonRelease, to, Qt::RightButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
};

class Pressing_handler : public Model_RM_widget::Mouse_handler
{
public:
    bool handle(QMouseEvent*, Model_RM_widget*) override { return true; }
};

} // namespace

class Model_view_test : public Test
{
public:
    Model_view_test() : Test("correctness") {}
    bool uses_opengl() const override { return true; }

    void run() override
    {
        application();
        pixels();
        end_sub_test();
        fit_takes_spheres_whole();
        end_sub_test();
        test_files();
        end_sub_test();
        clicks_and_keys();
        end_sub_test();
        moving_molecules();
        end_sub_test();
    }

private:
    void pixels()
    {
        Shown_model shown(400, 300);
        CX_CHECK(shown.exposed && shown.view->drawing_error().isEmpty());
        Atom& o = shown.add("O", 0, 0, 0);
        shown.view->fit_to_screen();
        QImage image = screenshot(*shown.view, "oxygen");
        // The background at a corner; at the atom's centre, facing the headlight, its colour
        // plus the first light's highlight.
        CX_CHECK(pixel_near(image, 2, 2, 0.915, 0.91875, 0.88125, 0.01));
        const View_atom_type& type = View_atom_type_manager::instance().type("O");
        const QPoint centre = shown.pixel_of(o);
        CX_CHECK(centre == QPoint(200, 150));
        CX_CHECK(pixel_near(image, centre.x(), centre.y(), std::min(1.0, type.red / 255.0 + 0.14),
                            type.green / 255.0 + 0.14, type.blue / 255.0 + 0.14, 0.05));

        // A carbon monoxide: CPK covers most, the sticks and balls more than the lines.
        Atom& c = shown.add("C", 1.13, 0, 0);
        Default_builder().add_bond(shown.model(), o, c, Order("Triple"));
        shown.view->fit_to_screen();
        double covered[5];
        for (int kind = 0; kind < 5; ++kind) {
            shown.set_style(kind);
            covered[kind] = coverage(screenshot(*shown.view, (Text("CO_") + style_names[kind]).c_str()));
        }
        CX_CHECK(covered[Visual_style::cpk] > covered[Visual_style::ball_and_stick]);
        CX_CHECK(covered[Visual_style::ball_and_stick] > covered[Visual_style::wire_frame]);
        CX_CHECK(covered[Visual_style::stick] > covered[Visual_style::wire_frame]);
        CX_CHECK(covered[Visual_style::wire_frame] > 0.002 && covered[Visual_style::cpk_wire_frame] > 0.002);
        // In Wire Frame the middle of the bond is drawn, the atoms' centres are line only.
        shown.set_style(Visual_style::wire_frame);
        image = screenshot(*shown.view, "CO_wire_frame_again");
        const QPoint middle = (shown.pixel_of(o) + shown.pixel_of(c)) / 2;
        CX_CHECK(!pixel_near(image, middle.x(), middle.y(), 0.915, 0.91875, 0.88125, 0.02));
        // and stands out on the light background.
        const double line = shell_test::contrast_in(image, QRect(middle - QPoint(4, 4), QSize(9, 9)));
        CX_CHECK_MSG(Text(line), line >= 3);
        CX_CHECK(pixel_near(image, middle.x(), middle.y() + 20, 0.915, 0.91875, 0.88125, 0.01));
    }

    // Fitted, a model shows every sphere whole, however its atoms lie: here a sodium ion apart
    // from a cluster of carbons, which pull the mean of the positions away from the ion. Nothing
    // reaches the view's edge, and each atom shows its own colour at its place.
    void fit_takes_spheres_whole()
    {
        for (const QSize size : {QSize(400, 300), QSize(300, 400)}) {
            Shown_model shown(size.width(), size.height());
            const Text shown_size = Text(size.width()) + " x " + Text(size.height());
            for (int i = 0; i < 6; ++i)
                shown.add("C", 1.4 * std::cos(i), 1.4 * std::sin(i), 0.3 * i);
            Atom& sodium = shown.add("Na", 10, 0, 0);
            shown.view->fit_to_screen();
            const QImage image = screenshot(*shown.view, ("fitted_" + Text(size.width())).c_str());
            bool edge_clear = true;
            for (int x = 0; x < image.width(); ++x)
                for (int y : {0, 1, image.height() - 2, image.height() - 1})
                    edge_clear = edge_clear && pixel_near(image, x, y, 0.915, 0.91875, 0.88125, 0.02);
            for (int y = 0; y < image.height(); ++y)
                for (int x : {0, 1, image.width() - 2, image.width() - 1})
                    edge_clear = edge_clear && pixel_near(image, x, y, 0.915, 0.91875, 0.88125, 0.02);
            CX_CHECK_MSG(shown_size, edge_clear);
            // Sodium's violet: more red and blue than green; carbon's grey: about even.
            const QPoint na = shown.pixel_of(sodium);
            const QColor at_na = image.pixelColor(na);
            CX_CHECK_MSG(shown_size, at_na.blue() > at_na.green() + 40 && at_na.red() > at_na.green() + 20);
            const QColor at_c = image.pixelColor(shown.pixel_of(shown.model().atom(0)));
            CX_CHECK_MSG(shown_size,
                         std::abs(at_c.red() - at_c.green()) < 25 && std::abs(at_c.blue() - at_c.green()) < 25 &&
                             !pixel_near(image, shown.pixel_of(shown.model().atom(0)).x(),
                                         shown.pixel_of(shown.model().atom(0)).y(), 0.915, 0.91875, 0.88125, 0.05));
        }
    }

    void test_files()
    {
        file_test::Test_file_models parts;
        for (const char* file : {"1crn.pdb", "Water_27.cxm", "B_DNA_6.hin"}) {
            // A model read before its window opens is drawn whole when it opens.
            Shown_model shown(500, 400, false);
            CX_CHECK_MSG(file, file_test::load(shown.model(), tests_folder() + file).done);
            add_drawings(shown.model(), {shown.view.get()});
            shown.view->fit_to_screen();
            double covered[5];
            for (int kind = 0; kind < 5; ++kind) {
                shown.set_style(kind);
                covered[kind] = coverage(screenshot(*shown.view, (Text(file) + "_" + style_names[kind]).c_str()));
                CX_CHECK_MSG(Text(file) + " " + style_names[kind], covered[kind] > 0.002);
            }
            CX_CHECK_MSG(file, covered[Visual_style::cpk] > covered[Visual_style::wire_frame]);
        }
    }

    void clicks_and_keys()
    {
        Shown_model shown(400, 300);
        Atom& a = shown.add("C", -4, 0, 0);
        Atom& b = shown.add("C", 4, 0, 0);
        shown.model().detect_molecules();
        shown.view->fit_to_screen();
        shown.view->grabFramebuffer();
        Selection& selection = shown.model().kit().selection();

        // Left click picks; right click selects and deselects; nothing is hit at a corner.
        shown.click(shown.pixel_of(b), Qt::LeftButton);
        CX_CHECK(selection.picked_count() == 1 && &selection.picked(0) == &b);
        shown.click(shown.pixel_of(a), Qt::RightButton);
        CX_CHECK(a.kit().is_selected() && !b.kit().is_selected());
        const int changes = selection.change_count();
        shown.click({3, 3}, Qt::RightButton);
        CX_CHECK(selection.change_count() == changes);
        // A release 19 pixels from the press is a click, 20 pixels is a drag.
        const QPoint left_of_a = shown.pixel_of(a) - QPoint(10, 0);
        shown.click(left_of_a, Qt::RightButton, {19, 0});
        CX_CHECK(!a.kit().is_selected());
        shown.click(left_of_a, Qt::RightButton, {20, 0});
        CX_CHECK(!a.kit().is_selected());
        // A press that a handler takes leaves the press position for the next release.
        Pressing_handler handler;
        Model_RM_widget::press_handler = &handler;
        shown.mouse(QEvent::MouseButtonPress, shown.pixel_of(a) + QPoint(100, 0), Qt::RightButton, Qt::RightButton);
        Model_RM_widget::press_handler = nullptr;
        shown.mouse(QEvent::MouseButtonRelease, left_of_a, Qt::RightButton, Qt::NoButton);
        CX_CHECK(a.kit().is_selected());
        // A right double click inverts the selection.
        shown.mouse(QEvent::MouseButtonDblClick, {3, 3}, Qt::RightButton, Qt::RightButton);
        CX_CHECK(!a.kit().is_selected() && b.kit().is_selected());
        QTest::keyClick(shown.view.get(), Qt::Key_Escape);
        CX_CHECK(!b.kit().is_selected() && selection.picked_count() == 0);

        // Up then Down gives the view back; Left turns it.
        const Matrix_4 start = shown.view->scene().camera_node().rotation();
        QTest::keyClick(shown.view.get(), Qt::Key_Up);
        CX_CHECK(shown.view->scene().camera_node().rotation().m[1][1] < 0.8);
        QTest::keyClick(shown.view.get(), Qt::Key_Down);
        const Matrix_4 back = shown.view->scene().camera_node().rotation();
        bool same = true;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                same = same && std::abs(back.m[i][j] - start.m[i][j]) < 1e-12;
        CX_CHECK(same);
        const QPoint a_start = shown.pixel_of(a);
        QTest::keyClick(shown.view.get(), Qt::Key_Left);
        CX_CHECK(shown.pixel_of(a).x() > a_start.x() + 20);
        Angle_unit quarter;
        quarter.set(90, Angle_unit::name(Angle_unit::deg));
        shown.view->flush_camera();
        CX_CHECK(shown.pixel_of(a) == a_start);
        shown.view->right_Y_view(quarter);
        CX_CHECK(std::abs(shown.pixel_of(a).x() - 200) <= 1);

        // Shift with the left button zooms (also with Control held), Space fits again.
        const double fitted = shown.view->camera_distance();
        shown.mouse(QEvent::MouseButtonPress, {200, 150}, Qt::LeftButton, Qt::LeftButton);
        shown.mouse(QEvent::MouseMove, {200, 100}, Qt::NoButton, Qt::LeftButton,
                    Qt::ShiftModifier | Qt::ControlModifier);
        shown.mouse(QEvent::MouseButtonRelease, {200, 100}, Qt::LeftButton, Qt::NoButton);
        CX_CHECK(shown.view->camera_distance() > fitted * 1.2);
        QTest::keyClick(shown.view.get(), Qt::Key_Space);
        CX_CHECK_EQUAL(shown.view->camera_distance(), fitted, 1e-9);
        // The level of detail of the fit reached the atoms.
        const OpenRM_atom* drawing = drawing_in<OpenRM_atom>(shown.view->scene(), a.kit());
        CX_CHECK(drawing != nullptr && drawing->atom_node()->primitive().model_flag == 4);
    }

    void moving_molecules()
    {
        Shown_model shown(400, 300);
        Atom& a = shown.add("C", -4, 0, 0);
        Atom& b = shown.add("C", 4, 0, 0);
        Atom& b2 = shown.add("O", 4, 1.2, 0);
        Default_builder().add_bond(shown.model(), b, b2, Order("Double"));
        shown.model().detect_molecules();
        shown.view->fit_to_screen();
        shown.view->grabFramebuffer();

        // Nothing selected: a drag with both buttons changes nothing.
        const QPoint start = shown.pixel_of(a);
        shown.drag_both({200, 150}, {230, 150}, Qt::ControlModifier);
        CX_CHECK(shown.pixel_of(a) == start);

        // With Control the selected molecule follows the pointer; the other stays.
        shown.model().kit().selection().select(b, true);
        const QPoint b_start = shown.pixel_of(b);
        shown.drag_both({200, 150}, {230, 160}, Qt::ControlModifier);
        const QPoint b_moved = shown.pixel_of(b) - b_start;
        CX_CHECK(std::abs(b_moved.x() - 30) <= 2 && std::abs(b_moved.y() - 10) <= 2);
        CX_CHECK(shown.pixel_of(a) == start);
        CX_CHECK_EQUAL(b2.y() - b.y(), 1.2, 1e-9);

        // Shift and Control together turn the molecule about the selected atoms' centre.
        const double bx = b.x(), by = b.y();
        shown.drag_both({200, 150}, {200, 180}, Qt::ShiftModifier | Qt::ControlModifier);
        CX_CHECK_EQUAL(b.x(), bx, 1e-9);
        CX_CHECK_EQUAL(b.y(), by, 1e-9);
        CX_CHECK(std::abs(b2.z() - b.z()) > 0.1);
        CX_CHECK_EQUAL(
            std::sqrt(std::pow(b2.x() - b.x(), 2) + std::pow(b2.y() - b.y(), 2) + std::pow(b2.z() - b.z(), 2)), 1.2,
            1e-9);
        screenshot(*shown.view, "moved_molecules");
    }
};

static Model_view_test model_view_test;

} // namespace CX
