// Drawing with the mouse on a real 3-D view: ethanol drawn atom by atom with Ctrl+Shift in a
// turned view (every atom lands under the cursor), completed by "Add hydrogen" with standard
// bond lengths and angles and then given an energy, bond orders and elements changed by clicks,
// a ring closed by a drag onto an atom, a cloned atom, the gestures that do not draw, the benzene
// kernel, and the views' own mouse handling back once the panel is closed. Screenshots in the
// work folder.
#include "builders_panels/panel_free_drawing.h"
#include "builders_panels/test_support/panel_support.h"
#include "model/atom_kit.h"
#include "model/bond.h"
#include "model/model_editing.h"
#include "model/model_kit.h"
#include "model/selection.h"
#include "model/visual.h"
#include "model/visual_style.h"
#include "shell/test_support/test_model_window.h"
#include "simulation/new_model.h"
#include "testing/degree.h"
#include "testing/test.h"
#include "view/model_rm_window.h"
#include "view/openrm_atom.h"
#include "view/openrm_bond.h"
#include "view/test_support/view_support.h"

#include "interactions/composite_interaction.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace CX
{

namespace
{

double angle(const Atom& a, const Atom& middle, const Atom& b)
{
    const Vec3 u{a.x() - middle.x(), a.y() - middle.y(), a.z() - middle.z()};
    const Vec3 v{b.x() - middle.x(), b.y() - middle.y(), b.z() - middle.z()};
    return std::acos(std::clamp(dot(u, v) / (length(u) * length(v)), -1.0, 1.0)) / degree;
}

double distance(const Atom& a, const Atom& b) { return a.position().distance(b.position()); }

const Qt::KeyboardModifiers drawing_keys = Qt::ShiftModifier | Qt::ControlModifier;

// True when the view draws the atoms from first_atom to end_atom, and the bonds from
// first_bond to end_bond, in the style.
bool drawn_in(Model& model, int view, int kind, int first_atom, int end_atom, int first_bond, int end_bond)
{
    bool all = true;
    for (int i = first_atom; i < end_atom; ++i) {
        Visual_atom_composite& drawings = model.atom(i).kit().visual_atoms();
        all = all && view < drawings.part_count() &&
              dynamic_cast<OpenRM_atom&>(drawings.part(view)).style().kind() == kind;
    }
    for (int i = first_bond; i < end_bond; ++i) {
        Visual_bond_composite& drawings = model.bond(i).kit().visual_bonds();
        all = all && view < drawings.part_count() &&
              dynamic_cast<OpenRM_bond&>(drawings.part(view)).style().kind() == kind;
    }
    return all;
}

// A new model in a model window of the main window, as the File menu's New makes it; drawing
// goes into its first view, turned so that no axis faces the viewer.
struct Drawing_view {
    Model_RM_window* window = nullptr;
    Model_RM_widget* view = nullptr;

    Drawing_view()
    {
        New_model("drawing.cxm").execute();
        window = dynamic_cast<Model_RM_window*>(current_model_window());
        CX_REQUIRE(window != nullptr, "The new model has no window.");
        window->parentWidget()->showMaximized();
        QCoreApplication::processEvents();
        view = window->first_view();
        view->fit_camera(0, 0, 0, 12);
        view->turn_view_x(0.6);
        view->turn_view_y(-0.9);
    }
    ~Drawing_view()
    {
        shell_test::discard_and_close(*window->parentWidget());
        shell_test::let_deletions_happen();
    }
    Drawing_view(const Drawing_view&) = delete;
    Drawing_view& operator=(const Drawing_view&) = delete;

    Model& model() { return window->model(); }
    Scene& scene() { return view->scene(); }
    // Unfolds the second view, which is drawn from then on, and folds it again.
    void draw_second_view()
    {
        QSplitter& splitter = *window->splitter;
        const int width = splitter.sizes().value(0);
        splitter.setSizes({width / 2, width / 2});
        splitter.setSizes({width, 0});
    }

    QPointF pixel_of(const Atom& atom)
    {
        double x = -1, y = -1;
        scene().project({atom.x(), atom.y(), atom.z()}, &x, &y);
        return {x, y};
    }

    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers)
    {
        QMouseEvent event(type, QPointF(at), QPointF(view->mapToGlobal(at)), button, buttons, modifiers);
        QCoreApplication::sendEvent(view, &event);
    }

    void press(QPoint at, Qt::KeyboardModifiers modifiers = drawing_keys)
    {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
    }
    void release(QPoint at, Qt::KeyboardModifiers modifiers = drawing_keys)
    {
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
    }
    void click(QPoint at, Qt::KeyboardModifiers modifiers = drawing_keys)
    {
        press(at, modifiers);
        release(at, modifiers);
    }
    // Pressed at one pixel, moved in two steps and released at the other.
    void drag(QPoint from, QPoint to)
    {
        press(from);
        mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton, drawing_keys);
        mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, drawing_keys);
        release(to);
    }
    void drag_from(const Atom& atom, QPoint to) { drag(pixel_of(atom).toPoint(), to); }
};

} // namespace

