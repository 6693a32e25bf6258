/*
 * Browses the residue folders and holds the conformations that the sequence panel builds with. The
 * refreshes form a cascade: chain types, residue buttons, conformational types, conformation
 * number, torsion table; a choice enters it at its own stage and runs on to the end. The chosen
 * folder is not stored but derived by repository() from the folder member and the list's current
 * item. A clicked residue button goes to the sequence panel, which in turn reads the folder, the
 * conformations and the number from here.
 */
#include "builders_panels/panel_sequence_editor.h"

#include "builders_panels/form.h"
#include "builders_panels/panel_sequence.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "core/user.h"
#include "formats/corvex_file.h"
#include "model/model.h"
#include "shell/number_field.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace CX
{

using form::make;

void Ui_Panel_sequence_editor::setupUi(QWidget* panel)
{
    form::begin(panel, "Panel_sequence_editor", 430, 199);
    hboxLayout = new QHBoxLayout(panel);
    hboxLayout->setObjectName("hboxLayout");
    listWidget_Chain_type = make<QListWidget>(panel, "listWidget_Chain_type");
    listWidget_Chain_type->setMinimumSize(100, 150);
    frame_Residues = make<QFrame>(panel, "frame_Residues");
    frame_Residues->setFrameShape(QFrame::NoFrame);
    frame_Residues->setFrameShadow(QFrame::Raised);
    vboxLayout = new QVBoxLayout(frame_Residues);
    vboxLayout->setObjectName("vboxLayout");
    vboxLayout->setContentsMargins(2, 0, 2, 0);
    widget_Residues = make<QWidget>(frame_Residues, "widget_Residues");
    widget_Residues->setMinimumSize(10, 10);
    vboxLayout->addWidget(widget_Residues);
    listWidget_Conformational_type = make<QListWidget>(panel, "listWidget_Conformational_type");
    vboxLayout1 = new QVBoxLayout;
    vboxLayout1->setObjectName("vboxLayout1");
    hboxLayout1 = new QHBoxLayout;
    hboxLayout1->setObjectName("hboxLayout1");
    spinBox_Conformation_N = make<Whole_number_field>(panel, "spinBox_Conformation_N");
    label_Conformations_range = make<QLabel>(panel, "label_Conformations_range", "TextLabel");
    hboxLayout1->addWidget(spinBox_Conformation_N);
    hboxLayout1->addWidget(label_Conformations_range);
    tableWidget_Conformation = make<QTableWidget>(panel, "tableWidget_Conformation");
    vboxLayout1->addLayout(hboxLayout1);
    vboxLayout1->addWidget(tableWidget_Conformation);
    hboxLayout->addWidget(listWidget_Chain_type);
    hboxLayout->addWidget(frame_Residues);
    hboxLayout->addWidget(listWidget_Conformational_type);
    hboxLayout->addLayout(vboxLayout1);
    form::show_top_widgets(panel);
}

Panel_sequence_editor::Panel_sequence_editor()
    : Panel("Chain", "middle"), folder(repository_folder().to_QString()),
      conformation_model_(prototype<Model>().clone())
{
    setupUi(this);
    tableWidget_Conformation->setColumnCount(2);
    tableWidget_Conformation->horizontalHeader()->hide();
    tableWidget_Conformation->verticalHeader()->hide();
    connect(listWidget_Chain_type, &QListWidget::itemDoubleClicked, this, &Panel_sequence_editor::change_repository);
    connect(listWidget_Chain_type, &QListWidget::itemClicked, this, &Panel_sequence_editor::renew_residues);
    connect(listWidget_Conformational_type, &QListWidget::currentItemChanged, this,
            &Panel_sequence_editor::renew_conformation_N);
    connect(spinBox_Conformation_N, &QSpinBox::valueChanged, this, &Panel_sequence_editor::renew_conformation);
    renew_chain_type();
}

Panel_sequence_editor::~Panel_sequence_editor() = default;

// Steps into the current item on a copy, so the folder member itself stays. With no current item
// "." keeps the copy in place, and with ".." current the result is the parent folder.
QDir Panel_sequence_editor::repository()
{
    QDir chain_type = folder;
    const QListWidgetItem* current = listWidget_Chain_type->currentItem();
    chain_type.cd(current != nullptr ? current->text() : QString("."));
    return chain_type;
}

void Panel_sequence_editor::change_repository(QListWidgetItem* item)
{
    // The text is used before the refresh, since renew_chain_type() clears the list and so deletes
    // the item.
    folder.cd(item->text());
    renew_chain_type();
}

void Panel_sequence_editor::renew_chain_type()
{
    // Clearing leaves no current item, so repository() is then the folder itself and the buttons
    // show the residue files lying directly in it.
    listWidget_Chain_type->clear();
    // The library's chain types; ".." leads back up from a folder entered below the library.
    if (QDir(repository_folder().to_QString()).canonicalPath() != folder.canonicalPath())
        listWidget_Chain_type->addItem("..");
    listWidget_Chain_type->addItems(folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name));
    renew_residues();
}

