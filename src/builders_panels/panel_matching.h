// The matching panel: turns a model read from a structure file into one the force field can use,
// step by step (fine types from the PDB names, removal of the atoms left untyped, hydrogens), each
// step a row with a check box and a "Do" button; a theme presets which steps "Do checked" runs.
#pragma once

#include "shell/panel.h"

#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QPushButton;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

namespace CX
{

class Ui_Panel_matching
{
public:
    void setupUi(QWidget* panel);

    QVBoxLayout* vboxLayout;
    QComboBox* comboBox;
    QFrame *frame_chain, *frame_pdb_types, *frame_neighbours, *frame_remove_unknowns, *frame_set_torsiones,
        *frame_Add_hydrogens, *frame_Optimize_hydrogens, *frame_Reorder_atoms;
    QCheckBox *checkBox_chain, *checkBox_pdb_types, *checkBox_neighbours, *checkBox_remove_unknowns,
        *checkBox_set_torsiones, *checkBox_Add_hydrogens, *checkBox_Optimize_hydrogens, *checkBox_Reorder_atoms;
    QToolButton *toolButton_chain, *toolButton_pdb_types, *toolButton_neighbours, *toolButton_remove_unknowns,
        *toolButton_set_torsiones, *toolButton_Add_hydrogens, *toolButton_Optimize_hydrogens, *toolButton_Reorder_atoms;
    QSpinBox* spinBox_neighbours;
    QPushButton* pushButton_Do_checked;

    // The eight step rows in the order "Do checked" runs them.
    std::array<QCheckBox*, 8> step_checks() const;
    std::array<QToolButton*, 8> step_buttons() const;
};

class Panel_matching : public Panel, public Ui_Panel_matching, public Dynamic_singleton<Panel_matching>
{
    Q_OBJECT

public:
    Panel_matching();

    // Brings the panel to front with the theme box on the theme (its check boxes set only when
    // the box changes).
    static void show_theme(const QString& theme);

public slots:
    void set_theme(const QString& theme);
    void pdb_types();
    void remove_unknowns();
    void add_hydrogen();
    void reorder_atoms();
    void do_checked();
};

} // namespace CX