class Free_drawing_mouse_test : public Test
{
public:
    Free_drawing_mouse_test() : Test("correctness") {}
    bool uses_opengl() const override { return true; }

    void run() override
    {
        panel_test::start();
        view_test::Shown_main_window shown_window(1000, 800);
        const view_test::Graphic_new_models graphic;
        panel_ = Panel_free_drawing::instance();
        panel_->bring_to_front();
        cursor_points();
        end_sub_test();
        {
            Drawing_view shown;
            ethanol(shown);
            end_sub_test();
            hydrogens_and_energy(shown);
            end_sub_test();
            clicks_change_orders_and_elements(shown);
            end_sub_test();
        }
        {
            Drawing_view shown;
            ring_closed_by_a_drag(shown);
            end_sub_test();
            gestures_that_do_not_draw(shown);
            end_sub_test();
            benzene_kernel(shown);
            end_sub_test();
            closing_the_panel_ends_drawing(shown);
            end_sub_test();
        }
    }

private:
    Panel_free_drawing* panel_ = nullptr;

    void choose(int button) { panel_->toolButton[button - 1]->click(); }

    // The point under the cursor lies in the plane through the depth point facing the viewer,
    // and projects back onto the pixel, whatever the view's turn.
    void cursor_points()
    {
        // An odd size puts a pixel's centre on the line of sight.
        Scene scene;
        scene.set_window_size(501, 401);
        scene.fit_camera(1, 2, 3, 10);
        const Vec3 depth{1.5, 2.5, 2};
        struct Turn {
            double x, y, z;
        };
        for (const Turn& turn : {Turn{0, 0, 0}, Turn{0.7, 0, 0}, Turn{0, 2.5, 0}, Turn{1.2, -0.4, 3.0}}) {
            scene.flush_camera();
            scene.turn_view(Matrix_4::rotation_x(turn.x) * Matrix_4::rotation_y(turn.y) * Matrix_4::rotation_z(turn.z));
            for (const QPointF pixel : {QPointF(250, 200), QPointF(40, 380), QPointF(480, 15)}) {
                const Cursor_point cursor = cursor_point(scene, pixel, depth);
                double x = 0, y = 0;
                CX_CHECK(scene.project(cursor.point, &x, &y));
                CX_CHECK_MSG(Text(x) + " " + Text(y),
                             std::abs(x - pixel.x() - 0.5) < 1e-6 && std::abs(y - pixel.y() - 0.5) < 1e-6);
                const Vec3 sight = normalized(cursor.point - cursor.eye);
                const Vec3 centre_sight = normalized(cursor_point(scene, {250, 200}, depth).point - cursor.eye);
                CX_CHECK_EQUAL(dot(cursor.point - depth, centre_sight), 0.0, 1e-9);
                CX_CHECK(dot(sight, centre_sight) > 0);
            }
        }
    }

