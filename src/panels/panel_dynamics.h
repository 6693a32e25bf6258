// The dynamics panel: the integrator with its inner steps, the barostat, the thermostat, the
// temperature, pressure, time step, run length and minimum atomic mass of a molecular-dynamics
// run of the current model, each written into the model's current simulator at once and read
// back by renew; and the run road of the main window's Tune, Run, Start and Stop controls.
#pragma once

#include "model/model_singleton_view.h"
#include "panels/run_panel.h"
#include "shell/number_field.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace CX
{

class MD_simulator;

// The form: one public pointer per widget, named as the form names them.
class Ui_Panel_dynamics
{
public:
    void setupUi(QWidget* panel);

    QVBoxLayout* verticalLayout_9;
    QComboBox* Tool;
    QPushButton* pushButton_Options;
    QFrame* frame_min_mass;
    QCheckBox* checkBox_min_mass;
    QDoubleSpinBox* doubleSpinBox_min_mass;
    QGroupBox* groupBox_Integrator;
    QFrame* frame_Integrator;
    QComboBox* comboBox_Integrator;
    QLabel* label_Integrator;
    QGroupBox* groupBox_Inner_steps;
    QGridLayout* gridLayout;
    QLabel *label_steps, *label_R;
    QLabel *label_inner_steps, *label_inner_steps_2, *label_inner_steps_3, *label_inner_steps_4;
    QSpinBox *spinBox_Inner_steps, *spinBox_Inner_steps_2, *spinBox_Inner_steps_3, *spinBox_Inner_steps_4;
    QDoubleSpinBox *doubleSpinBox_R, *doubleSpinBox_R_2, *doubleSpinBox_R_3;
    QToolButton* toolButtonv_Integrator;
    QGroupBox* groupBox_Barostat;
    QDoubleSpinBox* doubleSpinBox_Pressure;
    QCheckBox* checkBox_Barostat;
    QLabel *label_Barostat_Tau, *label_Barostat;
    QDoubleSpinBox* doubleSpinBox_Barostat_Tau;
    QToolButton* toolButtonv_Barostat;
    QGroupBox* groupBox_Thermostat;
    Number_field* doubleSpinBox_Temperature;
    Field_message* message_Temperature;
    QCheckBox* checkBox_Thermostat;
    QComboBox* comboBox_Thermostat;
    QStackedWidget* stackedWidget_Thermostat;
    QWidget *Bussi_Donadio_Parrinello, *Nose_Hoover, *Andersen, *Berendsen, *Lowe, *Isokinetic;
    QDoubleSpinBox *doubleSpinBox_Tau_Bussi_Donadio_Parrinello, *doubleSpinBox_Tau_Nose, *doubleSpinBox_Nu,
        *doubleSpinBox_Tau, *doubleSpinBox_Nu_Lowe;
    QFrame* frame_Thermostat_flags;
    QCheckBox *checkBox_per_atom, *checkBox_lights_only;
    QCheckBox* checkBox_Renew_velocities;
    QCheckBox* checkBox_Remove_COM_motion;
    QToolButton* toolButtonv_Thermostat;
    QGroupBox* groupBox_Steps;
    QLabel *textLabe_Time_per_long_step, *textLabe_Time_per_long_step_2;
    Number_field* doubleSpinBox_Time_per_long_step;
    Field_message* message_Time_per_long_step;
    QLabel *textLabel_Duration, *textLabel_Duration_2;
    Number_field* doubleSpinBox_Duration;
    Field_message* message_Duration;
    QCheckBox* checkBox_Elaborated;
};

class Panel_dynamics : public Run_panel,
                       public Ui_Panel_dynamics,
                       public Model_singleton_view,
                       public Dynamic_singleton<Panel_dynamics>
{
    Q_OBJECT

public:
    Panel_dynamics();

    void activate(bool on) override;
    void renew_current_model(Model& model) override;
    void renew(Model_event::Hint hint) override;

public slots:
    void set_tool(const QString& name);
    void set_integrator(const QString& item);
    void set_inner_steps(int n);
    void set_inner_steps_2(int n);
    void set_inner_steps_3(int n);
    void set_inner_steps_4(int n);
    void set_R(double r);
    void set_R_2(double r);
    void set_R_3(double r);
    void barostat(int state);
    void set_pressure(double atm);
    void set_barostat_Tau(double ps);
    void thermostat(int state);
    void setup_thermostat(const QString& name);
    void show_thermostat(const QString& name);
    void set_temperature(double kelvin);
    void set_steps(double);
    void set_response_constant(double value);
    void check_full_control(int);
    void integrator_full_control(bool on);
    void barostat_full_control(bool on);
    void thermostat_full_control(bool on);
    void full_control(bool on);
    void turn_per_atom(int state);
    void turn_lights_only(int state);
    void turn_min_mass(int state);
    void set_min_mass(double amu);
    void renew();

    // tune, then start unless tune failed.
    void run() override;
    // Prepares the current model and simulator; reports "Ready to run".
    void tune() override;
    // Runs the current simulator to its end with the event pump and monitor refresh hooked in.
    void start() override;
    // Asks the run in progress to stop.
    void stop() override;

private:
    // The current simulator of the current model.
    MD_simulator& simulator();
    // Prepares the run; false when it failed (the failure is reported).
    bool prepare();
    void connect_form();
    void show_inner_steps();
    void show_thermostat_settings(MD_simulator& s);
    void show_run_length(MD_simulator& s);
    // Writes the value into the current integrator's field of inner steps or radius, if it has one.
    void set_inner(int row, int n);
    void set_radius(int index, double r);
};

} // namespace CX
