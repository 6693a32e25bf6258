// The selection panel: the form for choosing atoms by model, stored selection, group, chain,
// residue, molecule and atom criteria. Its controls keep their own state and act on nothing:
// atoms are selected in the 3-D views and through the Select menu.
#pragma once

#include "shell/panel.h"

class QCheckBox;
class QColumnView;
class QComboBox;
class QGroupBox;
class QLabel;
class QListView;
class QPushButton;
class QSpinBox;
class QToolBox;
class QVBoxLayout;

namespace CX
{

class Ui_Panel_select
{
public:
    void setupUi(QWidget* panel);

    QVBoxLayout* vboxLayout;
    QLabel *label_2, *label;
    QComboBox *comboBox_2, *comboBox;
    QToolBox* toolBox;
    QWidget *Models, *Selection, *Groups, *Chains, *Residues, *Molecules, *Atoms;
    QListView *listView_2, *listView_5, *listView_4, *listView, *listView_3, *listView_6;
    QPushButton *pushButton_Keep, *pushButton_Make_from_selection, *pushButton_Clashed, *pushButton_Default,
        *pushButton_Clear, *pushButton_Apply;
    QCheckBox *checkBox_Hydrophobic, *checkBox_Hydrophilic, *checkBox_No, *checkBox_Plus, *checkBox_Minus,
        *checkBox_Water, *checkBox_Ions, *checkBox_Chain, *checkBox_One_piece, *checkBox_CON, *checkBox_H, *checkBox_SP,
        *checkBox_Others, *checkBox_Backbone, *checkBox_Leaf, *checkBox_All, *checkBox_Subset;
    QGroupBox* groupBox_Charge;
    QSpinBox *spinBox_from_Residue, *spinBox_to_Residue, *spinBox_from_Molecule, *spinBox_to_Molecule,
        *spinBox_from_Atom, *spinBox_to_Atom;
    QColumnView* columnView;
};

class Panel_select : public Panel, public Ui_Panel_select, public Dynamic_singleton<Panel_select>
{
    Q_OBJECT

public:
    Panel_select();
};

} // namespace CX
