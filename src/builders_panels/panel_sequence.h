// The sequence panel: builds a chain of residues in the current model from a text of residue
// aliases, taking the residue library's chain type and the conformations from the
// sequence-editor panel beside it; the two panels open and close together.
#pragma once

#include "shell/panel.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QPushButton;
class QTextEdit;
class QVBoxLayout;

namespace CX
{

class Ui_Panel_sequence
{
public:
    void setupUi(QWidget* panel);

    QVBoxLayout* vboxLayout;
    QFrame* frame;
    QHBoxLayout* hboxLayout;
    QPushButton* pushButton_Apply;
    QCheckBox* checkBox_Auto_apply;
    QPushButton* pushButton_Cancel;
    QComboBox* comboBox_Alias;
    QTextEdit* textEdit;
};

class Panel_sequence : public Panel, public Ui_Panel_sequence, public Dynamic_singleton<Panel_sequence>
{
    Q_OBJECT

public:
    Panel_sequence();

    // Inserts the alias of the residue file "<name>.cxm" of the chain type at the text cursor,
    // then builds when "Auto" is checked.
    void insert_residue(const Text& name);

public slots:
    // Builds the text's residues onto the current model's last chain; nothing is built unless the
    // whole text reads as aliases.
    void apply();
    void cancel();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool short_aliases() const;
    void build();
    void insert_alias(const Text& file);
};

} // namespace CX
