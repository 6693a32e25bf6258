// Drawing with the mouse: the free-drawing panel's handlers of the 3-D views' mouse events.
#include "builders_panels/panel_free_drawing.h"

#include "model/atom_kit.h"
#include "model/bond.h"
#include "model/builder.h"
#include "model/cleaner.h"
#include "model/model.h"
#include "model/model_event.h"
#include "model/model_kit.h"
#include "model/molecular_detector.h"
#include "model/point_3d.h"
#include "model/selection.h"
#include "model/visual_style.h"

#include <QDoubleSpinBox>
#include <QMouseEvent>
#include <QPushButton>

#include <cstdlib>

namespace CX
{

namespace
{

// A release this close to its press (pixels, in x and in y) ends a click.
constexpr int click_tolerance = 2;
// How close an atom's centre must come to the pick line, and to the cursor point (ångström).
constexpr double target_distance = 0.3;
// Measured from the cursor point as a straight distance, so it bounds the search both in front of
// the drawing plane and behind it.
constexpr double target_reach = 50.0;

// The modifiers must match exactly, so a further key such as Alt rules the gesture out. buttons()
// holds what is still down, which suits presses and moves but not the release of the left button
// itself.
bool drawing_gesture(const QMouseEvent* event)
{
    return (event->buttons() & Qt::LeftButton) && event->modifiers() == (Qt::ShiftModifier | Qt::ControlModifier);
}

Vec3 position_of(const Atom& atom) { return {atom.x(), atom.y(), atom.z()}; }

Point_3D_impl point_of(const Vec3& v) { return {v.x, v.y, v.z}; }

void draw_ball_and_stick(Atom& atom) { atom.kit().visual_atoms().set_type(Visual_style(Visual_style::ball_and_stick)); }

void draw_ball_and_stick(Bond& bond) { bond.kit().visual_bonds().set_type(Visual_style(Visual_style::ball_and_stick)); }

} // namespace

Cursor_point cursor_point(const Scene& scene, QPointF pixel, const Vec3& depth)
{
    // The ray through the pixel meets the plane through the depth point whose normal is the line
    // of sight, both taken back into object coordinates: the point lands under the cursor
    // whatever the view's turn, zoom and pan.
    Vec3 eye, direction;
    scene.pick_ray(int(pixel.x()), int(pixel.y()), &eye, &direction);
    // The transpose undoes the rotation of the model matrix, and normalizing removes any uniform
    // scale, which leaves the line of sight as a unit vector in object coordinates.
    const Vec3 sight =
        normalized(transform_vector(scene.camera().at - scene.camera().eye, scene.model_matrix().transposed()));
    const double along = dot(direction, sight);
    // A ray parallel to the plane or running away from the viewer's side has no usable meeting
    // point, and dividing by a value near zero would throw the point far off; the depth point
    // stands in.
    if (along <= 1e-9)
        return {depth, eye};
    // With the eye at (0, 0, 10), sight (0, 0, -1), depth at the origin and direction (0.6, 0,
    // -0.8), the factor is 10 / 0.8 = 12.5 and the point is (7.5, 0, 0).
    return {eye + direction * (dot(depth - eye, sight) / along), eye};
}

Atom* find_target_atom(Model& model, const Cursor_point& cursor, const Atom* skipped)
{
    const Vec3 toward_eye = normalized(cursor.eye - cursor.point);
    Atom* target = nullptr;
    double nearest = 0;
    for (int i = 0; i < model.atom_count(); ++i) {
        Atom& atom = model.atom(i);
        // During a drag the end atom sits at the cursor point itself and would otherwise match its
        // own search.
        if (&atom == skipped)
            continue;
        const Vec3 r = position_of(atom) - cursor.point;
        // The cross product with a unit vector gives the distance from the line: for r = (0.2, 0,
        // 5) and toward_eye (0, 0, 1) it is 0.2, so the atom counts, with a height of 5.
        if (length(cross(r, toward_eye)) >= target_distance || length(r) >= target_reach)
            continue;
        // Of atoms behind one another, the one in front is the one the user sees.
        const double height = dot(r, toward_eye);
        // Heights are negative behind the plane, so the first candidate is taken by the null test
        // and not by comparison with the initial 0. Equal heights keep the earlier atom.
        if (target == nullptr || height > nearest) {
            target = &atom;
            nearest = height;
        }
    }
    return target;
}

void Panel_free_drawing::install_handlers(bool on)
{
    // These pointers are shared by all views and point into this panel, so they must be cleared
    // before the panel's handler members are destroyed; the destructor's body does that in time.
    Model_RM_widget::press_handler = on ? &press_handler_ : nullptr;
    Model_RM_widget::release_handler = on ? &release_handler_ : nullptr;
    Model_RM_widget::double_click_handler = on ? &double_click_handler_ : nullptr;
    Model_RM_widget::move_handler = on ? &move_handler_ : nullptr;
}

Panel_free_drawing::~Panel_free_drawing() { install_handlers(false); }

bool Panel_free_drawing::press(QMouseEvent* event, Model_RM_widget* view)
{
    // Stored before any test, so presses that draw nothing also move it; release() measures from
    // here to tell a click from a drag.
    press_point_ = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton))
        return false;
    Model& model = view->model();
    Selection& selection = model.kit().selection();
    // Old picks have to go before view->pick(), because the number of picked atoms afterwards
    // decides what was hit: one means an atom, more a bond, none empty space. A plain left press
    // clears them too, then goes on to the view.
    selection.unpick_all();
    if (!drawing_gesture(event))
        return false;
    // A gesture whose release never came (the view lost the mouse) ends here.
    start_atom = end_atom = nullptr;
    view->pick(press_point_.x(), press_point_.y());
    if (selection.picked_count() == 1)
        press_on_atom(model, selection.picked(0));
    else if (selection.picked_count() > 1)
        press_on_bond(model);
    else
        press_on_empty_space(model, view, event->position());
    return true;
}

