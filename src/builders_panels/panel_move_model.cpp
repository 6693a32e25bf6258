/*
 * Builds a panel with three groups of step buttons, each group over a field for its step size, and
 * turns clicks into moves. Clicks in the rotation and translation groups go to the current model's
 * Add_builder, which holds those two step sizes itself. Viewpoint clicks go to the focused 3-D
 * view and carry the panel's own viewpoint_increment along. A finished edit of a builder step runs
 * from the field to the panel's unit, on to the builder, and back again into unit and field.
 * setupUi has to run first, since the button and field pointers hold nothing usable before it.
 */
#include "builders_panels/panel_move_model.h"

#include "builders_panels/form.h"
#include "core/own.h"
#include "core/paths.h"
#include "core/user.h"
#include "model/add_builder.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "shell/number_field.h"
#include "view/model_rm_widget.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <optional>

namespace CX
{

using form::make;

namespace
{

QToolButton* step_button(QGroupBox* box, QGridLayout* grid, const char* name, const char* icon, int row, int column)
{
    QToolButton* button = make<QToolButton>(box, name, "...");
    button->setIcon(QIcon((icon_folder() + "32/" + icon).to_QString()));
    button->setIconSize(QSize(24, 24));
    // With auto-repeat on, a button held down keeps emitting clicked, so the model or view goes on
    // moving step by step until release.
    button->setAutoRepeat(true);
    grid->addWidget(button, row, column);
    return button;
}

// A step: a number above 0, with a unit of the kind or in the unit shown ("2 Å", "5").
const double largest_step = 1e6;

// Makes the check that a step field applies to its text. The closure shares ownership of kind, so
// the unit lives as long as the reader does, beyond the call to step_group that created the field.
Number_line::Reader step_reader(std::shared_ptr<Unit> kind)
{
    return [kind](const Text& text, Text& problem) -> std::optional<double> {
        // Reads into a fresh clone at each call, so a text in another unit cannot change the
        // shared kind for later readings.
        Own<Unit> step(kind->clone());
        const Text unread = step().read(text);
        const double value = step().value(step().current_unit);
        // The limits apply to the number in the clone's current unit, not to a converted amount. 0
        // and negative numbers fail, 1e6 itself passes, and a NaN fails because its comparisons
        // are false.
        if (unread.size() == 0 && step().defined && value > 0 && value <= largest_step)
            return value;
        // What read returned leads the message if it is not empty; otherwise the text itself is
        // quoted. A text that reads as plain 0 thus gives "0" is no step, followed by the advice
        // on the range.
        problem = (unread.size() > 0 ? unread : "\"" + text + "\" is no step.") + " Give a number above 0 and up to " +
                  Text(largest_step) + ", with its unit or in the one shown.";
        return std::nullopt;
    };
}

// Makes one titled box with a button grid above its step field. The layouts and the field come
// back through references to pointers, so the caller's members are set here; the grid stays empty
// for step_button to fill.
QGroupBox* step_group(QWidget* panel, const char* name, const QString& title, QVBoxLayout*& column, QGridLayout*& grid,
                      QLineEdit*& step, const char* step_name, std::shared_ptr<Unit> kind)
{
    QGroupBox* box = make<QGroupBox>(panel, name);
    box->setTitle(title);
    column = new QVBoxLayout(box);
    grid = new QGridLayout;
    column->addLayout(grid);
    // The field gets the same upper limit as its reader, largest_step, so the two agree on what is
    // too large. Its name is set separately because it is created with new and not through make.
    step = new Number_line(box, {0, largest_step, false, kind->current_unit}, step_reader(kind));
    step->setObjectName(step_name);
    column->addWidget(step);
    return box;
}

// Looks the builder up afresh at each call, so a step goes to the model that is current at that
// moment. Keep no reference to the result across a change of model.
Add_builder& builder() { return current_model().kit().add_builder(); }

// The focused 3-D view of the current model window; null without one.
Model_RM_widget* current_view() { return qobject_cast<Model_RM_widget*>(current_model_widget()); }

// Reads the field, which holds only steps it took, into the unit.
void read_step(QLineEdit* field, Unit& step)
{
    // Reads into a clone first, so a text that cannot be read in full leaves the caller's step and
    // its unit as they were.
    Own<Unit> read(step.clone());
    if (read().read(Text(field->text())).size() > 0)
        return;
    // Takes over the unit as well as the amount, so the step ends up in the unit the text was read
    // in and not in the one it had before.
    step.set(read().value(read().current_unit), read().current_unit);
    step.current_unit = read().current_unit;
}

void show_step(QLineEdit* field, const Unit& step)
{
    // setText emits textChanged, and the blocker keeps this write from reaching listeners as if
    // the user had typed. The field's signals come back when the blocker goes out of scope.
    const QSignalBlocker blocker(field);
    field->setText(step.to_text().to_QString());
}

} // namespace

void Ui_Panel_move_model::setupUi(QWidget* panel)
{
    form::begin(panel, "Panel_move_model", 129, 570);
    vboxLayout = new QVBoxLayout(panel);
    vboxLayout->setObjectName("vboxLayout");
    groupBox_Rotation = step_group(panel, "groupBox_Rotation", "Model Rotation", vboxLayout1, gridLayout,
                                   lineEdit_Rotation, "lineEdit_Rotation", std::make_shared<Angle_unit>());
    // Rows 0 to 2 are the X, Y and Z axes; column 0 turns left and column 1 turns right.
    toolButton_left_X = step_button(groupBox_Rotation, gridLayout, "toolButton_left_X", "left_X.png", 0, 0);
    toolButton_right_X = step_button(groupBox_Rotation, gridLayout, "toolButton_right_X", "right_X.png", 0, 1);
    toolButton_left_Y = step_button(groupBox_Rotation, gridLayout, "toolButton_left_Y", "left_Y.png", 1, 0);
    toolButton_right_Y = step_button(groupBox_Rotation, gridLayout, "toolButton_right_Y", "right_Y.png", 1, 1);
    toolButton_left_Z = step_button(groupBox_Rotation, gridLayout, "toolButton_left_Z", "left_Z.png", 2, 0);
    toolButton_right_Z = step_button(groupBox_Rotation, gridLayout, "toolButton_right_Z", "right_Z.png", 2, 1);
    groupBox_Translation = step_group(panel, "groupBox_Translation", "Model Translation", vboxLayout2, gridLayout1,
                                      lineEdit_Translation, "lineEdit_Translation", std::make_shared<Length_unit>());
    // A cross of arrows on a 3 by 3 grid: up, left, right and down sit at the middles of the
    // sides, with in at the top right and out at the bottom left.
    toolButton_up = step_button(groupBox_Translation, gridLayout1, "toolButton_up", "up.png", 0, 1);
    toolButton_in = step_button(groupBox_Translation, gridLayout1, "toolButton_in", "in.png", 0, 2);
    toolButton_left = step_button(groupBox_Translation, gridLayout1, "toolButton_left", "left.png", 1, 0);
    toolButton_right = step_button(groupBox_Translation, gridLayout1, "toolButton_right", "right.png", 1, 2);
    toolButton_out = step_button(groupBox_Translation, gridLayout1, "toolButton_out", "out.png", 2, 0);
    toolButton_down = step_button(groupBox_Translation, gridLayout1, "toolButton_down", "down.png", 2, 1);
    // The same cross as for translation, but with flush_camera in the centre and the two Z turns
    // in the bottom corners, right_Z on the left and left_Z on the right.
    groupBox_Viewpoint = step_group(panel, "groupBox_Viewpoint", "Viewpoint", vboxLayout3, gridLayout2,
                                    lineEdit_Viewpoint, "lineEdit_Viewpoint", std::make_shared<Angle_unit>());
    toolButton_view_up = step_button(groupBox_Viewpoint, gridLayout2, "toolButton_view_up", "up.png", 0, 1);
    toolButton_view_left = step_button(groupBox_Viewpoint, gridLayout2, "toolButton_view_left", "left.png", 1, 0);
    toolButton_flush_camera =
        step_button(groupBox_Viewpoint, gridLayout2, "toolButton_flush_camera", "flush_camera.png", 1, 1);
    toolButton_view_right = step_button(groupBox_Viewpoint, gridLayout2, "toolButton_view_right", "right.png", 1, 2);
    toolButton_view_right_Z =
        step_button(groupBox_Viewpoint, gridLayout2, "toolButton_view_right_Z", "right_Z.png", 2, 0);
    toolButton_view_down = step_button(groupBox_Viewpoint, gridLayout2, "toolButton_view_down", "down.png", 2, 1);
    toolButton_view_left_Z = step_button(groupBox_Viewpoint, gridLayout2, "toolButton_view_left_Z", "left_Z.png", 2, 2);
    form::add_spacer(vboxLayout, 20, 40, false);
    form::add_spacer(vboxLayout, 20, 40, false);
    // The boxes enter the outer layout here, so this list and not the order of creation sets their
    // order on the panel. With the spacers around the loop there are two above the first box, one
    // between neighbours and two below the last.
    for (QGroupBox* box : {groupBox_Rotation, groupBox_Translation, groupBox_Viewpoint}) {
        vboxLayout->addWidget(box);
        form::add_spacer(vboxLayout, 20, 40, false);
    }
    form::add_spacer(vboxLayout, 20, 40, false);
    form::show_top_widgets(panel);
}

Panel_move_model::Panel_move_model() : Panel("Move", "right")
{
    setupUi(this);
    // Pairs each button with its slot. The viewpoint arrows are named by screen direction but
    // their slots by axis: up and down turn about X (right_X_view, left_X_view), left and right
    // about Y (left_Y_view, right_Y_view).
    const std::pair<QToolButton*, void (Panel_move_model::*)()> clicks[] = {
        {toolButton_left_X, &Panel_move_model::left_X},
        {toolButton_right_X, &Panel_move_model::right_X},
        {toolButton_left_Y, &Panel_move_model::left_Y},
        {toolButton_right_Y, &Panel_move_model::right_Y},
        {toolButton_left_Z, &Panel_move_model::left_Z},
        {toolButton_right_Z, &Panel_move_model::right_Z},
        {toolButton_up, &Panel_move_model::up},
        {toolButton_in, &Panel_move_model::in},
        {toolButton_left, &Panel_move_model::left},
        {toolButton_right, &Panel_move_model::right},
        {toolButton_out, &Panel_move_model::out},
        {toolButton_down, &Panel_move_model::down},
        {toolButton_view_up, &Panel_move_model::right_X_view},
        {toolButton_view_left, &Panel_move_model::left_Y_view},
        {toolButton_flush_camera, &Panel_move_model::flush_camera},
        {toolButton_view_right, &Panel_move_model::right_Y_view},
        {toolButton_view_right_Z, &Panel_move_model::right_Z_view},
        {toolButton_view_down, &Panel_move_model::left_X_view},
        {toolButton_view_left_Z, &Panel_move_model::left_Z_view},
    };
    for (const auto& [button, slot] : clicks)
        connect(button, &QToolButton::clicked, this, slot);
    // editingFinished comes on Return or when the field loses focus, so a half-typed number is not
    // sent to the builder at each key.
    connect(lineEdit_Rotation, &QLineEdit::editingFinished, this, &Panel_move_model::set_rotation_increment);
    connect(lineEdit_Translation, &QLineEdit::editingFinished, this, &Panel_move_model::set_translation_increment);
    connect(lineEdit_Viewpoint, &QLineEdit::editingFinished, this, &Panel_move_model::set_viewpoint_increment);
    // The display units must be chosen before the renewals below, which write the steps into the
    // fields.
    rotation_increment.current_unit = Angle_unit::name(Angle_unit::deg);
    translation_increment.current_unit = Length_unit::name(Length_unit::A);
    viewpoint_increment.current_unit = Angle_unit::name(Angle_unit::deg);
    // The view step belongs to the panel and has no builder to supply it, so it gets its start
    // value here: pi/2 radians, which is 90 degrees.
    viewpoint_increment.set(1.5707963267948966, Angle_unit::name(Angle_unit::rad));
    // These two renewals need the current model's builder and so run under run_for_user. The
    // viewpoint renewal after them uses nothing but the panel's own unit and field.
    run_for_user([this] {
        renew_rotation_increment();
        renew_translation_increment();
    });
    renew_viewpoint_increment();
}

namespace
{

// Finds the builder when the click is handled, not when the slot is connected. No step size is
// passed, because the builder uses the one last given to it by the set_ methods.
void on_builder(void (Add_builder::*step)())
{
    run_for_user([step] { (builder().*step)(); });
}

// Unlike a builder step, a view turn carries its angle with it. Without a focused 3-D view the
// click does nothing.
void on_view(void (Model_RM_widget::*turn)(const Angle_unit&), const Angle_unit& angle)
{
    run_for_user([&] {
        if (Model_RM_widget* view = current_view())
            (view->*turn)(angle);
    });
}

} // namespace

void Panel_move_model::right_X() { on_builder(&Add_builder::right_X); }
void Panel_move_model::left_X() { on_builder(&Add_builder::left_X); }
void Panel_move_model::right_Y() { on_builder(&Add_builder::right_Y); }
void Panel_move_model::left_Y() { on_builder(&Add_builder::left_Y); }
void Panel_move_model::right_Z() { on_builder(&Add_builder::right_Z); }
void Panel_move_model::left_Z() { on_builder(&Add_builder::left_Z); }
void Panel_move_model::left() { on_builder(&Add_builder::left); }
void Panel_move_model::right() { on_builder(&Add_builder::right); }
void Panel_move_model::up() { on_builder(&Add_builder::up); }
void Panel_move_model::down() { on_builder(&Add_builder::down); }
void Panel_move_model::out() { on_builder(&Add_builder::out); }
void Panel_move_model::in() { on_builder(&Add_builder::in); }

// Passes an edited step on in radians, whatever unit the field shows: 90 degrees reaches the
// builder as about 1.5708. If the text could not be read, the former step is sent again and
// replaces the text.
void Panel_move_model::set_rotation_increment()
{
    run_for_user([this] {
        read_step(lineEdit_Rotation, rotation_increment);
        builder().set_rotation_increment(rotation_increment.value(Angle_unit::name(Angle_unit::rad)));
        // Reads the step back from the builder, so the field shows what the builder holds and not
        // merely what was typed.
        renew_rotation_increment();
    });
}

// Works the other way round from set_rotation_increment: the builder's step overwrites the panel's
// copy and the field, including any text still being typed there.
void Panel_move_model::renew_rotation_increment()
{
    rotation_increment.set(builder().rotation_increment(), Angle_unit::name(Angle_unit::rad));
    show_step(lineEdit_Rotation, rotation_increment);
}

void Panel_move_model::set_translation_increment()
{
    run_for_user([this] {
        read_step(lineEdit_Translation, translation_increment);
        // The builder receives a bare number, counted in Length_unit::A whatever unit the field
        // shows. renew_translation_increment must read it in the same unit, or the step would
        // change its size at each finished edit.
        builder().set_translation_increment(translation_increment.value(Length_unit::name(Length_unit::A)));
        renew_translation_increment();
    });
}

void Panel_move_model::renew_translation_increment()
{
    translation_increment.set(builder().translation_increment(), Length_unit::name(Length_unit::A));
    show_step(lineEdit_Translation, translation_increment);
}

void Panel_move_model::right_X_view() { on_view(&Model_RM_widget::right_X_view, viewpoint_increment); }
void Panel_move_model::left_X_view() { on_view(&Model_RM_widget::left_X_view, viewpoint_increment); }
void Panel_move_model::right_Y_view() { on_view(&Model_RM_widget::right_Y_view, viewpoint_increment); }
void Panel_move_model::left_Y_view() { on_view(&Model_RM_widget::left_Y_view, viewpoint_increment); }
void Panel_move_model::right_Z_view() { on_view(&Model_RM_widget::right_Z_view, viewpoint_increment); }
void Panel_move_model::left_Z_view() { on_view(&Model_RM_widget::left_Z_view, viewpoint_increment); }

// No builder is involved: viewpoint_increment is itself the stored step, and the next view click
// passes the new value on.
void Panel_move_model::set_viewpoint_increment()
{
    run_for_user([this] {
        read_step(lineEdit_Viewpoint, viewpoint_increment);
        renew_viewpoint_increment();
    });
}

void Panel_move_model::renew_viewpoint_increment() { show_step(lineEdit_Viewpoint, viewpoint_increment); }

// Goes to the same focused view as the turns but takes no angle, so the viewpoint step has no
// effect on it.
void Panel_move_model::flush_camera()
{
    run_for_user([] {
        if (Model_RM_widget* view = current_view())
            view->flush_camera();
    });
}

} // namespace CX
