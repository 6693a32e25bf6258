// The Monte Carlo panel: hybrid Monte Carlo (HMC) and adaptive-temperature HMC of the current
// model on its Monte Carlo simulator, with the barostat, the temperature, the minimum atomic
// mass, the MD sub-steps per trial and the run length, the velocity flip, extra chances and the
// nested levels; and the run road of the main window's Tune, Run, Start and Stop controls.
#pragma once

#include "model/model_singleton_view.h"
#include "panels/run_panel.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QLabel;
class QSpinBox;
class QToolBox;

namespace CX
{

class ATHMC;
class HMC;
class MD_simulator_impl;

class Ui_Panel_Monte_Carlo
{
public:
    void setupUi(QWidget* panel);

    QFrame* frame_min_mass;
    QCheckBox* checkBox_min_mass;
    QDoubleSpinBox* doubleSpinBox_min_mass;
    QGroupBox* groupBox_Barostat;
    QDoubleSpinBox* doubleSpinBox_Pressure;
    QCheckBox* checkBox_Barostat;
    QLabel *label_Barostat_Tau, *label_Barostat;
    QDoubleSpinBox* doubleSpinBox_Barostat_Tau;
    QGroupBox* groupBox_Thermostat;
    QDoubleSpinBox* doubleSpinBox_Temperature;
    QToolBox* toolBox;
    QWidget *HybridMC, *ATHMC_page;
    QCheckBox *checkBox_adapt, *checkBox_adapt_ATHMC;
    QDoubleSpinBox *doubleSpinBox_Time_per_long_step, *doubleSpinBox_Time_per_long_step_ATHMC;
    QSpinBox *spinBox_md_steps_per_trial, *spinBox_md_steps_per_trial_ATHMC;
    QDoubleSpinBox *doubleSpinBox_Duration, *doubleSpinBox_Duration_ATHMC;
    QCheckBox* checkBox_xHMC;
    QSpinBox* spinBox_xHMC;
    QDoubleSpinBox *doubleSpinBox_Temperature_plus, *doubleSpinBox_c, *doubleSpinBox_Tau;
    QCheckBox* checkBox_c_auto;
    QGroupBox* groupBox_2;
    QCheckBox* checkBox_Flip_angle;
    QDoubleSpinBox* doubleSpinBox_Flip_angle;
    QGroupBox* groupBox_MTS_MC;
    QComboBox* comboBox_MTS_MC;
    QSpinBox *spinBox_inner_steps_MC, *spinBox_inner_steps_MC_2, *spinBox_inner_steps_MC_3;
    QDoubleSpinBox *doubleSpinBox_inner_Rm, *doubleSpinBox_inner_Rm_2, *doubleSpinBox_inner_Rm_3;
    QLabel* label_accepted;
    QGroupBox* groupBox_Steps;
    QSpinBox* spinBox_2;
};

class Panel_Monte_Carlo : public Run_panel,
                          public Ui_Panel_Monte_Carlo,
                          public Model_singleton_view,
                          public Dynamic_singleton<Panel_Monte_Carlo>
{
    Q_OBJECT

public:
    Panel_Monte_Carlo();

    // Also makes the Monte Carlo simulator the current one, even while another panel runs.
    void activate(bool on) override;
    void renew_current_model(Model& model) override;
    // The settings shown anew; a change of the model as a whole also makes the Monte Carlo
    // simulator the current one while the panel is in front.
    void renew(Model_event::Hint hint) override;

public slots:
    void set_method(int page);
    void turn_min_mass(int state);
    void set_min_mass(double amu);
    void barostat(int state);
    void set_pressure(double atm);
    void set_barostat_Tau(double ps);
    void thermostat(int state);
    void set_temperature(double kelvin);
    void set_steps(double);
    void set_md_steps_per_trial(int n);
    void set_c_auto(int state);
    void set_Temperature_plus(double kelvin);
    void set_c(double kcal_per_mol);
    void set_response_constant(double value);
    void set_xHMC(int state);
    void set_K(int k);
    void set_to_flip_angle(int state);
    void set_flip_angle(double degrees);
    void set_comboBox_MTS_MC(int index);
    void set_mc_steps_per_trial(int n);
    void set_mc_steps_per_trial_2(int n);
    void set_mc_steps_per_trial_3(int n);
    void set_inner_Rm(double r);
    void set_inner_Rm_2(double r);
    void set_inner_Rm_3(double r);
    // Makes the Monte Carlo simulator the current one and shows its settings.
    void renew();

    // tune, then start unless tune failed.
    void run() override;
    // Strips the model, gives the Monte Carlo simulator a disabled isokinetic thermostat, tunes it.
    void tune() override;
    // Runs the current simulator to its end, with the extra chances of the form.
    void start() override;
    void stop() override;

    // The Monte Carlo simulator of the current model.
    MD_simulator_impl& simulator();

private:
    // tune's work; false when it failed (the failure is reported).
    bool prepare();
    void connect_form();
    // The integrator of the Monte Carlo simulator as an HMC (or an ATHMC); null when it is
    // another kind.
    HMC* hmc();
    ATHMC* athmc();
    bool athmc_page() const;
    void show_settings();
    void show_athmc();
    void show_levels(HMC& integrator);
    void show_steps(HMC& integrator);
};

} // namespace CX