    // Ethanol's skeleton drawn in the plane through the origin: a click for the first carbon,
    // drags for the second carbon and (with oxygen chosen) the oxygen.
    void ethanol(Drawing_view& shown)
    {
        Model& model = shown.model();
        // The cursor's scale in that plane: pixels per ångström.
        const Vec3 origin;
        const double scale = 100 / length(cursor_point(shown.scene(), {300, 200}, origin).point -
                                          cursor_point(shown.scene(), {200, 200}, origin).point);
        const QPoint c1(180, 230);
        const QPoint c2 = c1 + QPoint(int(std::lround(1.52 * scale)), 0);
        const double turn = (180 - 109.5) * degree;
        const QPoint o = c2 + QPoint(int(std::lround(1.43 * scale * std::cos(turn))),
                                     -int(std::lround(1.43 * scale * std::sin(turn))));
        choose(93);
        shown.click(c1);
        CX_CHECK_MSG(Text(model.atom_count()), model.atom_count() == 1 && model.bond_count() == 0);
        CX_CHECK(model.kit().selection().picked_count() == 0);
        shown.drag_from(model.atom(0), c2);
        choose(105);
        shown.drag_from(model.atom(1), o);
        CX_CHECK(model.atom_count() == 3 && model.bond_count() == 2);
        const QPoint pixels[] = {c1, c2, o};
        const char* elements[] = {"C", "C", "O"};
        for (int i = 0; i < model.atom_count() && i < 3; ++i) {
            const QPointF at = shown.pixel_of(model.atom(i));
            CX_CHECK_MSG(Text(at.x()) + " " + Text(at.y()),
                         std::abs(at.x() - pixels[i].x()) <= 1 && std::abs(at.y() - pixels[i].y()) <= 1);
            CX_CHECK(Text(model.atom(i).element().symbol()) == elements[i]);
            CX_CHECK(model.atom(i).own_charge() == 0);
        }
        if (model.atom_count() == 3) {
            CX_CHECK_EQUAL(distance(model.atom(0), model.atom(1)), 1.52, 0.03);
            CX_CHECK_EQUAL(distance(model.atom(1), model.atom(2)), 1.43, 0.03);
            CX_CHECK_EQUAL(angle(model.atom(0), model.atom(1), model.atom(2)), 109.5, 2);
            // The dragged oxygen ended picked, on its own, and all is one molecule.
            CX_CHECK(model.kit().selection().picked_count() == 1 &&
                     &model.kit().selection().picked(0) == &model.atom(2));
            CX_CHECK(model.molecule_count() == 1);
        }
        view_test::screenshot(*shown.view, "drawn_ethanol_skeleton");
    }

