// The replica-exchange panel: a temperature ladder of models copied from the current one, the
// exchange period, attempts and run length of the program's replica exchange over every model
// of the project (or parallel dynamics without exchanges), and the run road of the main
// window's Tune, Run, Start and Stop controls.
#pragma once

#include "panels/run_panel.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace CX
{

class Ui_Panel_replica
{
public:
    void setupUi(QWidget* panel);

    QGroupBox* groupBox_Remote;
    QPushButton *pushButton_Peep, *pushButton_Upload;
    QComboBox* comboBox;
    QGroupBox* groupBox_Parts;
    QCheckBox *checkBox_Lambda, *checkBox_Part_1, *checkBox_Part_2;
    QComboBox* comboBox_Lambda;
    QPushButton *pushButton_Select_1, *pushButton_Select_2;
    QGroupBox* groupBox_Temperature;
    QDoubleSpinBox *doubleSpinBox_To_T, *doubleSpinBox_From_T;
    QGroupBox* groupBox_Replicate;
    QSpinBox* spinBox_Number;
    QPushButton* pushButton_Replicate;
    QGroupBox* groupBox_Exchange;
    QSpinBox *spinBox_Each_step, *spinBox_Attempts;
    QSpinBox* spinBox_Steps;
    QLabel* label_accepted;
};

class Panel_replica : public Run_panel, public Ui_Panel_replica, public Dynamic_singleton<Panel_replica>
{
    Q_OBJECT

public:
    Panel_replica();

    void activate(bool on) override;

public slots:
    void remote_peep() {}
    // "Replica exchange" restores the attempts kept while any other mode ran them at 0.
    void set_mode(const QString& mode);
    // At least 1: an exchange pass every that many steps.
    void set_exchange_per_step(int steps);
    void set_attempts(int attempts);
    void set_steps(int steps);
    // Saves the current model as "replica-0.cxm" in the work folder and opens copies of it for
    // the other temperatures of the ladder; a ladder that cannot be made is refused first.
    void replicate();
    void run() override;
    // Strips every model of the project and gives it velocities at its own temperature.
    void tune() override;
    // Runs the replica exchange to its end with the model windows minimised.
    void start() override;
    void stop() override;

private:
    // tune's work; false when it failed (the failure is reported).
    bool prepare();
    // Running: the model windows are tiled and minimised; idle: shown again.
    void minimise_model_windows(bool running);

    int saved_attempts_;
};

} // namespace CX