Atom& Panel_free_drawing::new_atom(Model& model, const Point_3D& at)
{
    Atom& atom = *Default_builder().add_atom(model, current_element);
    atom.set_charge(doubleSpinBox_Charge->value());
    atom.set_position_raw(at.x(), at.y(), at.z());
    return atom;
}

// Both atoms must already be in the model. They are restyled along with the bond, so an existing
// atom that a drag starts from also turns to ball and stick.
void Panel_free_drawing::new_bond(Model& model, Atom& first, Atom& second)
{
    Bond& bond = *Default_builder().add_bond(model, first, second, current_bond_order);
    // The views draw what arrived; then it takes the drawing style.
    model.kit().notify(Model_event::structure_changed);
    draw_ball_and_stick(first);
    draw_ball_and_stick(second);
    draw_ball_and_stick(bond);
}

// The end atom is made at once, on top of the start atom, even if the press proves to be a mere
// click; release() then erases it again.
void Panel_free_drawing::press_on_atom(Model& model, Atom& atom)
{
    start_atom = &atom;
    // A clone bypasses new_atom(), so the current element and the charge box are not applied to it
    // here.
    if (pushButton_Clone->isChecked()) {
        end_atom = atom.clone();
        model.add_atom(end_atom);
    } else {
        end_atom = &new_atom(model, atom.position());
        end_atom->kit().set_fine_type_index(0);
        end_atom->kit().clear_mm_type();
    }
    new_bond(model, atom, *end_atom);
}

// Leaves start_atom null, so no gesture runs and release() hands the event back to the view. The
// bond is found as the first picked neighbour of the first picked atom; bound(i) and bond(i) share
// the index.
void Panel_free_drawing::press_on_bond(Model& model)
{
    Selection& selection = model.kit().selection();
    Atom& first = selection.picked(0);
    for (int i = 0; i < first.bound_count(); ++i)
        if (first.bound(i).kit().is_picked()) {
            Bond& bond = first.bond(i);
            bond.set_order(current_bond_order);
            bond.kit().visual_bonds().renew();
            selection.pick(bond);
            return;
        }
}

void Panel_free_drawing::press_on_empty_space(Model& model, Model_RM_widget* view, QPointF pixel)
{
    // The new atoms lie in the plane through the atom prototype's place, facing the viewer.
    const Point_3D& origin = model.atom_prototype().position();
    const Vec3 at = cursor_point(view->scene(), pixel, {origin.x(), origin.y(), origin.z()}).point;
    // Both atoms start at the same point. After a click only the first remains; in a drag the
    // second follows the mouse.
    start_atom = &new_atom(model, point_of(at));
    end_atom = &new_atom(model, point_of(at));
    new_bond(model, *start_atom, *end_atom);
}

