// The crystal panel: edits the current model's cell (lattice parameters or vectors, held to a
// crystal system), the copies of the cell along a, b and c, whether the cell is the periodic
// box, and makes the copies part of the model. The values live in the model's crystal builder;
// showing them never changes the cell, only the user's edits do.
#pragma once

#include "model/crystal_system.h"
#include "model/model_singleton_view.h"
#include "shell/panel.h"

#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace CX
{

class Crystal_builder;

class Ui_Panel_build_crystal
{
public:
    void setupUi(QWidget* panel);

    QVBoxLayout* vboxLayout;
    QPushButton* pushButton_From_Fractional_to_Cartesian;
    QCheckBox* checkBox_Use_PBC;
    QFrame* frame_Lattice;
    QLabel* textLabel_Crystal_system;
    QComboBox* comboBox_Crystal_system;
    QGroupBox *groupBox, *groupBox_Lattice_vectors, *groupBox_;
    QLineEdit *lineEdit_mod_a, *lineEdit_mod_b, *lineEdit_mod_c, *lineEdit_alpha, *lineEdit_beta, *lineEdit_gamma;
    QLineEdit *lineEdit_ax, *lineEdit_ay, *lineEdit_az, *lineEdit_bx, *lineEdit_by, *lineEdit_bz, *lineEdit_cx,
        *lineEdit_cy, *lineEdit_cz;
    QFrame* frame;
    QCheckBox* checkBox_same_abc;
    QLineEdit *lineEdit_a_copies, *lineEdit_b_copies, *lineEdit_c_copies;
    QPushButton *pushButton_Apply, *pushButton_Select;
    QCheckBox* checkBox_Elaborated;

    // a, b, c, alpha, beta, gamma.
    std::array<QLineEdit*, 6> parameter_fields() const;
    // ax, ay, az, bx ... cz.
    std::array<QLineEdit*, 9> vector_fields() const;
    std::array<QLineEdit*, 3> copy_fields() const;
};

class Panel_build_crystal : public Panel,
                            public Model_singleton_view,
                            public Ui_Panel_build_crystal,
                            public Dynamic_singleton<Panel_build_crystal>
{
    Q_OBJECT

public:
    Panel_build_crystal();

    void renew_current_model(Model& model) override;
    void renew(Model_event::Hint hint) override;

public slots:
    void renew();
    // Shows the builder's cell, copies and periodic-box link; changes nothing.
    void update_panel();
    void set_crystal_system();
    void from_fractional_to_cartesian();
    void set_use_PBC(int state);
    void accept_lattice_paramiters();
    void accept_lattice_vectors();
    void accept_number_of_copies();
    void set_full_control(int state);
    void apply();
    void select();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Crystal_builder& builder();
    Lattice lattice_in_fields() const;
    void set_lattice(Lattice lattice);
    void show_rule();

    bool copies_pending = false;
};

} // namespace CX
