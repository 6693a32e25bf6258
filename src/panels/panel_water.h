// The water panel: the flexible SPC water of the current model, the eight parameters of its
// intramolecular potential, each taken as soon as it is edited unless it makes no potential, and
// the parameter sets "Toukan-Rahman" and "Nikitin", which also set the water charges and the water
// types' van der Waals pairs. The values live in the model's main interaction.
#pragma once

#include "model/model_singleton_view.h"
#include "shell/number_field.h"
#include "shell/panel.h"

class QComboBox;
class QFrame;
class QLabel;

namespace CX
{

struct Flexible_water_parameters;

class Ui_Panel_Water
{
public:
    void setupUi(QWidget* panel);

    QLabel *label_FlexibleSPC, *label, *label_3;
    QComboBox* comboBox;
    QFrame *frame_2, *frame;
    Number_field *doubleSpinBox_rho, *doubleSpinBox_a, *doubleSpinBox_b, *doubleSpinBox_c, *doubleSpinBox_d,
        *doubleSpinBox_ReqvOH, *doubleSpinBox_ReqvHH, *doubleSpinBox_RlimOH;
    // Why the last value or parameter set was not taken.
    Field_message* message;
};

class Panel_Water : public Panel,
                    public Ui_Panel_Water,
                    public Model_singleton_view,
                    public Dynamic_singleton<Panel_Water>
{
    Q_OBJECT

public:
    Panel_Water();

public slots:
    void choose(const QString& name);
    void set_rho(double value);
    void set_a(double value);
    void set_b(double value);
    void set_c(double value);
    void set_d(double value);
    void set_ReqvOH(double value);
    void set_ReqvHH(double value);
    void set_RlimOH(double value);
    // Shows the current model's parameters; the choice of set stays as it is.
    void renew();

public:
    void renew_current_model(Model& model) override;
    void renew(Model_event::Hint hint) override;

private:
    // Takes the parameters with one of them changed; Text when they make no potential.
    void change(double Flexible_water_parameters::*field, double value);
    void check_box(Number_field* box, double Flexible_water_parameters::*field);
};

} // namespace CX
