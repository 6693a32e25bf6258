// The geometry panel: the form of the project's geometry tool. It chooses which of the four
// points are measured (a distance, an angle or a dihedral), feeds it picked atoms, typed IDs,
// coordinates and values, shows the measure in a unit chosen from the value box's context menu,
// and makes monitors and distance restraints from the same points.
#pragma once

#include "core/command.h"
#include "model/model_singleton_view.h"
#include "shell/panel.h"

#include <array>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QToolButton;

namespace CX
{

class Atom;
class Field_message;
class Measure_geometry;
class Unit;

class Ui_Panel_geometry
{
public:
    void setupUi(QWidget* panel);

    QGroupBox *groupBox_spatial_points, *groupBox_control;
    QFrame *frame_spatial_points, *frame_2, *frame_3, *frame_control, *frame_Restrain;
    std::array<QComboBox*, 4> comboBox;
    std::array<QSpinBox*, 4> spinBox;
    std::array<QLineEdit*, 4> lineEdit;
    QToolButton *toolButtonv_spatial_points, *toolButtonv_control;
    QRadioButton *radioButton_Distance, *radioButton_Angle, *radioButton_Dihedral_angle;
    QLabel *label_Info, *label_R_eqv, *label_K_r;
    // Why the measure shown cannot be set, when it cannot.
    Field_message* message_Value;
    QStackedWidget* stackedWidget;
    QDoubleSpinBox *doubleSpinBox_Distance, *doubleSpinBox_Distance_increment, *doubleSpinBox_Angle,
        *doubleSpinBox_Angle_increment, *doubleSpinBox_Restrain_R_eqv, *doubleSpinBox_Restrain_K_r;
    QToolButton *toolButton_Distance_plus, *toolButton_Distance_minus, *toolButton_Angle_plus, *toolButton_Angle_minus,
        *toolButto_Fix;
    QPushButton *pushButton_Make_monitor, *pushButton_Restrain;
    QCheckBox* checkBox_Make_monitor_for_all;
    QSlider* horizontalSlider;
};

class Panel_geometry : public Panel,
                       public Model_singleton_view,
                       public Ui_Panel_geometry,
                       public Dynamic_singleton<Panel_geometry>
{
    Q_OBJECT

public:
    Panel_geometry();
    ~Panel_geometry() override;

    void renew_current_model(Model& model) override;
    // Shows the points and the measure; the value controls only while the valid points are
    // as many as the mode needs.
    void renew(Model_event::Hint hint) override;
    // The picked atom becomes the newest point of the mode's window.
    void atom_picked(Atom& atom);

public slots:
    void renew();
    void set_point_type(int row);
    void set_ID(int row);
    void set_space_position(int row);
    void measure_distance(bool on);
    void measure_angle(bool on);
    void measure_dihedral_angle(bool on);
    void set_value(double value);
    void set_value(int slider);
    void add_value(double value);
    void set_distance();
    void increment_distance();
    void decrement_distance();
    void set_angle();
    void increment_angle();
    void decrement_angle();
    void stackedWidgetChanged(int page);
    void make_monitor();
    void restrain();
    void fix();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Measure_geometry& measure();
    // 2, 3 or 4: the points the checked mode measures.
    int needed_points() const;
    void show_measure(Model_event::Hint hint);
    void set_mode(int points);
    void show_points();

    Command_1<Atom&>* pick_command;
    int last_slider_value = 0;
};

// Gives the value box the unit's current name as its suffix and a context menu of the unit's
// names, each switching the unit's display (and the box's value) to it.
void attach_unit_actions(QDoubleSpinBox* box, Unit& unit);

} // namespace CX
