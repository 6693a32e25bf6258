// The add panel: finishes merging a model read from a file (the addition) into the current
// model. The user places the addition with the move panel and chooses here which model moves
// and from which model overlapping molecules are removed; "OK" merges, "Cancel" (or any other
// close) throws the addition away. The state of the merge lives in the model's add builder.
#pragma once

#include "shell/panel.h"

#include <QPointer>

class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;

namespace CX
{

class Add_builder;

class Ui_Panel_add_model
{
public:
    void setupUi(QWidget* panel);

    QHBoxLayout* hboxLayout;
    QFrame *frame_3, *frame, *frame_2;
    QPushButton *pushButton_OK, *pushButton_Cancel;
    QToolButton* toolButton_Select_addition;
    QCheckBox* checkBox_Remove_overlaped;
    QRadioButton *radioButton_Remove_overlap_from_current, *radioButton_Remove_overlap_from_addition;
    QLabel* label_Moving_Model;
    QRadioButton *radioButton_Move_current, *radioButton_Move_addition;
};

class Panel_add_model : public Panel, public Ui_Panel_add_model, public Dynamic_singleton<Panel_add_model>
{
    Q_OBJECT

public:
    Panel_add_model();
    ~Panel_add_model() override;

    // Works on the current model window and its model's add builder from now on; an addition
    // attached before is thrown away.
    void attach_to_current_model();

public slots:
    void destroy();
    void accept();
    void select_addition();
    void flush_Z_viewpoint();
    void no_overlap(bool on);
    void remove_overlap_from_current(bool on);
    void remove_overlap_from_addition(bool on);
    void move_current(bool on);
    void move_addition(bool on);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The model window went away, and its model with it: nothing of them may be used.
    void window_destroyed();
    void split_views();
    void join_views();

    QPointer<QWidget> window;
    Add_builder* builder = nullptr;
    QTimer* timer;
    bool accepted = false;
};

// The graphic mode's way to show an addition: the move panel, then this panel attached.
void register_add_model_panel();

} // namespace CX
