/*
 * Lets the user read and change the distance, angle or dihedral angle of two, three or four
 * points. Widget signals lead to handlers that pass the input to the project's Measure_geometry
 * under run_for_user; renew then reads that tool back into the widgets with their signals blocked,
 * so that showing a value is not taken for setting one. The checked radio button is the mode, and
 * set_mode derives from it the active rows, the picking limit, the value page and, through the
 * page, the slider's range. The slider works by differences from last_slider_value, so code that
 * shows a new value must keep that field in step. Atom picking is registered with Selection by the
 * constructor and withdrawn by the destructor.
 */
#include "builders_panels/panel_geometry.h"

#include "builders_panels/form.h"
#include "core/own.h"
#include "core/prototype_repository.h"
#include "core/user.h"
#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/measure_geometry.h"
#include "model/model.h"
#include "model/project.h"
#include "model/selection.h"
#include "shell/number_field.h"
#include "simulation/project.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace CX
{

using form::make;

namespace
{

// The order of the setters matters: QDoubleSpinBox rounds its range and value to the decimals in
// force and clamps the value to the range in force. Setting the value first would bind it to the
// limits the box had before.
QDoubleSpinBox* value_box(QWidget* parent, const char* name, int decimals, double minimum, double maximum, double value,
                          bool arrows)
{
    QDoubleSpinBox* box = make<Number_field>(parent, name);
    box->setDecimals(decimals);
    box->setRange(minimum, maximum);
    box->setValue(value);
    if (!arrows)
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return box;
}

// One value page: the value box, "+" above "-", and the increment box.
QWidget* value_page(QStackedWidget* stack, const char* name, QDoubleSpinBox* value, QToolButton*& plus,
                    const char* plus_name, QToolButton*& minus, const char* minus_name, QDoubleSpinBox* increment)
{
    // The page's object name is more than a label: stackedWidgetChanged compares it with
    // "Distance" to choose the slider's range.
    QWidget* page = make<QWidget>(stack, name);
    auto* row = new QHBoxLayout(page);
    // The caller makes both boxes without a parent; from here, and from the same step for the
    // increment, the page owns them and deletes them with itself.
    value->setParent(page);
    row->addWidget(value);
    auto* buttons = new QVBoxLayout;
    // The two buttons go back to the caller through the reference parameters, so the panel's
    // members are set by this call and may not be connected before it.
    plus = make<QToolButton>(page, plus_name, "+");
    minus = make<QToolButton>(page, minus_name, "-");
    // Together beside the value, however high the points shown make the page.
    buttons->addStretch();
    for (QToolButton* button : {plus, minus}) {
        button->setMinimumWidth(21);
        button->setMaximumHeight(14);
        // A button held down repeats its clicked signal, and so adds the increment again and again
        // until it is released.
        button->setAutoRepeat(true);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    row->addLayout(buttons);
    increment->setParent(page);
    row->addWidget(increment);
    // Pages are numbered in the order they are added. set_mode relies on the distance page being 0
    // and the angle page 1.
    stack->addWidget(page);
    return page;
}

// The button that shows or hides a group's contents; its arrow says which it does.
QToolButton* toggle(QWidget* parent, const char* name, QFrame* shown, const QString& what)
{
    QToolButton* button = make<QToolButton>(parent, name);
    button->setCheckable(true);
    button->setArrowType(Qt::RightArrow);
    button->setMaximumSize(18, 14);
    button->setToolTip("Show or hide " + what);
    // Nothing is hidden here: the button starts unchecked with the right arrow, so the caller must
    // hide the contents once for the two to agree.
    QObject::connect(button, &QToolButton::toggled, shown, &QWidget::setVisible);
    QObject::connect(button, &QToolButton::toggled, button,
                     [button](bool on) { button->setArrowType(on ? Qt::DownArrow : Qt::RightArrow); });
    return button;
}

// The limits hold for each coordinate by itself, not for the distance from the origin. The same
// range serves the check and the text of the error.
const Typed_number_range point_range{-1e6, 1e6, false, "Å"};

// Three numbers separated by blanks; the problem of the first that is not a number of the
// range, or of a count other than three.
std::optional<Point_3D_impl> point_of(const QString& text, Text& problem)
{
    // Runs of blanks count as one separator, so "0  0 1" gives three words; empty text gives none
    // and fails on the count below.
    const QStringList words = text.split(' ', Qt::SkipEmptyParts);
    double x[3] = {0, 0, 0};
    // Reading stops at three words, so a bad number is reported before a wrong count: "1 x"
    // complains of x, "1 2" of the count, and "1 2 3 4" reads three good numbers and is then
    // refused for the fourth.
    for (int i = 0; i < 3 && i < words.size(); ++i) {
        const std::optional<double> value = read_typed_number(Text(words[i]), point_range, problem);
        if (!value)
            return std::nullopt;
        x[i] = *value;
    }
    if (words.size() != 3) {
        problem =
            "\"" + Text(text) + "\" is not a point: give x, y and z, each a number " + range_text(point_range) + ".";
        return std::nullopt;
    }
    return Point_3D_impl(x[0], x[1], x[2]);
}

// The point the field holds (it holds only points it took).
bool read_point(const QString& text, Point_3D_impl& point)
{
    // The problem text is dropped. On failure the caller's point is left untouched, so it must
    // hold a usable value beforehand or the result must be tested.
    Text problem;
    const std::optional<Point_3D_impl> read = point_of(text, problem);
    if (read)
        point = *read;
    return read.has_value();
}

// Six significant digits, separated by blanks as point_of expects: 1.2345678 becomes "1.23457".
// The text is therefore not an exact copy of the point, which set_space_position has to allow for.
QString point_text(const Point_3D& p)
{
    return QString("%1 %2 %3").arg(p.x(), 0, 'g', 6).arg(p.y(), 0, 'g', 6).arg(p.z(), 0, 'g', 6);
}

} // namespace

// Builds the widgets without connecting them to the panel, so filling the combo boxes and setting
// first values here calls none of its handlers.
void Ui_Panel_geometry::setupUi(QWidget* panel)
{
    form::begin(panel, "Panel_geometry", 980, 287);
    auto* column = new QVBoxLayout(panel);
    QFrame* top = make<QFrame>(panel, "frame");
    auto* row = new QHBoxLayout(top);

    groupBox_spatial_points = make<QGroupBox>(top, "groupBox_spatial_points");
    groupBox_spatial_points->setTitle("spatial points");
    frame_spatial_points = make<QFrame>(groupBox_spatial_points, "frame_spatial_points");
    auto* points = new QGridLayout(frame_spatial_points);
    points->addWidget(make<QLabel>(frame_spatial_points, "label_4", "Point"), 0, 0, Qt::AlignCenter);
    points->addWidget(make<QLabel>(frame_spatial_points, "label_6", "ID"), 0, 1, Qt::AlignCenter);
    for (int n = 0; n < 4; ++n) {
        // Object names count from 1 while the arrays count from 0: "comboBox_1" is comboBox[0].
        const QByteArray suffix = QByteArray::number(n + 1);
        comboBox[n] = make<QComboBox>(frame_spatial_points, ("comboBox_" + suffix).constData());
        for (int type = 0; type < 3; ++type)
            comboBox[n]->addItem(Measure_geometry_impl::point_type_name(type).to_QString());
        spinBox[n] = make<Whole_number_field>(frame_spatial_points, ("spinBox_" + suffix).constData());
        spinBox[n]->setRange(0, 999999999);
        // The check has to return a single number, so x stands for "the whole point was accepted".
        // The other coordinates are read again from the text by read_point.
        lineEdit[n] = new Number_line(frame_spatial_points, point_range, [](const Text& text, Text& problem) {
            const std::optional<Point_3D_impl> point = point_of(text.to_QString(), problem);
            return point ? std::optional<double>(point->x()) : std::nullopt;
        });
        lineEdit[n]->setObjectName(("lineEdit_" + suffix).constData());
        // Each point takes two grid rows below the headings, type and ID in the first and the
        // coordinates across both columns in the second; the last point, n = 3, lies in rows 7 and
        // 8.
        points->addWidget(comboBox[n], 1 + 2 * n, 0);
        points->addWidget(spinBox[n], 1 + 2 * n, 1);
        points->addWidget(lineEdit[n], 2 + 2 * n, 0, 1, 2);
    }
    // The four lines span the same two columns, so a minimum width on one of them widens them all.
    lineEdit[2]->setMinimumWidth(170);
    (new QVBoxLayout(groupBox_spatial_points))->addWidget(frame_spatial_points);
    toolButtonv_spatial_points = toggle(top, "toolButtonv_spatial_points", frame_spatial_points, "the points");
    auto* points_column = new QVBoxLayout;
    points_column->addWidget(groupBox_spatial_points);
    points_column->addWidget(toolButtonv_spatial_points);
    row->addLayout(points_column);
    form::add_spacer(row, 40, 20, true);

    radioButton_Distance = make<QRadioButton>(nullptr, "radioButton_Distance", "Distance");
    radioButton_Angle = make<QRadioButton>(nullptr, "radioButton_Angle", "Angle");
    radioButton_Dihedral_angle = make<QRadioButton>(nullptr, "radioButton_Dihedral_angle", "Dihedral angle");
    frame_2 = form::frame_of(top, "frame_2", {radioButton_Distance, radioButton_Angle, radioButton_Dihedral_angle});
    row->addWidget(frame_2);

    frame_3 = make<QFrame>(top, "frame_3");
    auto* value_column = new QVBoxLayout(frame_3);
    label_Info = make<QLabel>(frame_3, "label_Info");
    message_Value = make<Field_message>(frame_3, "message_Value");
    frame_3->setMinimumWidth(380);
    stackedWidget = make<QStackedWidget>(frame_3, "stackedWidget");
    // Distances of a molecule: from 0 (one point brought onto the other) to 1000 Å.
    doubleSpinBox_Distance = value_box(nullptr, "doubleSpinBox_Distance", 8, 0, 1000, 0, false);
    // Increments may be negative, which turns the buttons round: with -0.2, "+" shortens the
    // distance by 0.2.
    doubleSpinBox_Distance_increment = value_box(nullptr, "doubleSpinBox_Distance_increment", 3, -99, 99, 0.2, false);
    doubleSpinBox_Angle = value_box(nullptr, "doubleSpinBox_Angle", 8, -180, 180, 0, false);
    doubleSpinBox_Angle_increment = value_box(nullptr, "doubleSpinBox_Angle_increment", 2, -360, 360, 15, false);
    value_page(stackedWidget, "Distance", doubleSpinBox_Distance, toolButton_Distance_plus, "toolButton_Distance_plus",
               toolButton_Distance_minus, "toolButton_Distance_minus", doubleSpinBox_Distance_increment);
    value_page(stackedWidget, "Angle", doubleSpinBox_Angle, toolButton_Angle_plus, "toolButton_Angle_plus",
               toolButton_Angle_minus, "toolButton_Angle_minus", doubleSpinBox_Angle_increment);
    value_column->addWidget(label_Info);
    value_column->addWidget(stackedWidget);
    value_column->addWidget(message_Value);
    row->addWidget(frame_3);
    form::add_spacer(row, 40, 20, true);

    groupBox_control = make<QGroupBox>(top, "groupBox_control");
    groupBox_control->setTitle("control");
    frame_control = make<QFrame>(groupBox_control, "frame_control");
    auto* control = new QVBoxLayout(frame_control);
    pushButton_Make_monitor = make<QPushButton>(frame_control, "pushButton_Make_monitor", "Make monitor");
    checkBox_Make_monitor_for_all = make<QCheckBox>(frame_control, "checkBox_Make_monitor_for_all", "for all");
    auto* monitor_row = new QHBoxLayout;
    monitor_row->addWidget(pushButton_Make_monitor);
    monitor_row->addWidget(checkBox_Make_monitor_for_all);
    control->addLayout(monitor_row);
    frame_Restrain = make<QFrame>(frame_control, "frame_Restrain");
    auto* restrain = new QGridLayout(frame_Restrain);
    toolButto_Fix = make<QToolButton>(frame_Restrain, "toolButto_Fix", "Fix");
    doubleSpinBox_Restrain_R_eqv = value_box(frame_Restrain, "doubleSpinBox_Restrain_R_eqv", 6, 0, 9999.99, 4, true);
    label_R_eqv = make<QLabel>(frame_Restrain, "label_R_eqv", "R<sub>eqv</sub>, \u00c5");
    doubleSpinBox_Restrain_K_r = value_box(frame_Restrain, "doubleSpinBox_Restrain_K_r", 6, -9999.99, 9999.99, 5, true);
    label_K_r = make<QLabel>(frame_Restrain, "label_K_r", "K<sub>R</sub>, kcal / mol \u00c5");
    restrain->addWidget(toolButto_Fix, 0, 0);
    restrain->addWidget(doubleSpinBox_Restrain_R_eqv, 0, 1);
    restrain->addWidget(label_R_eqv, 0, 2);
    restrain->addWidget(doubleSpinBox_Restrain_K_r, 1, 1);
    restrain->addWidget(label_K_r, 1, 2);
    control->addWidget(frame_Restrain);
    pushButton_Restrain = make<QPushButton>(frame_control, "pushButton_Restrain", "Restrain");
    control->addWidget(pushButton_Restrain);
    (new QVBoxLayout(groupBox_control))->addWidget(frame_control);
    toolButtonv_control = toggle(top, "toolButtonv_control", frame_control, "the monitor and restraint controls");
    auto* control_column = new QVBoxLayout;
    control_column->addWidget(groupBox_control);
    control_column->addWidget(toolButtonv_control);
    row->addLayout(control_column);

    column->addWidget(top);
    horizontalSlider = make<QSlider>(panel, "horizontalSlider");
    horizontalSlider->setOrientation(Qt::Horizontal);
    column->addWidget(horizontalSlider);
    form::show_top_widgets(panel);
}

// Fills the box's context menu with the units and shows the chosen one as suffix. The unit is
// captured by reference and must outlive the box, while the name is copied because the loop
// variable is gone when the action runs. Choosing a unit converts what is shown and leaves the
// geometry alone, since setValue does not emit editingFinished, the signal the value handlers
// listen to.
void attach_unit_actions(QDoubleSpinBox* box, Unit& unit)
{
    box->setSuffix(" " + unit.current_unit.to_QString());
    for (int i = 0; i < unit.unit_count(); ++i) {
        const Text name = unit.unit_name(i);
        auto* action = new QAction(name.to_QString(), box);
        QObject::connect(action, &QAction::triggered, box, [box, &unit, name] {
            unit.current_unit = name;
            box->setValue(unit.value(name));
            box->setSuffix(" " + name.to_QString());
        });
        box->addAction(action);
    }
    box->setContextMenuPolicy(Qt::ActionsContextMenu);
}

Panel_geometry::Panel_geometry()
    : Panel("Geometry", "bottom"),
      pick_command(new Command_template_1<Panel_geometry, Atom&>(this, &Panel_geometry::atom_picked))
{
    // The widgets must exist before anything below touches or connects them.
    setupUi(this);
    Selection::show_atom_numbers = true;
    Selection::watch_picking(pick_command, true);
    frame_spatial_points->hide();
    frame_control->hide();
    // The points and the controls need more height than the rest: shown, the area grows to them.
    for (QToolButton* shows : {toolButtonv_spatial_points, toolButtonv_control})
        connect(shows, &QToolButton::toggled, this, &Panel_geometry::open_area_later);
    for (int row = 0; row < 4; ++row) {
        connect(comboBox[row], &QComboBox::currentIndexChanged, this, [this, row] { set_point_type(row); });
        connect(spinBox[row], &QSpinBox::valueChanged, this, [this, row] { set_ID(row); });
        connect(lineEdit[row], &QLineEdit::editingFinished, this, [this, row] { set_space_position(row); });
    }
    connect(radioButton_Distance, &QRadioButton::toggled, this, &Panel_geometry::measure_distance);
    connect(radioButton_Angle, &QRadioButton::toggled, this, &Panel_geometry::measure_angle);
    connect(radioButton_Dihedral_angle, &QRadioButton::toggled, this, &Panel_geometry::measure_dihedral_angle);
    // The overload has to be named: the int version takes a slider position in thousandths, the
    // double version the measure itself.
    connect(horizontalSlider, &QSlider::valueChanged, this, qOverload<int>(&Panel_geometry::set_value));
    connect(doubleSpinBox_Distance, &QDoubleSpinBox::editingFinished, this, &Panel_geometry::set_distance);
    connect(toolButton_Distance_plus, &QToolButton::clicked, this, &Panel_geometry::increment_distance);
    connect(toolButton_Distance_minus, &QToolButton::clicked, this, &Panel_geometry::decrement_distance);
    connect(doubleSpinBox_Angle, &QDoubleSpinBox::editingFinished, this, &Panel_geometry::set_angle);
    connect(toolButton_Angle_plus, &QToolButton::clicked, this, &Panel_geometry::increment_angle);
    connect(toolButton_Angle_minus, &QToolButton::clicked, this, &Panel_geometry::decrement_angle);
    connect(stackedWidget, &QStackedWidget::currentChanged, this, &Panel_geometry::stackedWidgetChanged);
    connect(pushButton_Make_monitor, &QPushButton::clicked, this, &Panel_geometry::make_monitor);
    connect(pushButton_Restrain, &QPushButton::clicked, this, &Panel_geometry::restrain);
    connect(toolButto_Fix, &QToolButton::clicked, this, &Panel_geometry::fix);
    attach_unit_actions(doubleSpinBox_Distance, measure().length_unit());
    attach_unit_actions(doubleSpinBox_Angle, measure().angle_unit());
    // The connection above is already in place, so checking the button runs measure_distance and
    // sets up the two-point mode.
    radioButton_Distance->setChecked(true);
    if (prototype<Project>().model_count() > 0)
        measure_distance(true);
    // Page 0 is current from the start, so selecting it emitted no currentChanged and the slider
    // still has Qt's default range of 0 to 99. The range must be set before the last renew, or a
    // distance of 1.52, slider position 1520, would stay clamped at 99.
    stackedWidgetChanged(0);
    renew();
}

// These settings belong to Selection, not to the panel, and would outlast it. The pick command
// holds a pointer to this panel, so it must be withdrawn before the panel is gone.
Panel_geometry::~Panel_geometry()
{
    Selection::show_atom_numbers = false;
    Selection::watch_picking(pick_command, false);
    Selection::set_max_picked(1);
}

Measure_geometry& Panel_geometry::measure() { return prototype<Project>().resources().measure_geometry(); }

// The radio buttons are the one record of the mode; neither distance nor angle checked means a
// dihedral angle with four points.
int Panel_geometry::needed_points() const
{
    return radioButton_Distance->isChecked() ? 2 : radioButton_Angle->isChecked() ? 3 : 4;
}

void Panel_geometry::showEvent(QShowEvent* event)
{
    Panel::showEvent(event);
    renew();
}

void Panel_geometry::renew_current_model(Model&) { renew(); }

// The hint structure_changed passes the filter in show_measure, so this form brings the whole
// panel up to date.
void Panel_geometry::renew() { renew(Model_event::structure_changed); }

void Panel_geometry::renew(Model_event::Hint hint)
{
    // Called from the model's events too: a failure is reported, never thrown into the change.
    run_for_user([&] { show_measure(hint); });
}

void Panel_geometry::show_measure(Model_event::Hint hint)
{
    Measure_geometry& tool = measure();
    // The ID's colour tells which rows take part in the measure: black for active, greyish for the
    // others. It is set before the returns below, so it is right even when nothing can be
    // measured.
    for (int row = 0; row < 4; ++row) {
        QPalette palette = spinBox[row]->palette();
        palette.setColor(QPalette::All, QPalette::Text,
                         tool.is_active(row) ? QColor(Qt::black) : QColor(150, 150, 100));
        spinBox[row]->setPalette(palette);
    }
    Text title;
    // A model must exist and the active points must be exactly as many as the mode needs; with
    // three needed and two active, the points read "0 0 0" and the value controls are disabled.
    const bool measurable = prototype<Project>().model_count() > 0 && tool.active_count() == needed_points();
    groupBox_control->setEnabled(measurable);
    if (!measurable) {
        for (QLineEdit* line : lineEdit) {
            const QSignalBlocker blocker(line);
            line->setText("0 0 0");
        }
        stackedWidget->setEnabled(false);
        horizontalSlider->setEnabled(false);
        tool.title(title);
        label_Info->setText(title.to_QString());
        message_Value->clear_message();
        return;
    }
    // Other hints leave the points and the value as they are shown.
    if (hint != Model_event::structure_changed && hint != Model_event::positions_changed)
        return;
    // A measure no change can reach is shown, with why, but offers nothing to set.
    const Text why = tool.why_fixed();
    stackedWidget->setEnabled(why.size() == 0);
    horizontalSlider->setEnabled(why.size() == 0);
    show_points();
    Text report;
    tool.report(report);
    const Unit& unit = tool.current_unit();
    const double value = unit.value(unit.current_unit);
    QDoubleSpinBox* box = needed_points() == 2 ? doubleSpinBox_Distance : doubleSpinBox_Angle;
    {
        // Without the blocker the shown value would be announced as a change of the box.
        const QSignalBlocker blocker(box);
        box->setValue(value);
    }
    {
        // An unblocked slider would call set_value(int) and change the geometry merely because it
        // was displayed.
        const QSignalBlocker blocker(horizontalSlider);
        horizontalSlider->setValue(int(std::trunc(value * 1000)));
    }
    // The field keeps the full position even where the slider is clamped. At a distance of 25 the
    // slider stands at its end, 20000, but 25000 is stored; dragging to 19000 then adds -6 and
    // gives 19, the place the handle shows.
    last_slider_value = int(std::trunc(value * 1000));
    tool.title(title);
    label_Info->setText(title.to_QString());
    message_Value->say(why);
    pushButton_Restrain->setEnabled(tool.is_atom_pair());
}

void Panel_geometry::show_points()
{
    Measure_geometry& tool = measure();
    for (int row = 0; row < 4; ++row) {
        // All three fields of a row are blocked together. Otherwise the first one set would call
        // its handler, which would write the row back to the tool while the other fields still
        // show the old point.
        const QSignalBlocker combo(comboBox[row]), id(spinBox[row]), line(lineEdit[row]);
        comboBox[row]->setCurrentText(tool.point_type(row).to_QString());
        spinBox[row]->setValue(tool.point_index(row));
        Point_3D_impl position;
        tool.position(row, position);
        lineEdit[row]->setText(point_text(position));
    }
}

// The active rows are the last ones: 4 - points is the first of them, so a distance uses rows 2
// and 3, an angle 1 to 3, and a dihedral angle all four.
void Panel_geometry::set_mode(int points)
{
    run_for_user([&] {
        Measure_geometry& tool = measure();
        for (int i = 0; i < 4; ++i)
            tool.set_active(i, i >= 4 - points);
        // Rows 2 and 3 belong to all three modes, so just the first two rows are ever switched
        // off.
        for (int row = 0; row < 2; ++row)
            for (QWidget* control : std::initializer_list<QWidget*>{comboBox[row], spinBox[row], lineEdit[row]})
                control->setEnabled(row >= 4 - points);
        Selection::set_max_picked(points);
        // Angle and dihedral angle share page 1. A change of page sets the slider's range through
        // stackedWidgetChanged, so it has to come before renew places the slider.
        stackedWidget->setCurrentIndex(points == 2 ? 0 : 1);
        renew();
    });
}

// A change of mode toggles two radio buttons, the old one off and the new one on. Acting on the
// "on" alone, here and in the two handlers below, sets the mode once.
void Panel_geometry::measure_distance(bool on)
{
    if (on)
        set_mode(2);
}

void Panel_geometry::measure_angle(bool on)
{
    if (on)
        set_mode(3);
}

void Panel_geometry::measure_dihedral_angle(bool on)
{
    if (on)
        set_mode(4);
}

void Panel_geometry::set_point_type(int row)
{
    run_for_user([&] {
        Measure_geometry& tool = measure();
        Model& model = current_model();
        const QString type = comboBox[row]->currentText();
        const int id = spinBox[row]->value();
        // The ID box starts at 0, so an ID cannot be negative and the upper bound is enough. With
        // three atoms the valid IDs are 0 to 2, and 3 is refused.
        if (type == "Atom") {
            // An index beyond the model's atoms is refused rather than passed on.
            if (id >= model.atom_count())
                throw Text("The model has no atom ") + Text(id) + ".";
            tool.set_atom(row, id);
        } else if (type == "Mass center") {
            if (id >= model.molecule_count())
                throw Text("The model has no molecule ") + Text(id) + ".";
            tool.set_mass_centre(row, id);
        } else {
            // A free position starts from the coordinates in the row's line, as rounded there.
            Point_3D_impl position;
            read_point(lineEdit[row]->text(), position);
            tool.set_space_position(row, position);
        }
    });
}

void Panel_geometry::set_ID(int row)
{
    run_for_user([&] { measure().set_point_index(row, spinBox[row]->value()); });
    // Runs after a refused ID too, so that the box can return to the index the tool still holds.
    renew();
}

void Panel_geometry::set_space_position(int row)
{
    run_for_user([&] {
        // The line shows the point rounded: a line that leaves it so must not move it there.
        Point_3D_impl target, now;
        measure().position(row, now);
        // A point at 1.2345678 is shown as 1.23457, and editingFinished also comes when the line
        // merely loses focus; without the comparison that would shift the point by 0.0000022. Text
        // that cannot be read moves nothing, and renew then puts the old point back.
        if (lineEdit[row]->text() != point_text(now) && read_point(lineEdit[row]->text(), target))
            measure().move_point(row, target);
    });
    renew();
}

// Sets the measure itself, while the int overload takes a slider position. A call with a whole
// number needs a double: set_value(2) would mean 0.002 on the slider, set_value(2.0) the value 2.
void Panel_geometry::set_value(double value)
{
    run_for_user([&] { measure().set_value(value); });
    renew();
}

void Panel_geometry::add_value(double value)
{
    run_for_user([&] {
        // The difference is put into a clone, so the tool's own unit keeps the present value; the
        // clone also carries the current unit, in which the difference is meant. Own releases it
        // at the end of the block.
        Own<Unit> change(measure().current_unit().clone());
        change().set(value, change().current_unit);
        measure().change_by(change());
    });
    renew();
}

void Panel_geometry::set_value(int slider)
{
    // One slider step is a thousandth of the current unit. Passing the difference keeps the digits
    // the slider cannot show: at 1.5237 it stands at 1523, and moving it to 1623 adds 0.1 to give
    // 1.6237.
    add_value((slider - last_slider_value) / 1000.0);
    // The renew inside add_value has just stored the truncated value, which can fall one short,
    // such as 1619 for 1.6199999. The slider's own position replaces it, so the next step of a
    // drag is not counted twice.
    last_slider_value = slider;
}

void Panel_geometry::set_distance() { set_value(doubleSpinBox_Distance->value()); }
void Panel_geometry::increment_distance() { add_value(doubleSpinBox_Distance_increment->value()); }
void Panel_geometry::decrement_distance() { add_value(-doubleSpinBox_Distance_increment->value()); }
// This and the two angle handlers below serve the dihedral angle as well, since both use the same
// page and boxes.
void Panel_geometry::set_angle() { set_value(doubleSpinBox_Angle->value()); }
void Panel_geometry::increment_angle() { add_value(doubleSpinBox_Angle_increment->value()); }
void Panel_geometry::decrement_angle() { add_value(-doubleSpinBox_Angle_increment->value()); }

void Panel_geometry::stackedWidgetChanged(int page)
{
    // setRange moves a value that lies outside the new limits; unblocked, that would reach
    // set_value(int) and change the molecule on a mere change of page. The limits are thousandths:
    // 0.001 to 20 for distances, -180 to 180 for angles.
    const QSignalBlocker blocker(horizontalSlider);
    if (stackedWidget->widget(page)->objectName() == "Distance")
        horizontalSlider->setRange(1, 20000);
    else
        horizontalSlider->setRange(-180000, 180000);
}

void Panel_geometry::make_monitor()
{
    run_for_user([this] {
        Measure_geometry& tool = measure();
        // Monitors follow atoms: a mass centre's or a position's ID is no atom.
        for (int i = 0; i < 4; ++i)
            if (tool.is_active(i) && tool.point_type(i) != "Atom")
                throw Text("Monitors are made of atom points only.");
        tool.make_monitor(checkBox_Make_monitor_for_all->isChecked());
    });
}

void Panel_geometry::restrain()
{
    run_for_user([this] {
        // The button is enabled or disabled when the panel is renewed, so the pair is tested again
        // at the moment of use.
        if (!measure().is_atom_pair())
            throw Text("A distance restraint joins two atoms.");
        measure().add_distance_restraint(doubleSpinBox_Restrain_R_eqv->value(), doubleSpinBox_Restrain_K_r->value());
    });
}

// Copies the shown distance as the restraint's equilibrium value, rounded from eight decimals to
// six. It just fills the box; the restraint is made by restrain.
void Panel_geometry::fix() { doubleSpinBox_Restrain_R_eqv->setValue(doubleSpinBox_Distance->value()); }

// The newest atom goes into the last row, which is active in all modes, and the earlier points
// move along. The row given up is 4 - needed_points(), the first of the active ones: row 2 for a
// distance, row 0 for a dihedral angle. It must be switched off before the shift, and row 3 filled
// after it.
void Panel_geometry::atom_picked(Atom& atom)
{
    run_for_user([&] {
        Measure_geometry& tool = measure();
        // The point just below the mode's window leaves it as the points shift.
        tool.set_active(4 - needed_points(), false);
        tool.shift_forward();
        tool.set_atom(3, atom.kit().number());
    });
    renew();
}

} // namespace CX
