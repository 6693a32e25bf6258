// The force-field panel: which force field the current model uses, its dielectric permittivity,
// the 1-4 scale factors, the combination rules (shown) and the cut-off radius Rm, each written
// into the model's force field at once; a cut-off the model's box cannot take is refused with a
// message beside the field.
#pragma once

#include "model/model_singleton_view.h"
#include "shell/number_field.h"
#include "shell/panel.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;

namespace CX
{

class Force_field;

class Ui_Panel_force_field
{
public:
    void setupUi(QWidget* panel);

    QComboBox* comboBox_FF;
    QLabel *label_Name, *label_eps, *label, *label_2, *label_sigma, *label_epsilon, *label_Rm, *label_I;
    QDoubleSpinBox *doubleSpinBox_eps, *doubleSpinBox_14_Electrostatic, *doubleSpinBox_14_VdW, *doubleSpinBox_I;
    Number_field* doubleSpinBox_Rm;
    Field_message* message_Rm;
    QGroupBox *groupBox_14_Scale, *groupBox_Combination_rules;
    QComboBox *comboBox_sigma, *comboBox_epsilon;
    QCheckBox* checkBox_Rm_to_0;
};

class Panel_force_field : public Panel,
                          public Ui_Panel_force_field,
                          public Model_singleton_view,
                          public Dynamic_singleton<Panel_force_field>
{
    Q_OBJECT

public:
    Panel_force_field();
    void renew_current_model(Model& model) override;
    void renew(Model_event::Hint hint) override;

public slots:
    void set_FF(const QString& name);
    void set_dielectric_permittivity(double value);
    void set_14_Electrostatic(double value);
    void set_14_VdW(double value);
    void set_Rm(double value);
    void set_Rm_to_0(bool on);
    void set_I(double value);

private:
    Force_field& force_field();
};

} // namespace CX
