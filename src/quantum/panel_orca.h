// The ORCA panel: the options of an ORCA calculation on the current model, with the basis list
// rebuilt for each method and functional, and the run bar driving its Tune, Start, Run and Stop.
// The calculation itself (input, run, output reader) lives in Orca_calculation.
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
class QSpinBox;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace CX
{

// The form: one public pointer per widget and layout, named as the form names them.
class Ui_Panel_ORCA
{
public:
    void setupUi(QWidget* panel);
    void retranslateUi(QWidget* panel);

    QVBoxLayout* verticalLayout;
    QComboBox* comboBox_RUNTYP;
    QStackedWidget* stackedWidget;
    QWidget *Energy, *Optimize;
    QGridLayout* gridLayout;
    QLabel *label_Gradient, *label_Gradient_2, *label_NSTEP;
    QLineEdit* lineEdit_Gradient;
    QSpinBox* spinBox_NSTEP;
    QFrame* frame_2;
    QHBoxLayout* horizontalLayout;
    QComboBox *comboBox_Task, *comboBox_DFT;
    QCheckBox *checkBox_DFT_D3, *checkBox_BJ;
    QListWidget* listWidget_Basis;
    QFrame* frame;
    QVBoxLayout* verticalLayout_2;
    QLabel* label_Calc;
    QComboBox* comboBox_Calc;
    QCheckBox *checkBox_KDIIS, *checkBox_VerySlowConv, *checkBox_SlowConv;
    QFrame* frame_3;
    QVBoxLayout* verticalLayout_3;
    QCheckBox* checkBox_Stuttgart_Dresden;
    QLabel *label_Charge, *label_9;
    QSpinBox *spinBox_Charge, *spinBox_Open;
    QCheckBox *checkBox_UHF, *checkBox_COSMO;
    QComboBox* comboBox_COSMO_solvent;
    QLabel *label_maxiter, *label_Memory, *label_Mb, *label;
    QSpinBox* spinBox_maxiter;
    QDoubleSpinBox* doubleSpinBox_Memory;
    QFrame* frame_processes;
    QSpinBox* spinBox_processes;
};

class Panel_ORCA : public Quantum_panel, public Ui_Panel_ORCA, public Dynamic_singleton<Panel_ORCA>
{
    Q_OBJECT

public:
    Panel_ORCA();

    // The options as the form shows them now.
    Orca_options options() const;
    bool D3_applicable() const;

    Orca_calculation calculation;

public slots:
    void show_options(const QString& page);
    // Stops a run in progress; otherwise tunes and starts.
    void run() override;
    // Writes the input for the current model.
    void tune() override;
    // Runs ORCA on the input in the work folder.
    void start() override;
    void stop() override;

protected slots:
    // The functional, D3 and BJ controls for "DFT" only; then the basis list.
    void task(const QString& method);
    // The basis list, then D3 and BJ enabled for the functionals that take D3.
    void D3(const QString& functional);
    void Stuttgart_Dresden(int state);

private:
    // The basis sets of the method, functional and core-potential choice; the chosen one stays
    // when the new list has it.
    void fill_basis_list();
};

} // namespace CX