// Compares addresses only and never follows the stored pointers, so it may be asked even after the
// atoms were deleted. It also fails for a view that shows another model.
bool Panel_free_drawing::gesture_alive(Model& model) const
{
    bool start = false, end = false;
    for (int i = 0; i < model.atom_count(); ++i) {
        start = start || &model.atom(i) == start_atom;
        end = end || &model.atom(i) == end_atom;
    }
    return start && end;
}

bool Panel_free_drawing::move(QMouseEvent* event, Model_RM_widget* view)
{
    if (!drawing_gesture(event))
        return false;
    Model& model = view->model();
    // The event still counts as handled, so the view does not act on the mouse while button and
    // keys are held, for instance after a press on a bond.
    if (start_atom == nullptr || end_atom == nullptr || !gesture_alive(model))
        return true;
    // Taking the start atom as depth keeps the end atom in the plane through it that faces the
    // viewer.
    const Cursor_point cursor = cursor_point(view->scene(), event->position(), position_of(*start_atom));
    end_atom->set_position(point_of(cursor.point), false);
    // The same search as in release(), so the picked atom shows where the new bond would end.
    if (Atom* target = find_target_atom(model, cursor, end_atom))
        model.kit().selection().pick(*target);
    else
        model.kit().selection().unpick_all();
    return true;
}

void Panel_free_drawing::give_current_element(Model& model, Atom& atom)
{
    atom.set_element(current_element);
    atom.kit().set_fine_type_index(0);
    atom.kit().clear_mm_type();
    atom.set_charge(doubleSpinBox_Charge->value());
    model.kit().selection().pick(atom);
}

// Needs a living end_atom, which gesture_alive() has confirmed. The pointer is reset because the
// atom it named is gone from the model.
void Panel_free_drawing::erase_end_atom(Model& model)
{
    Cleaner cleaner(model);
    cleaner.atoms.add(end_atom);
    cleaner.clean();
    end_atom = nullptr;
}

bool Panel_free_drawing::release(QMouseEvent* event, Model_RM_widget* view)
{
    // The gesture is recognised by start_atom alone, since the left button is already up and the
    // keys may be too.
    if (start_atom == nullptr)
        return false;
    Model& model = view->model();
    const bool alive = gesture_alive(model);
    Atom& start = *start_atom;
    // Cleared before the work, so the gesture is over on every path below; end_atom may keep its
    // value after a drag into empty space.
    start_atom = nullptr;
    if (!alive) {
        end_atom = nullptr;
        return true;
    }
    const QPoint at = event->position().toPoint();
    // After a press at (100, 100), a release at (102, 98) is a click and one at (103, 100) a drag.
    if (std::abs(at.x() - press_point_.x()) <= click_tolerance &&
        std::abs(at.y() - press_point_.y()) <= click_tolerance) {
        press_point_ = {-1, -1};
        give_current_element(model, start);
        erase_end_atom(model);
    } else {
        const Cursor_point cursor = cursor_point(view->scene(), event->position(), position_of(start));
        // Must come before the end atom is erased, as the search has to skip it.
        Atom* target = find_target_atom(model, cursor, end_atom);
        if (target == nullptr) {
            model.kit().selection().pick(*end_atom);
        } else {
            erase_end_atom(model);
            // A drag brought back to its start atom acts like a click on it.
            if (target == &start) {
                give_current_element(model, start);
            } else {
                // Dropped on an atom already bonded to the start, the gesture changes that bond.
                int index = -1;
                Bond* bond = nullptr;
                if (start.bound_with(*target, &index)) {
                    bond = &start.bond(index);
                    bond->set_order(current_bond_order);
                    bond->kit().visual_bonds().renew();
                } else {
                    bond = Default_builder().add_bond(model, start, *target, current_bond_order);
                    model.kit().notify(Model_event::structure_changed);
                    draw_ball_and_stick(*bond);
                }
                model.kit().selection().pick(*bond);
            }
        }
    }
    // Runs after each completed gesture, since atoms and bonds may have been added, removed or
    // joined.
    Molecular_detector(model).detect();
    return true;
}

} // namespace CX