void Panel_sequence_editor::renew_residues()
{
    QWidget* buttons = new QWidget(frame_Residues);
    buttons->setObjectName("widget_Residues");
    // replaceWidget() returns the old layout item, which the caller owns. Deleting that leaves the
    // widget alive, so the widget needs its own delete, which takes its buttons and their actions
    // along.
    delete vboxLayout->replaceWidget(widget_Residues, buttons);
    delete widget_Residues;
    widget_Residues = buttons;
    buttons->show();
    auto* grid = new QGridLayout(buttons);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(5);
    const QStringList files = repository().entryList({"*.cxm"}, QDir::Files, QDir::Name);
    for (int i = 0; i < files.size(); ++i) {
        auto* button = new QToolButton(buttons);
        button->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
        // The action's text is the file name up to its first dot, "Ser" for "Ser.cxm";
        // add_residue() passes it on and insert_residue() adds the extension again.
        button->setDefaultAction(new QAction(files[i].section('.', 0, 0), button));
        connect(button, &QToolButton::triggered, this, &Panel_sequence_editor::add_residue);
        // Four buttons to a row: the sixteenth file, i = 15, lands in row 3, column 3.
        grid->addWidget(button, i / 4, i % 4);
    }
    renew_conformational_type();
}

void Panel_sequence_editor::renew_conformational_type()
{
    listWidget_Conformational_type->clear();
    for (const QString& file : repository().entryList({"*.conf"}, QDir::Files, QDir::Name))
        listWidget_Conformational_type->addItem(file.section('.', 0, 0));
    // Called directly because the list's signal fires only when the current item changes, and the
    // refilled list has none; the default file is then looked for.
    renew_conformation_N();
}

void Panel_sequence_editor::renew_conformation_N()
{
    // Signals stay blocked to the end, so resetting the value and the maximum does not call
    // renew_conformation() halfway; the call at the bottom fills the table once.
    const QSignalBlocker blocker(spinBox_Conformation_N);
    spinBox_Conformation_N->setValue(0);
    for (QWidget* widget :
         {static_cast<QWidget*>(spinBox_Conformation_N), static_cast<QWidget*>(label_Conformations_range),
          static_cast<QWidget*>(tableWidget_Conformation)})
        widget->setEnabled(true);
    const QListWidgetItem* current = listWidget_Conformational_type->currentItem();
    const QString file =
        repository().absoluteFilePath(current != nullptr ? current->text() + ".conf" : QString("- default -.conf"));
    // Emptied first: if the file is missing or reading it throws, the count is 0 and
    // clear_conformation() disables the controls, which tells Panel_sequence::build() to use no
    // conformations.
    conformations_.clear();
    if (QFileInfo(file).isFile())
        run_for_user([&] {
            // The reader gets the panel's own model, so that reading a conformation file does not
            // involve the current model.
            Corvex_file reader(&conformation_model_());
            reader.read(Text(file));
            conformations_ = reader.torsions();
        });
    const int count = conformations_.conformation_count();
    if (count == 0) {
        clear_conformation();
        return;
    }
    // Numbers run from 0: two conformations give a maximum of 1 beside the label "of 2".
    spinBox_Conformation_N->setMaximum(count - 1);
    label_Conformations_range->setText(QCoreApplication::translate("Panel_sequence_editor", "of %1").arg(count));
    renew_conformation();
}

void Panel_sequence_editor::renew_conformation()
{
    tableWidget_Conformation->setRowCount(0);
    // start() goes to the chosen conformation and next() moves through its torsions until none is
    // left; the position is kept in conformations_ itself.
    conformations_.start(spinBox_Conformation_N->value());
    for (; conformations_.is_valid(); conformations_.next()) {
        Text name;
        double radians;
        conformations_.current(name, radians);
        const int row = tableWidget_Conformation->rowCount();
        tableWidget_Conformation->setRowCount(row + 1);
        tableWidget_Conformation->setItem(row, 0, new QTableWidgetItem(name.to_QString()));
        // Torsions come in radians and are shown in degrees: about -0.9948 becomes -57.
        tableWidget_Conformation->setItem(row, 1,
                                          new QTableWidgetItem(QString("%1").arg(radians * 180 / 3.141592653589793)));
    }
    tableWidget_Conformation->resizeColumnsToContents();
}

void Panel_sequence_editor::add_residue(QAction* action)
{
    Panel_sequence::instance()->insert_residue(Text(action->text()));
}

void Panel_sequence_editor::clear_conformation()
{
    // The caller's blocker is still in force; this one restores the state it found, so the signals
    // stay blocked after the return.
    const QSignalBlocker blocker(spinBox_Conformation_N);
    spinBox_Conformation_N->setValue(0);
    spinBox_Conformation_N->setEnabled(false);
    label_Conformations_range->clear();
    label_Conformations_range->setEnabled(false);
    tableWidget_Conformation->setRowCount(0);
    tableWidget_Conformation->setEnabled(false);
}

// The counterpart of Panel_sequence::closeEvent(); existing() gives null once the other panel is
// gone.
void Panel_sequence_editor::closeEvent(QCloseEvent* event)
{
    if (Panel_sequence* sequence = Panel_sequence::existing())
        sequence->close();
    Panel::closeEvent(event);
}

} // namespace CX