    void hydrogens_and_energy(Drawing_view& shown)
    {
        Model& model = shown.model();
        if (model.atom_count() != 3)
            return;
        const Point_3D_impl heavy[] = {model.atom(0).position(), model.atom(1).position(), model.atom(2).position()};
        // The new hydrogens and their bonds are drawn as ball and stick in both views; what was
        // drawn keeps its style, here CPK in the second view.
        shown.draw_second_view();
        set_visual_style(model, 1, Visual_style(Visual_style::cpk));
        panel_->pushButton_Add_hydrogen->click();
        CX_CHECK_MSG(Text(model.atom_count()), model.atom_count() == 9 && model.bond_count() == 8);
        CX_CHECK(drawn_in(model, 1, Visual_style::cpk, 0, 3, 0, 2));
        for (int view : {0, 1})
            CX_CHECK_MSG(Text(view), drawn_in(model, view, Visual_style::ball_and_stick, 3, 9, 2, 8));
        for (int i = 0; i < 3; ++i)
            CX_CHECK(model.atom(i).position().distance(heavy[i]) == 0);
        Atom &c1 = model.atom(0), &c2 = model.atom(1), &o = model.atom(2);
        int on_c1 = 0, on_c2 = 0, on_o = 0;
        for (int i = 3; i < model.atom_count(); ++i) {
            Atom& h = model.atom(i);
            CX_CHECK(Text(h.element().symbol()) == "H" && h.bound_count() == 1);
            Atom& parent = h.bound(0);
            // Lengths by element: C-H 1.09, O-H 0.96.
            CX_CHECK_EQUAL(distance(h, parent), &parent == &o ? 0.96 : 1.09, 1e-6);
            if (&parent == &c1) {
                // The methyl group: tetrahedral about the C-C bond.
                ++on_c1;
                CX_CHECK_EQUAL(angle(h, c1, c2), 109.4, 0.5);
            } else if (&parent == &c2) {
                ++on_c2;
                CX_CHECK_EQUAL(angle(h, c2, c1), angle(h, c2, o), 0.5);
            } else if (&parent == &o) {
                ++on_o;
                CX_CHECK_EQUAL(angle(h, o, c2), 108.5, 0.5);
            }
        }
        CX_CHECK(on_c1 == 3 && on_c2 == 2 && on_o == 1);
        // The methyl hydrogens spread evenly about the bond, the CH2 ones mirror each other.
        for (int i = 3; i < 6; ++i)
            for (int j = i + 1; j < 6; ++j)
                CX_CHECK_EQUAL(angle(model.atom(i), c1, model.atom(j)), 109.5, 1);
        view_test::screenshot(*shown.view, "drawn_ethanol");

        // The completed drawing has a finite energy, and stretching the C-O bond raises it.
        const double E = model.kit().interaction().potential();
        CX_CHECK_MSG(Text(E), std::isfinite(E) && E != 0);
        const Point_3D_impl kept = o.position();
        o.set_position(Point_3D_impl(kept.x() + 0.3 * (kept.x() - c2.x()), kept.y() + 0.3 * (kept.y() - c2.y()),
                                     kept.z() + 0.3 * (kept.z() - c2.z())),
                       false);
        const double stretched = model.kit().interaction().potential();
        CX_CHECK_MSG(Text(E) + " " + Text(stretched), stretched > E + 1);
        o.set_position(kept, false);
    }

    void clicks_change_orders_and_elements(Drawing_view& shown)
    {
        Model& model = shown.model();
        if (model.atom_count() != 9)
            return;
        Bond& cc = model.bond(0);
        Selection& selection = model.kit().selection();
        panel_->comboBox_Bond->setCurrentText("Double");
        const QPointF middle = (shown.pixel_of(cc.atom(0)) + shown.pixel_of(cc.atom(1))) / 2;
        shown.click(middle.toPoint());
        CX_CHECK(cc.order() == Order("Double") && model.atom_count() == 9 && model.bond_count() == 8);
        CX_CHECK(selection.picked_count() == 2);
        panel_->comboBox_Bond->setCurrentText("Single");
        CX_CHECK(cc.order() == Order("Double"));

        // A click on the oxygen makes it a nitrogen without types or charge; nothing stays picked.
        Atom& o = model.atom(2);
        o.set_charge(-0.5);
        choose(99);
        shown.click(shown.pixel_of(o).toPoint());
        CX_CHECK(Text(o.element().symbol()) == "N" && o.own_charge() == 0 && !o.kit().has_fine_type());
        CX_CHECK(model.atom_count() == 9 && selection.picked_count() == 0);
        choose(93);
    }

    // Drags that end on an atom: onto an unbonded one a bond closes the ring; onto a bonded one
    // no second bond joins the pair; onto its own start the drag is a click.
    void ring_closed_by_a_drag(Drawing_view& shown)
    {
        Model& model = shown.model();
        shown.click({200, 220});
        shown.drag_from(model.atom(0), {260, 220});
        shown.drag_from(model.atom(1), {230, 170});
        CX_CHECK(model.atom_count() == 3 && model.bond_count() == 2);
        shown.drag_from(model.atom(2), shown.pixel_of(model.atom(0)).toPoint());
        CX_CHECK(model.atom_count() == 3 && model.bond_count() == 3);
        CX_CHECK(model.atom(0).bound_with(model.atom(2), nullptr));
        panel_->comboBox_Bond->setCurrentText("Triple");
        shown.drag_from(model.atom(0), shown.pixel_of(model.atom(1)).toPoint());
        CX_CHECK(model.atom_count() == 3 && model.bond_count() == 3 && model.bond(0).order() == Order("Triple"));
        panel_->comboBox_Bond->setCurrentText("Single");
        CX_CHECK(model.molecule_count() == 1);
        view_test::screenshot(*shown.view, "drawn_ring");

        // With "Clone" on, the dragged atom copies the start atom, whatever element is chosen.
        Atom& start = model.atom(0);
        start.set_charge(0.25);
        choose(105);
        panel_->pushButton_Clone->setChecked(true);
        shown.drag_from(start, {320, 260});
        panel_->pushButton_Clone->setChecked(false);
        choose(93);
        CX_CHECK(model.atom_count() == 4 && start.bound_count() == 3);
        if (model.atom_count() == 4) {
            const Atom& copy = model.atom(3);
            CX_CHECK(copy.element() == start.element() && copy.own_charge() == 0.25 && copy.bound_with(start, nullptr));
        }
    }

