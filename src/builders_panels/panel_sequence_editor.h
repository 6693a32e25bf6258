// The sequence-editor panel: the residue library browser beside the sequence panel. It lists the
// chain types (sub-folders of the library), one button per residue file of the chosen type, the
// type's conformation files, and the number and torsions of the conformation that the next
// residue built takes.
#pragma once

#include "core/own.h"
#include "forcefield/torsion_list.h"
#include "shell/panel.h"

#include <QDir>

class QAction;
class QFrame;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QSpinBox;
class QTableWidget;
class QVBoxLayout;

namespace CX
{

class Model;

class Ui_Panel_sequence_editor
{
public:
    void setupUi(QWidget* panel);

    QHBoxLayout* hboxLayout;
    QListWidget* listWidget_Chain_type;
    QFrame* frame_Residues;
    QVBoxLayout* vboxLayout;
    QWidget* widget_Residues;
    QListWidget* listWidget_Conformational_type;
    QVBoxLayout* vboxLayout1;
    QHBoxLayout* hboxLayout1;
    QSpinBox* spinBox_Conformation_N;
    QLabel* label_Conformations_range;
    QTableWidget* tableWidget_Conformation;
};

class Panel_sequence_editor : public Panel,
                              public Ui_Panel_sequence_editor,
                              public Dynamic_singleton<Panel_sequence_editor>
{
    Q_OBJECT

public:
    Panel_sequence_editor();
    ~Panel_sequence_editor() override;

    // The folder whose sub-folders are the chain types (the residue library at first).
    QDir folder;
    // The conformations of the current conformational type, as last read.
    Torsion_list& conformations() { return conformations_; }

public slots:
    void change_repository(QListWidgetItem* item);
    void renew_chain_type();
    void renew_residues();
    void renew_conformational_type();
    void renew_conformation_N();
    void renew_conformation();
    void add_residue(QAction* action);
    // The chain-type folder: the folder entered into the current chain type, else the folder.
    QDir repository();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void clear_conformation();

    Own<Model> conformation_model_;
    Torsion_list conformations_;
};

} // namespace CX
