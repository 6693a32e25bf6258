// The boundary-conditions panel: vacuum or a periodic box for the current model, with the box's
// edge and the density at which the model fills it; a value that would leave the box without
// volume is refused with a message beside the field.
#pragma once

#include "model/model_singleton_view.h"
#include "shell/number_field.h"
#include "shell/panel.h"

class QComboBox;
class QFrame;
class QLabel;

namespace CX
{

class Ui_Panel_boundary_conditions
{
public:
    void setupUi(QWidget* panel);

    QFrame *frame, *frame_Box;
    QComboBox* comboBox;
    Number_field *doubleSpinBox_Box_x, *doubleSpinBox_Density;
    QDoubleSpinBox *doubleSpinBox_Box_y, *doubleSpinBox_Box_z;
    QLabel *label_2, *label_3, *label_4;
    Field_message* message_Box;
};

class Panel_boundary_conditions : public Panel,
                                  public Ui_Panel_boundary_conditions,
                                  public Model_singleton_view,
                                  public Dynamic_singleton<Panel_boundary_conditions>
{
    Q_OBJECT

public:
    Panel_boundary_conditions();

    void activate(bool on) override;
    void renew_current_model(Model& model) override;
    void renew(Model_event::Hint hint) override;

public slots:
    void set_box_x();
    void set_density();
    void set_boundary_conditions(const QString&);

private:
    void renew();
    // Runs the change on the current model; a refusal is shown beside the box's fields.
    void change(const std::function<void(Model&)>& operation);
};

} // namespace CX