    void gestures_that_do_not_draw(Drawing_view& shown)
    {
        Model& model = shown.model();
        const int atoms = model.atom_count();
        const QPoint empty(60, 60);
        for (Qt::KeyboardModifiers keys :
             {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier),
              Qt::KeyboardModifiers(Qt::ShiftModifier), drawing_keys | Qt::AltModifier})
            shown.click(empty, keys);
        CX_CHECK(model.atom_count() == atoms);
        // A release 2 pixels away in x and y ends a click: one atom, nothing picked. 3 pixels
        // away is a drag, here ending on the atom it started from: one atom too, left picked.
        Selection& selection = model.kit().selection();
        shown.press(empty);
        shown.release(empty + QPoint(2, 2));
        CX_CHECK(model.atom_count() == atoms + 1 && selection.picked_count() == 0);
        shown.press(empty + QPoint(0, 60));
        shown.release(empty + QPoint(3, 60));
        CX_CHECK(model.atom_count() == atoms + 2 && selection.picked_count() == 1);
        // A double click always goes to the view.
        CX_CHECK(Model_RM_widget::double_click_handler != nullptr &&
                 !Model_RM_widget::double_click_handler->handle(nullptr, shown.view));
    }

    void benzene_kernel(Drawing_view& shown)
    {
        Model& model = shown.model();
        // Every view draws the kernel as ball and stick, also one that drew CPK.
        shown.draw_second_view();
        set_visual_style(model, 1, Visual_style(Visual_style::cpk));
        panel_->toolButton_Benzene->click();
        CX_CHECK(model.atom_count() == 12 && model.bond_count() == 12);
        for (int view : {0, 1})
            CX_CHECK_MSG(Text(view), drawn_in(model, view, Visual_style::ball_and_stick, 0, model.atom_count(), 0,
                                              model.bond_count()));
        int carbons = 0;
        for (int i = 0; i < model.atom_count(); ++i) {
            Atom& atom = model.atom(i);
            if (Text(atom.element().symbol()) != "C")
                continue;
            ++carbons;
            CX_CHECK(atom.bound_count() == 3);
            for (int j = 0; j < 3; ++j)
                for (int k = j + 1; k < 3; ++k)
                    CX_CHECK_EQUAL(angle(atom.bound(j), atom, atom.bound(k)), 120, 0.5);
        }
        CX_CHECK(carbons == 6);
        shown.view->fit_to_screen();
        const QImage picture = view_test::screenshot(*shown.view, "benzene_kernel");
        CX_CHECK(view_test::coverage(picture) > 0.02);
    }

    void closing_the_panel_ends_drawing(Drawing_view& shown)
    {
        Model& model = shown.model();
        panel_->close();
        shell_test::let_deletions_happen();
        CX_CHECK(Panel_free_drawing::existing() == nullptr);
        CX_CHECK(Model_RM_widget::press_handler == nullptr && Model_RM_widget::move_handler == nullptr &&
                 Model_RM_widget::release_handler == nullptr && Model_RM_widget::double_click_handler == nullptr);
        const int atoms = model.atom_count();
        shown.click({60, 60});
        CX_CHECK(model.atom_count() == atoms);
    }
};

Free_drawing_mouse_test free_drawing_mouse_test;

} // namespace CX
