// The NWChem panel: the options of an NWChem calculation on the current model, from the run
// type to the number of processes, with the run bar driving its Tune, Start, Run and Stop. The
// calculation itself (input, run, output reader) lives in Nwchem_calculation.
#pragma once

#include "quantum/quantum_calculation.h"
#include "quantum/quantum_panel.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace CX
{

// The form: one public pointer per widget and layout, named as the form names them.
class Ui_Panel_NWChem
{
public:
    void setupUi(QWidget* panel);
    void retranslateUi(QWidget* panel);

    QVBoxLayout* verticalLayout_3;
    QComboBox* comboBox_RUNTYP;
    QStackedWidget* stackedWidget;
    QWidget* Energy;
    QWidget* Electrostatics;
    QVBoxLayout* verticalLayout;
    QGridLayout* gridLayout;
    QHBoxLayout *horizontalLayout_6, *horizontalLayout_7, *horizontalLayout_8, *horizontalLayout_9;
    QLabel *label_probe, *label_3, *label_VDWINC, *label_5, *label_2, *label_6, *label, *label_4;
    QDoubleSpinBox *doubleSpinBox_probe, *doubleSpinBox_range, *doubleSpinBox_spacing, *doubleSpinBox_factor;
    QFrame* frame_3;
    QGridLayout* gridLayout_4;
    QCheckBox* checkBox_restrain;
    QRadioButton *radioButton_harmonic, *radioButton_hyperbolic;
    QDoubleSpinBox *doubleSpinBox_spacing_restrain_harmonic, *doubleSpinBox_spacing_restrain_hyperbolic;
    QLabel *label_8, *label_7;
    QCheckBox* checkBox_zero_H;
    QWidget* Optimize;
    QVBoxLayout* verticalLayout_2;
    QLabel *label_Gradient, *label_Gradient_2, *label_NSTEP;
    QLineEdit* lineEdit_Gradient;
    QHBoxLayout* horizontalLayout;
    QSpinBox* spinBox_NSTEP;
    QFrame* frame_2;
    QVBoxLayout* verticalLayout_5;
    QHBoxLayout* horizontalLayout_2;
    QComboBox *comboBox_Task, *comboBox_DFT;
    QCheckBox* checkBox_DFT_D3;
    QListWidget* listWidget_Basis;
    QFrame* frame;
    QGridLayout* gridLayout_2;
    QHBoxLayout *horizontalLayout_3, *horizontalLayout_4, *horizontalLayout_5, *horizontalLayout_10,
        *horizontalLayout_11;
    QLabel *label_Calc, *label_Charge, *label_9, *label_10;
    QComboBox* comboBox_Calc;
    QCheckBox *checkBox_UHF, *checkBox_COSMO, *checkBox_SBKJC, *checkBox_processes;
    QSpinBox *spinBox_Charge, *spinBox_Open, *spinBox_processes;
    QDoubleSpinBox* doubleSpinBox_COSMO;
    QFrame* frame_4;
};

class Panel_NWChem : public Quantum_panel, public Ui_Panel_NWChem, public Dynamic_singleton<Panel_NWChem>
{
    Q_OBJECT

public:
    Panel_NWChem();

    // The options as the form shows them now.
    Nwchem_options options() const;
    Text operation_keyword() const { return nwchem_operation_keyword(options()); }
    Text convergence_keyword() const { return nwchem_convergence_keyword(options()); }
    bool D3_applicable() const;
    Text basis_kind() const;

    Nwchem_calculation calculation;

public slots:
    void show_options(const QString& page);
    // Stops a run in progress; otherwise tunes and starts.
    void run() override;
    // Writes the input for the current model.
    void tune() override;
    // Runs NWChem on the input in the work folder.
    void start() override;
    void stop() override;

protected slots:
    // The functional and D3 controls for "DFT" only.
    void task(const QString& method);
    // D3 enabled for the functionals that take it.
    void D3(const QString& functional);
};

} // namespace CX
