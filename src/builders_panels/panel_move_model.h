// The move panel: turns and shifts the moved model of the current model's add builder by steps
// (about and along the axes through the origin), and turns or resets the focused 3-D view.
#pragma once

#include "core/unit.h"
#include "shell/panel.h"

class QGridLayout;
class QGroupBox;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace CX
{

class Ui_Panel_move_model
{
public:
    void setupUi(QWidget* panel);

    QVBoxLayout *vboxLayout, *vboxLayout1, *vboxLayout2, *vboxLayout3;
    QGroupBox *groupBox_Rotation, *groupBox_Translation, *groupBox_Viewpoint;
    QGridLayout *gridLayout, *gridLayout1, *gridLayout2;
    QToolButton *toolButton_left_X, *toolButton_right_X, *toolButton_left_Y, *toolButton_right_Y, *toolButton_left_Z,
        *toolButton_right_Z;
    QToolButton *toolButton_up, *toolButton_in, *toolButton_left, *toolButton_right, *toolButton_out, *toolButton_down;
    QToolButton *toolButton_view_up, *toolButton_view_left, *toolButton_flush_camera, *toolButton_view_right,
        *toolButton_view_right_Z, *toolButton_view_down, *toolButton_view_left_Z;
    QLineEdit *lineEdit_Rotation, *lineEdit_Translation, *lineEdit_Viewpoint;
};

class Panel_move_model : public Panel, public Ui_Panel_move_model, public Dynamic_singleton<Panel_move_model>
{
    Q_OBJECT

public:
    Panel_move_model();

    // Copies of the steps of the current model's builder (radians, metres) and the view step.
    Angle_unit rotation_increment;
    Length_unit translation_increment;
    Angle_unit viewpoint_increment;

public slots:
    void right_X();
    void left_X();
    void right_Y();
    void left_Y();
    void right_Z();
    void left_Z();
    void set_rotation_increment();
    void renew_rotation_increment();
    void left();
    void right();
    void up();
    void down();
    void out();
    void in();
    void set_translation_increment();
    void renew_translation_increment();
    void right_X_view();
    void left_X_view();
    void right_Y_view();
    void left_Y_view();
    void right_Z_view();
    void left_Z_view();
    void set_viewpoint_increment();
    void renew_viewpoint_increment();
    void flush_camera();
};

} // namespace CX
