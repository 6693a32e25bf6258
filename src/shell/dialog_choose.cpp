// The choice dialog.
#include "shell/dialog_choose.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace CX
{

// Builds a modal list dialog whose rows follow the order of the given texts, so a row is also an
// index into them: with three texts, picking the last gives 2. The constructor calls setup_ui
// first, since that creates the widgets it then fills and connects.
void Ui_Dialog_choose::setup_ui(QDialog* dialog)
{
    dialog->setObjectName("Dialog_choose");
    dialog->setWindowModality(Qt::WindowModal);
    dialog->resize(188, 277);
    dialog->setWindowTitle("Choose");
    vboxLayout = new QVBoxLayout(dialog);
    vboxLayout->setObjectName("vboxLayout");
    label = new QLabel("Choose", dialog);
    label->setObjectName("label");
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    vboxLayout->addWidget(label);
    listWidget = new QListWidget(dialog);
    listWidget->setObjectName("listWidget");
    vboxLayout->addWidget(listWidget);
    auto* buttons = new QHBoxLayout;
    buttons->setObjectName("hboxLayout");
    // Equal expanding spacers on both sides keep the two buttons centred.
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton_OK = new QPushButton("OK", dialog);
    pushButton_OK->setObjectName("pushButton_OK");
    buttons->addWidget(pushButton_OK);
    pushButton_Cancel = new QPushButton("Cancel", dialog);
    pushButton_Cancel->setObjectName("pushButton_Cancel");
    buttons->addWidget(pushButton_Cancel);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    vboxLayout->addLayout(buttons);
}

Dialog_choose::Dialog_choose(const Text& prompt, const std::vector<Text>& texts, QWidget* parent) : QDialog(parent)
{
    setup_ui(this);
    label->setText(prompt.to_QString());
    for (const Text& text : texts)
        listWidget->addItem(text.to_QString());
    listWidget->setCurrentRow(-1);
    connect(pushButton_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(pushButton_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Reads the list alone, not how the dialog ended: after Cancel it still gives the current row, so
// callers check the dialog's result first.
int Dialog_choose::selected_row() const { return listWidget->currentRow(); }

Text Dialog_choose::selected_text() const
{
    const QListWidgetItem* item = listWidget->currentItem();
    // The empty Text looks the same as a row whose text is empty; selected_row() tells the two
    // apart.
    return item != nullptr ? Text(item->text()) : Text();
}

} // namespace CX
