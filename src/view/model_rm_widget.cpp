/*
 * Turns mouse and key input on a model's 3-D view into picks, selection changes, view turns and
 * molecule moves. A mouse event goes first to the shared handler for its kind and reaches the
 * view's own code only if there is none or it declines. A click becomes a scene pick, whose node
 * name and client data lead back to the atom or bond. Dragged shifts add up in pending_move_ until
 * paintGL applies them just before drawing, while dragged turns act on the molecules at once.
 * Clicks and drags both measure from mouse positions inherited from the base class.
 */
#include "view/model_rm_widget.h"

#include "core/unit.h"
#include "core/user.h"
#include "model/atom_groups.h"
#include "model/atom_impl.h"
#include "model/atom_kit.h"
#include "model/measure.h"
#include "model/model.h"
#include "model/molecule.h"
#include "model/selection.h"
#include "model/visual_style.h"
#include "view/openrm_atom.h"
#include "view/openrm_bond.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace CX
{

namespace
{

// Pi / 4 radians, 45 degrees: two presses of an arrow key make a right angle.
constexpr double quarter_turn = 0.7853981633974483;

double radians(const Angle_unit& angle) { return angle.value(Angle_unit::name(Angle_unit::rad)); }

// No handler counts as not handled, so the view then acts on the event itself.
bool handled_by(Model_RM_widget::Mouse_handler* handler, QMouseEvent* event, Model_RM_widget* view)
{
    return handler != nullptr && handler->handle(event, view);
}

} // namespace

Model_RM_widget::Model_RM_widget(Model* model, QWidget* parent) : OpenRMWidget(parent), model_(model)
{
    setAutoFillBackground(false);
}

// Works in two passes: the first finds the box around the atoms' spheres, the second the farthest
// sphere surface from the box's centre. With radii of 1.7 at x = -4 and x = 4 the box runs from
// -5.7 to 5.7, the reach is 5.7 and the size 2 * (5.7 + 0.5) = 12.4.
void Model_RM_widget::model_extent(double* x, double* y, double* z, double* size) const
{
    *x = *y = *z = *size = 0;
    const int n = model_->atom_count();
    if (n == 0)
        return;
    const Visual_style cpk(Visual_style::cpk);
    std::vector<Vec3> centres(n);
    std::vector<double> radii(n);
    // Inverted bounds, so that the first atom replaces both corners.
    Vec3 low{1e300, 1e300, 1e300}, high{-1e300, -1e300, -1e300};
    for (int i = 0; i < n; ++i) {
        const Atom& atom = model_->atom(i);
        centres[i] = {atom.x(), atom.y(), atom.z()};
        radii[i] = cpk.radius(atom);
        const Vec3 r{radii[i], radii[i], radii[i]};
        const Vec3 a = centres[i] - r, b = centres[i] + r;
        low = {std::min(low.x, a.x), std::min(low.y, a.y), std::min(low.z, a.z)};
        high = {std::max(high.x, b.x), std::max(high.y, b.y), std::max(high.z, b.z)};
    }
    // The middle of the box, not the mean position, which a dense cluster would pull away from a
    // lone distant atom.
    const Vec3 centre = (low + high) * 0.5;
    double reach = 0;
    for (int i = 0; i < n; ++i)
        reach = std::max(reach, length(centres[i] - centre) + radii[i]);
    *x = centre.x;
    *y = centre.y;
    *z = centre.z;
    *size = 2 * (reach + 0.5);
}

void Model_RM_widget::set_level_of_details(int level)
{
    for (int i = 0; i < model_->atom_count(); ++i)
        model_->atom(i).kit().visual_atoms().set_level_of_details(level);
}

void Model_RM_widget::fit_to_screen()
{
    double x, y, z, size;
    model_extent(&x, &y, &z, &size);
    fit_camera(x, y, z, size);
}

// A miss, or a node without client data, gives a null name, which callers must test before they
// compare it.
Model_RM_widget::Drawing_hit Model_RM_widget::drawing_at(int x, int y)
{
    sync_size();
    const Scene_hit hit = scene().pick(x, y);
    if (hit.node == nullptr || hit.node->client_data() == nullptr)
        return {};
    return {hit.node->name(), hit.node->client_data()};
}

// The node's name is the only clue to the type behind the void pointer: a node named "Atom" must
// carry an OpenRM_atom and one named "Bond" an OpenRM_bond, or the casts here and in
// toggle_selection_at are invalid.
void Model_RM_widget::pick(int x, int y)
{
    const Drawing_hit hit = drawing_at(x, y);
    if (hit.name == nullptr)
        return;
    Selection& selection = model_->kit().selection();
    if (std::strcmp(hit.name, "Atom") == 0)
        selection.pick(static_cast<OpenRM_atom*>(hit.drawing)->kit().atom());
    else if (std::strcmp(hit.name, "Bond") == 0)
        selection.pick(static_cast<OpenRM_bond*>(hit.drawing)->kit().bond());
}

void Model_RM_widget::toggle_selection_at(int x, int y)
{
    const Drawing_hit hit = drawing_at(x, y);
    if (hit.name == nullptr)
        return;
    Selection& selection = model_->kit().selection();
    if (std::strcmp(hit.name, "Atom") == 0) {
        Atom_kit& kit = static_cast<OpenRM_atom*>(hit.drawing)->kit();
        selection.select(kit.atom(), !kit.is_selected());
    } else if (std::strcmp(hit.name, "Bond") == 0) {
        Bond_kit& kit = static_cast<OpenRM_bond*>(hit.drawing)->kit();
        selection.select(kit.bond(), !kit.is_selected());
    }
}

void Model_RM_widget::turn_view_x(double a)
{
    scene().turn_view(Matrix_4::rotation_x(a));
    update();
}

void Model_RM_widget::turn_view_y(double a)
{
    scene().turn_view(Matrix_4::rotation_y(a));
    update();
}

void Model_RM_widget::turn_view_z(double a)
{
    scene().turn_view(Matrix_4::rotation_z(a));
    update();
}

// The sign depends on the axis: left is the positive turn about X, but right is the positive one
// about Y and Z.
void Model_RM_widget::left_X_view(const Angle_unit& angle) { turn_view_x(radians(angle)); }
void Model_RM_widget::right_X_view(const Angle_unit& angle) { turn_view_x(-radians(angle)); }
void Model_RM_widget::right_Y_view(const Angle_unit& angle) { turn_view_y(radians(angle)); }
void Model_RM_widget::left_Y_view(const Angle_unit& angle) { turn_view_y(-radians(angle)); }
void Model_RM_widget::right_Z_view(const Angle_unit& angle) { turn_view_z(radians(angle)); }
void Model_RM_widget::left_Z_view(const Angle_unit& angle) { turn_view_z(-radians(angle)); }

// Opposite arrows turn by equal and opposite angles, so Up followed by Down restores the view.
void Model_RM_widget::keyPressEvent(QKeyEvent* event)
{
    run_for_user([&] {
        switch (event->key()) {
        case Qt::Key_Space:
            fit_to_screen();
            break;
        case Qt::Key_Escape:
            model_->kit().selection().clear();
            break;
        case Qt::Key_Up:
            turn_view_x(-quarter_turn);
            break;
        case Qt::Key_Down:
            turn_view_x(quarter_turn);
            break;
        case Qt::Key_Left:
            turn_view_y(-quarter_turn);
            break;
        case Qt::Key_Right:
            turn_view_y(quarter_turn);
            break;
        default:
            break;
        }
    });
}

// A press that the handler takes never reaches the base class, so the press position stays that of
// an earlier press.
void Model_RM_widget::mousePressEvent(QMouseEvent* event)
{
    run_for_user([&] {
        if (handled_by(press_handler, event, this))
            return;
        OpenRMWidget::mousePressEvent(event);
        // The second button going down starts a drag of molecules, which must not inherit a shift
        // left from before.
        if (event->buttons() == (Qt::LeftButton | Qt::RightButton))
            pending_move_ = {};
    });
}

void Model_RM_widget::mouseReleaseEvent(QMouseEvent* event)
{
    run_for_user([&] {
        if (handled_by(release_handler, event, this))
            return;
        OpenRMWidget::mouseReleaseEvent(event);
        // A shift that no paint has applied yet ends with the drag.
        pending_move_ = {};
        const QPoint position = event->position().toPoint();
        // The distance is the sum of both offsets: (12, 7) gives 19 and is still a click, (12, 8)
        // gives 20 and is a drag.
        if ((position - press_position_).manhattanLength() > click_tolerance)
            return;
        if (event->button() == Qt::RightButton)
            toggle_selection_at(position.x(), position.y());
        else if (event->button() == Qt::LeftButton)
            pick(position.x(), position.y());
    });
}

// Qt sends press, release, double click, release, so a right double click on an atom also toggles
// it at each release; the two toggles cancel out and the inversion remains.
void Model_RM_widget::mouseDoubleClickEvent(QMouseEvent* event)
{
    run_for_user([&] {
        if (handled_by(double_click_handler, event, this))
            return;
        OpenRMWidget::mouseDoubleClickEvent(event);
        if (event->button() == Qt::RightButton)
            model_->kit().selection().invert();
    });
}

void Model_RM_widget::mouseMoveEvent(QMouseEvent* event)
{
    run_for_user([&] {
        if (handled_by(move_handler, event, this))
            return;
        // Exactly these two buttons: a third one held as well sends the move to the base class.
        if (event->buttons() != (Qt::LeftButton | Qt::RightButton)) {
            OpenRMWidget::mouseMoveEvent(event);
            return;
        }
        drag_selected(event);
    });
}

// One selected atom is enough to pass its whole molecule on; atoms without a molecule are skipped.
// The definition can stay in this source file because the template is private and used only here.
template <class Operation>
void Model_RM_widget::for_selected_molecules(Operation operation)
{
    std::set<Molecule*> done;
    for (int i = 0; i < model_->atom_count(); ++i) {
        Atom_kit& kit = model_->atom(i).kit();
        // insert() reports true only for a molecule not yet in the set, which keeps one with
        // several selected atoms from being moved or turned repeatedly.
        if (kit.is_selected() && kit.molecule() != nullptr && done.insert(kit.molecule()).second)
            operation(*kit.molecule());
    }
}

void Model_RM_widget::drag_selected(QMouseEvent* event)
{
    sync_size();
    const QPoint position = event->position().toPoint();
    const QPoint motion = position - last_mouse_position_;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Compares the whole set of modifiers, so Shift with Control is neither a Shift nor a Control
    // drag and turns the molecules, as a drag without modifiers does.
    const bool shift = modifiers == Qt::ShiftModifier;
    const Vec3 drag = scene().drag_vector(motion.x(), motion.y(), shift);
    if (shift || modifiers == Qt::ControlModifier) {
        // Several mouse moves may come between two paints; summing them moves the molecules once
        // per frame.
        pending_move_ = pending_move_ + drag;
    } else {
        // The axis is perpendicular to both the drag and the line of sight. The sight direction is
        // first brought into the model's coordinates by the transposed matrix, which is the
        // inverse of a pure rotation.
        const Camera_3D& camera = scene().camera();
        const Vec3 axis =
            cross(drag, transform_vector(normalized(camera.eye - camera.at), scene().model_matrix().transposed()));
        // A drag of length 3 across the line of sight turns by 0.3 radians.
        const double angle = 0.1 * length(axis);
        // Without motion the axis has no length and could not be normalised.
        if (angle > 0) {
            Selected_atoms selected(*model_);
            Point_3D_impl centre;
            // One centre for the whole selection, taken before anything turns, so that several
            // molecules turn together as a group.
            Mass_centre(selected, model_->kit().atom_settings).compute(centre, nullptr, nullptr);
            const Vec3 n = normalized(axis);
            const Vector_3D_impl unit_axis(n.x, n.y, n.z);
            for_selected_molecules([&](Molecule& molecule) { molecule.rotate(unit_axis, centre, angle, false); });
        }
    }
    // The next motion is measured from here; otherwise this step would be counted again.
    last_mouse_position_ = position;
    update();
}

void Model_RM_widget::paintGL()
{
    run_for_user([&] {
        if (pending_move_.x != 0 || pending_move_.y != 0 || pending_move_.z != 0) {
            // The sum is negated here, so pending_move_ holds the opposite of the shift that the
            // molecules get.
            const Vector_3D_impl move(-pending_move_.x, -pending_move_.y, -pending_move_.z);
            // Cleared before the molecules move, so that a failing move is not repeated at the
            // next paint.
            pending_move_ = {};
            for_selected_molecules([&](Molecule& molecule) { molecule.move(move, false); });
        }
    });
    OpenRMWidget::paintGL();
}

} // namespace CX
