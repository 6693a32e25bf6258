// The solvation panel: switches the implicit solvent on and off and sets the parameters of its
// term: generalized Born or the Sheffield model, the Born-radius formula and its coefficients, the
// intrinsic radii, the non-polar term and the charge reduction. The values are the process-wide
// solvation settings, which every model reads when it computes; the panel keeps none of its own.
// In developer mode it also offers the Still method, the formula choice, φ, Shift, tanh and the
// solvation checks.
#pragma once

#include "shell/panel.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;

namespace CX
{

class Model;

class Ui_Panel_solvation
{
public:
    void setupUi(QWidget* panel);

    QCheckBox* checkBox_Implicit_water;
    QFrame* frame;
    QLabel* label_Reduced_charges;
    QDoubleSpinBox* doubleSpinBox_Reduced_charges;
    QComboBox* comboBox_Method;
    QStackedWidget* stackedWidget;
    QWidget *Sheffield, *GB, *Still;
    // The Sheffield page.
    QLabel *label_Article, *label_a_Sheffield, *label_b_Sheffield, *label_R_H_Sheffield;
    QPushButton *pushButton_Article_settings_1_neutral, *pushButton_Article_settings_2_charged,
        *pushButton_Settings_for_DNA;
    QDoubleSpinBox *doubleSpinBox_a_Sheffield, *doubleSpinBox_b_Sheffield, *doubleSpinBox_R_H_Sheffield;
    // The generalized-Born page.
    QGroupBox* groupBox_Born_radius;
    QRadioButton *radioButton_lIr6, *radioButton_exp24, *radioButton_expN, *radioButton_rN, *radioButton_r8I12;
    QLabel *label_exp24, *label_expN, *label_rN, *label_r8I12;
    QLabel *label_N, *label_F, *label_Phi, *label_a, *label_b, *label_Shift, *label_R_H;
    QDoubleSpinBox *doubleSpinBox_N, *doubleSpinBox_F, *doubleSpinBox_Phi, *doubleSpinBox_a, *doubleSpinBox_b,
        *doubleSpinBox_Shift, *doubleSpinBox_R_H;
    QCheckBox *checkBox_modify_radii, *checkBox_Tinker_radii;
    QGroupBox* groupBox_Radii_enlarged_by;
    QDoubleSpinBox *doubleSpinBox_N_HO_HN_Cl_enlarged_by, *doubleSpinBox_S_enlarged_by;
    // The Still page.
    QGroupBox* groupBox_Born_radius_Still;
    QToolButton *toolButton_Still, *toolButton_Meirovitch;
    QDoubleSpinBox *doubleSpinBox_Phi_Still, *doubleSpinBox_P1, *doubleSpinBox_P2, *doubleSpinBox_P3,
        *doubleSpinBox_P4, *doubleSpinBox_P5, *doubleSpinBox_Shift_Still, *doubleSpinBox_R_H_Still;
    QCheckBox *checkBox_R_H_Still, *checkBox_FF_radii, *checkBox_1_4;
    // The non-polar term.
    QGroupBox* groupBox_Nonpolar_solvation;
    QDoubleSpinBox *doubleSpinBox_sigma, *doubleSpinBox_R_probe, *doubleSpinBox_Power;
    QCheckBox* checkBox_ignore_HNO;
    // Developer mode.
    QCheckBox* checkBox_tanh;
    QDoubleSpinBox* doubleSpinBox_tanh;
    QPushButton* pushButton_Check;
    QComboBox* comboBox_Check;

private:
    void setup_Sheffield_page();
    void setup_GB_page();
    void setup_Still_page();
    void setup_nonpolar_group(QWidget* panel);
};

class Panel_solvation : public Panel, public Ui_Panel_solvation, public Dynamic_singleton<Panel_solvation>
{
    Q_OBJECT

public:
    Panel_solvation();

    // The solvation checks with the named force field: each writes its table into the report
    // folder.
    void check(const char* force_field);
    void check_AARes(const char* force_field);
    void calc(Model& model, const char* force_field);

public slots:
    void set_method(const QString& method);
    void set_on(int state);
    void set_reduction(double factor);
    void set_lIr6(bool on);
    void set_rN(bool on);
    void set_expN(bool on);
    void set_exp24(bool on);
    void set_r8I12(bool on);
    void set_Sigma(double value);
    void set_N(double value);
    void set_F(double value);
    void set_Phi(double value);
    void set_a(double value);
    void set_b(double value);
    void set_Shift(double value);
    void set_Power(double value);
    void set_R_probe(double value);
    void set_R_H(double value);
    void set_ignore_HNO(int state);
    void set_modify_radii(int state);
    void set_Tinker_radii(int state);
    void set_N_HO_HN_Cl_enlargement(double value);
    void set_S_enlargement(double value);
    void set_Still();
    void set_Meirovitch();
    void set_P1(double value);
    void set_P2(double value);
    void set_P3(double value);
    void set_P4(double value);
    void set_P5(double value);
    void turn_tanh(int state);
    void set_tanh_alpha(double value);
    void set_Article_settings_1_neutral();
    void set_Article_settings_2_charged();
    void set_Settings_for_DNA();
    void set_a_Sheffield(double value);
    void set_b_Sheffield(double value);
    void set_R_H_Sheffield(double value);
    // Runs both checks with the force field chosen beside the button.
    void check();

private:
    void hide_developer_controls();
    void load_settings();
    void connect_controls();
    void connect_developer_controls();
    void show_N(bool shown);
};

} // namespace CX
