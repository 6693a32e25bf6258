// Dialog_choose: a modal list from which the user picks one text; the message sink's choose
// operations run it over the main window.
#pragma once

#include "core/text.h"

#include <QDialog>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace CX
{

class Ui_Dialog_choose
{
public:
    void setup_ui(QDialog* dialog);

    QVBoxLayout* vboxLayout;
    QLabel* label;
    QListWidget* listWidget;
    QPushButton* pushButton_OK;
    QPushButton* pushButton_Cancel;
};

class Dialog_choose : public QDialog, public Ui_Dialog_choose
{
    Q_OBJECT

public:
    // The prompt above one row per text, in order; no row is current at first.
    Dialog_choose(const Text& prompt, const std::vector<Text>& texts, QWidget* parent);

    // The current row, -1 when there is none.
    int selected_row() const;
    // The text of the current row; empty when there is none.
    Text selected_text() const;
};

} // namespace CX
