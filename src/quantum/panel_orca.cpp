// The ORCA panel and its form.
#include "quantum/panel_orca.h"
#include "shell/number_field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace CX
{

namespace
{

// Builds the ORCA form, fills it, and turns its state into an Orca_options that run, tune and
// start copy into the calculation before passing on the current model. The basis list is the part
// that changes: it depends on the method, the functional and the Stuttgart-Dresden box, so a
// change to one of these leads through a slot to fill_basis_list, which rebuilds the list and
// tries to keep the selection. The constructor must therefore create the form first, then connect
// the signals, and finally call task once to bring list and controls into step.
QString tr(const char* text) { return QCoreApplication::translate("Panel_ORCA", text); }

// Returns the pointer with its own type, so that creation, naming and assignment to a typed member
// fit in one expression.
template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

// Lays the widgets out in the order given, in a row without a parent; the layout it is added to
// becomes its owner. The optional spacer goes after the first widget only, pushing the others to
// the right: {a, b, c} becomes a, space, b, c.
QHBoxLayout* row_of(std::initializer_list<QWidget*> widgets, bool spacer_after_first = false)
{
    auto* row = new QHBoxLayout;
    bool first = true;
    for (QWidget* widget : widgets) {
        row->addWidget(widget);
        if (first && spacer_after_first)
            row->addItem(new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        // Cleared at the end of each pass, so the spacer test can succeed only for the first
        // widget.
        first = false;
    }
    return row;
}

} // namespace

// The members are uninitialised pointers until this has run, so it comes before any other use of
// the form. Ownership of the widgets lies with their Qt parents.
void Ui_Panel_ORCA::setupUi(QWidget* panel)
{
    panel->setObjectName("Panel_ORCA");
    panel->resize(295, 609);
    panel->setMinimumWidth(295);
    panel->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    verticalLayout = named(new QVBoxLayout(panel), "verticalLayout");

    comboBox_RUNTYP = named(new QComboBox(panel), "comboBox_RUNTYP");
    comboBox_RUNTYP->setMinimumHeight(30);
    stackedWidget = named(new QStackedWidget(panel), "stackedWidget");
    stackedWidget->setMinimumWidth(50);
    stackedWidget->setFrameShape(QFrame::NoFrame);
    // A page without settings, added first and so at index 0. The object names of the pages are
    // more than labels, since options() hands them to the calculation.
    Energy = named(new QWidget, "Energy");
    stackedWidget->addWidget(Energy);
    Optimize = named(new QWidget, "Optimize");
    gridLayout = named(new QGridLayout(Optimize), "gridLayout");
    gridLayout->setVerticalSpacing(2);
    // The sides given as -1 keep the style's margin; only the bottom is fixed, at 6 pixels.
    gridLayout->setContentsMargins(-1, -1, -1, 6);
    label_Gradient = named(new QLabel(Optimize), "label_Gradient");
    lineEdit_Gradient = gradient_field(Optimize);
    label_Gradient_2 = named(new QLabel(Optimize), "label_Gradient_2");
    spinBox_NSTEP = named(new Whole_number_field(Optimize), "spinBox_NSTEP");
    spinBox_NSTEP->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // Set before the value, because a spin box cuts a value to the range in force at that moment
    // and 2000 lies above QSpinBox's initial maximum of 99.
    spinBox_NSTEP->setRange(0, 999999);
    spinBox_NSTEP->setValue(2000);
    label_NSTEP = named(new QLabel(Optimize), "label_NSTEP");
    // Spans one row and both columns, so the long label does not widen the column of the input
    // fields below it.
    gridLayout->addWidget(label_Gradient, 0, 0, 1, 2);
    gridLayout->addWidget(lineEdit_Gradient, 1, 0);
    gridLayout->addWidget(label_Gradient_2, 1, 1);
    gridLayout->addWidget(spinBox_NSTEP, 2, 0);
    gridLayout->addWidget(label_NSTEP, 2, 1);
    stackedWidget->addWidget(Optimize);

    frame_2 = named(new QFrame(panel), "frame_2");
    frame_2->setFrameShape(QFrame::NoFrame);
    horizontalLayout = named(new QHBoxLayout(frame_2), "horizontalLayout");
    horizontalLayout->setSpacing(2);
    horizontalLayout->setContentsMargins(-1, 4, -1, 4);
    comboBox_Task = named(new QComboBox(frame_2), "comboBox_Task");
    comboBox_Task->setMinimumWidth(50);
    // With this policy the width does not follow the longest entry, so long names cannot force the
    // whole panel wider. The minimum width keeps the box usable.
    comboBox_Task->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    comboBox_DFT = named(new QComboBox(frame_2), "comboBox_DFT");
    comboBox_DFT->setMinimumWidth(65);
    comboBox_DFT->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    checkBox_DFT_D3 = named(new QCheckBox(frame_2), "checkBox_DFT_D3");
    checkBox_DFT_D3->setLayoutDirection(Qt::RightToLeft);
    checkBox_DFT_D3->setChecked(true);
    checkBox_BJ = named(new QCheckBox(frame_2), "checkBox_BJ");
    checkBox_BJ->setLayoutDirection(Qt::RightToLeft);
    checkBox_BJ->setChecked(true);
    // The casts are needed because a braced list in a range-for must have elements of one type,
    // and here combo boxes and check boxes are mixed.
    for (QWidget* widget : {static_cast<QWidget*>(comboBox_Task), static_cast<QWidget*>(comboBox_DFT),
                            static_cast<QWidget*>(checkBox_DFT_D3), static_cast<QWidget*>(checkBox_BJ)})
        horizontalLayout->addWidget(widget);

    listWidget_Basis = named(new QListWidget(panel), "listWidget_Basis");
    listWidget_Basis->setSelectionMode(QAbstractItemView::SingleSelection);

    frame = named(new QFrame(panel), "frame");
    frame->setFrameShape(QFrame::NoFrame);
    verticalLayout_2 = named(new QVBoxLayout(frame), "verticalLayout_2");
    label_Calc = named(new QLabel(frame), "label_Calc");
    comboBox_Calc = named(new QComboBox(frame), "comboBox_Calc");
    // Equal expanding spacers at both ends keep the label and its combo box centred.
    auto* calc_row = new QHBoxLayout;
    calc_row->addItem(new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    calc_row->addWidget(label_Calc);
    calc_row->addWidget(comboBox_Calc);
    calc_row->addItem(new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_2->addLayout(calc_row);
    checkBox_KDIIS = named(new QCheckBox(frame), "checkBox_KDIIS");
    checkBox_VerySlowConv = named(new QCheckBox(frame), "checkBox_VerySlowConv");
    checkBox_SlowConv = named(new QCheckBox(frame), "checkBox_SlowConv");
    // The spacer sets KDIIS apart from the other two, whose captions "Very" and "Slow Convergence"
    // read as one phrase side by side. They are still independent boxes, and options() passes each
    // on separately.
    verticalLayout_2->addLayout(row_of({checkBox_KDIIS, checkBox_VerySlowConv, checkBox_SlowConv}, true));

    frame_3 = named(new QFrame(frame), "frame_3");
    frame_3->setFrameShape(QFrame::StyledPanel);
    verticalLayout_3 = named(new QVBoxLayout(frame_3), "verticalLayout_3");
    checkBox_Stuttgart_Dresden = named(new QCheckBox(frame_3), "checkBox_Stuttgart_Dresden");
    checkBox_Stuttgart_Dresden->setMinimumHeight(32);
    // Ticked before any signal is connected, so this does not refill the basis list; the
    // constructor's call to task does that with the tick already in place.
    checkBox_Stuttgart_Dresden->setChecked(true);
    verticalLayout_3->addWidget(checkBox_Stuttgart_Dresden);
    label_Charge = named(new QLabel(frame_3), "label_Charge");
    spinBox_Charge = named(new Whole_number_field(frame_3), "spinBox_Charge");
    // Negative charges need the explicit lower limit, as a spin box otherwise stops at 0.
    spinBox_Charge->setRange(-99, 99);
    QFont bold = spinBox_Charge->font();
    bold.setBold(true);
    spinBox_Charge->setFont(bold);
    checkBox_UHF = named(new QCheckBox(frame_3), "checkBox_UHF");
    label_9 = named(new QLabel(frame_3), "label_9");
    spinBox_Open = named(new Whole_number_field(frame_3), "spinBox_Open");
    spinBox_Open->setMinimumWidth(30);
    // Steps of 2 let the arrows move between numbers of the same parity, such as 1, 3 and 5.
    spinBox_Open->setSingleStep(2);
    // row_of can place a spacer only after the first widget. Here it belongs after the label and
    // its box, so the rest of the row is added by hand.
    auto* charge_row = row_of({label_Charge, spinBox_Charge});
    charge_row->addItem(new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    charge_row->addWidget(checkBox_UHF);
    charge_row->addWidget(label_9);
    charge_row->addWidget(spinBox_Open);
    verticalLayout_3->addLayout(charge_row);
    checkBox_COSMO = named(new QCheckBox(frame_3), "checkBox_COSMO");
    comboBox_COSMO_solvent = named(new QComboBox(frame_3), "comboBox_COSMO_solvent");
    auto* solvent_row = row_of({checkBox_COSMO, comboBox_COSMO_solvent});
    solvent_row->addItem(new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_3->addLayout(solvent_row);
    verticalLayout_2->addWidget(frame_3);

    label_maxiter = named(new QLabel(frame), "label_maxiter");
    spinBox_maxiter = named(new Whole_number_field(frame), "spinBox_maxiter");
    // Not to be confused with spinBox_NSTEP, which has the same caption "maxiter": this box ends
    // up in max_iterations, the other in max_steps.
    spinBox_maxiter->setRange(0, 99999);
    spinBox_maxiter->setValue(500);
    label_Memory = named(new QLabel(frame), "label_Memory");
    doubleSpinBox_Memory = named(new Number_field(frame), "doubleSpinBox_Memory");
    // A floating-point box limited to whole numbers; a typed fraction is not kept, while the
    // option still receives a double.
    doubleSpinBox_Memory->setDecimals(0);
    doubleSpinBox_Memory->setMinimumWidth(55);
    doubleSpinBox_Memory->setRange(0, 99999);
    doubleSpinBox_Memory->setValue(2000);
    label_Mb = named(new QLabel(frame), "label_Mb");
    auto* memory_row = row_of({label_maxiter, spinBox_maxiter});
    memory_row->addItem(new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    memory_row->addWidget(label_Memory);
    memory_row->addWidget(doubleSpinBox_Memory);
    memory_row->addWidget(label_Mb);
    verticalLayout_2->addLayout(memory_row);
    // The count and its caption share a frame so that the constructor can hide both with one call.
    frame_processes = named(new QFrame(frame), "frame_processes");
    frame_processes->setFrameShape(QFrame::NoFrame);
    auto* processes_row = new QHBoxLayout(frame_processes);
    spinBox_processes = named(new Whole_number_field(frame_processes), "spinBox_processes");
    spinBox_processes->setMinimumWidth(60);
    spinBox_processes->setRange(1, 99);
    label = named(new QLabel(frame_processes), "label");
    processes_row->addItem(new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    processes_row->addWidget(spinBox_processes);
    processes_row->addWidget(label);
    processes_row->addItem(new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_2->addWidget(frame_processes);

    verticalLayout->addWidget(comboBox_RUNTYP);
    verticalLayout->addWidget(stackedWidget);
    verticalLayout->addWidget(frame_2);
    verticalLayout->addWidget(listWidget_Basis);
    verticalLayout->addWidget(frame);

    // Comes after the last widget is created, since it reaches them through the members.
    retranslateUi(panel);
    stackedWidget->setCurrentIndex(0);
}

// Replaces the contents of the lists and not just the captions. After a later call the basis list
// would hold the form's own entries, with no current row, until fill_basis_list runs again, and
// the gradient would be back at its default.
void Ui_Panel_ORCA::retranslateUi(QWidget* panel)
{
    panel->setWindowTitle(tr("Form"));
    // Clearing first keeps a repeated call from adding the entries twice. Once filled, a combo box
    // stands on its first entry.
    const auto fill = [](QComboBox* box, const std::vector<const char*>& items) {
        box->clear();
        for (const char* item : items)
            box->addItem(tr(item));
    };
    fill(comboBox_RUNTYP, orca_run_types());
    fill(comboBox_Task, orca_methods());
    fill(comboBox_DFT, orca_functionals());
    fill(comboBox_Calc, orca_accuracies());
    fill(comboBox_COSMO_solvent, orca_solvents());
    // The form's own list; the panel replaces it with one for the chosen method at once.
    static const char* const form_basis_sets[] = {"Def2-SVP",
                                                  "Def2-TZVPP",
                                                  "Def2-QZVPP",
                                                  "def2-svpd",
                                                  "def2-tzvpd",
                                                  "def2-qzvpd",
                                                  "def2-tzvppd",
                                                  "def2-qzvppd",
                                                  "MINIX",
                                                  "MINIS",
                                                  "MINI",
                                                  "STO-3G",
                                                  "6-31G*",
                                                  "6-31+G*",
                                                  "6-311+G(2d,p)",
                                                  "6-311++G(2d,2p)",
                                                  "6-311++G(3df,3pd)",
                                                  "cc-pVDZ",
                                                  "cc-pVTZ",
                                                  "cc-pVQZ",
                                                  "cc-pV5Z",
                                                  "cc-pV6Z",
                                                  "aug-cc-pVDZ",
                                                  "aug-cc-pVTZ",
                                                  "aug-cc-pVQZ",
                                                  "aug-cc-pV5Z",
                                                  "aug-cc-pV6Z"};
    listWidget_Basis->clear();
    for (const char* basis : form_basis_sets)
        listWidget_Basis->addItem(tr(basis));
    label_Gradient->setText(tr("Gradient convergence tolerance"));
    lineEdit_Gradient->setText(tr("1e-06"));
    label_Gradient_2->setText(tr("Hartree / Bohr"));
    label_NSTEP->setText(tr("maxiter"));
    checkBox_DFT_D3->setText(tr("D3"));
    checkBox_BJ->setText(tr("BJ"));
    label_Calc->setText(tr("Calc"));
    checkBox_KDIIS->setText(tr("KDIIS"));
    checkBox_VerySlowConv->setText(tr("Very"));
    checkBox_SlowConv->setText(tr("Slow Convergence"));
    checkBox_Stuttgart_Dresden->setText(tr("Stuttgart-Dresden"));
    label_Charge->setText(tr("Charge"));
    checkBox_UHF->setText(tr("UHF"));
    label_9->setText(tr("Open"));
    checkBox_COSMO->setText(tr("COSMO"));
    label_maxiter->setText(tr("maxiter"));
    label_Memory->setText(tr("Memory"));
    label_Mb->setText(tr("Mb"));
    label->setText(tr("processes"));
}

Panel_ORCA::Panel_ORCA() : Quantum_panel("ORCA 3", "left")
{
    follow(calculation.control);
    setupUi(this);
    // Gives fill_basis_list a selection to carry over: the form's first entry, Def2-SVP, stays
    // selected after the first rebuild if the new list contains it, and otherwise the new first
    // row is taken.
    listWidget_Basis->setCurrentRow(0);
    connect(comboBox_RUNTYP, &QComboBox::currentTextChanged, this, &Panel_ORCA::show_options);
    connect(comboBox_DFT, &QComboBox::currentTextChanged, this, &Panel_ORCA::D3);
    // Two slots hang on the method, and Qt calls them in the order of connection. The list is thus
    // rebuilt twice from the same inputs, and the second pass finds and keeps the selection made
    // by the first.
    connect(comboBox_Task, &QComboBox::currentTextChanged, this, &Panel_ORCA::task);
    connect(comboBox_Task, &QComboBox::currentTextChanged, this, &Panel_ORCA::D3);
    connect(checkBox_Stuttgart_Dresden, &QCheckBox::stateChanged, this, &Panel_ORCA::Stuttgart_Dresden);
    spinBox_processes->setValue(1);
    // With the frame hidden the user cannot reach the count, so options() goes on reporting the 1
    // set just above.
    frame_processes->hide();
    // The signals have not fired yet, so this call does the first adjustment. The argument decides
    // only which controls are visible; the basis list is built from what the combo boxes currently
    // hold.
    task("DFT");
}

// Changes nothing in the form and returns plain values, so a running calculation is not affected
// by later edits.
Orca_options Panel_ORCA::options() const
{
    Orca_options o;
    o.run_type = comboBox_RUNTYP->currentText();
    // The object name of the visible page, not the text of the run type. The stack is never empty
    // after setupUi, so the pointer can be used directly.
    o.page = stackedWidget->currentWidget()->objectName();
    o.gradient = lineEdit_Gradient->text();
    o.max_steps = spinBox_NSTEP->value();
    o.method = comboBox_Task->currentText();
    o.functional = comboBox_DFT->currentText();
    o.D3 = checkBox_DFT_D3->isChecked();
    o.BJ = checkBox_BJ->isChecked();
    // Without a current row there is no item to ask, and the basis becomes an empty Text.
    o.basis = listWidget_Basis->currentItem() != nullptr ? Text(listWidget_Basis->currentItem()->text()) : Text();
    o.accuracy = comboBox_Calc->currentText();
    o.KDIIS = checkBox_KDIIS->isChecked();
    o.very_slow_convergence = checkBox_VerySlowConv->isChecked();
    o.slow_convergence = checkBox_SlowConv->isChecked();
    // A disabled box counts as off even if it is ticked. isEnabled() is also false when a parent
    // widget is disabled.
    o.Stuttgart_Dresden = checkBox_Stuttgart_Dresden->isChecked() && checkBox_Stuttgart_Dresden->isEnabled();
    o.charge = spinBox_Charge->value();
    o.UHF = checkBox_UHF->isChecked();
    o.open = spinBox_Open->value();
    o.COSMO = checkBox_COSMO->isChecked();
    o.solvent = comboBox_COSMO_solvent->currentText();
    o.max_iterations = spinBox_maxiter->value();
    o.memory = doubleSpinBox_Memory->value();
    o.processes = spinBox_processes->value();
    return o;
}

bool Panel_ORCA::D3_applicable() const { return orca_D3_applicable(comboBox_DFT->currentText()); }

void Panel_ORCA::show_options(const QString& page) { show_page(*stackedWidget, page); }

void Panel_ORCA::run()
{
    // Renews the calculation's copy of the options; tune and start do the same, so each action
    // uses the form as it stands at that moment.
    calculation.options = options();
    calculation.run(current_model());
}

void Panel_ORCA::tune()
{
    calculation.options = options();
    calculation.tune(current_model());
}

void Panel_ORCA::start()
{
    calculation.options = options();
    // Passes a pointer where run and tune pass the model itself, which requires current_model() to
    // return a reference to an existing object.
    calculation.start(&current_model());
}

void Panel_ORCA::stop() { calculation.stop(); }

// The text must be exactly "DFT" for the functional, D3 and BJ controls to show. They are hidden,
// not reset, so their settings return with the method.
void Panel_ORCA::task(const QString& method)
{
    const bool DFT = method == "DFT";
    comboBox_DFT->setVisible(DFT);
    checkBox_DFT_D3->setVisible(DFT);
    checkBox_BJ->setVisible(DFT);
    // Needed for each method and not just DFT, as the basis sets offered depend on the method.
    fill_basis_list();
}

// Serves changes of both functional and method, which is why it ignores the text it is given and
// reads the combo boxes. BJ is enabled and disabled together with D3, and the ticks are left as
// they are.
void Panel_ORCA::D3(const QString&)
{
    fill_basis_list();
    checkBox_DFT_D3->setEnabled(D3_applicable());
    checkBox_BJ->setEnabled(D3_applicable());
}

void Panel_ORCA::Stuttgart_Dresden(int) { fill_basis_list(); }

// Rebuilds the list for the current method, functional and Stuttgart-Dresden tick. The selection
// is carried over by name, because the old items are deleted and row numbers may mean something
// else in the new list.
void Panel_ORCA::fill_basis_list()
{
    // The text has to be copied before clear(), which deletes the item it comes from.
    const QString previous = listWidget_Basis->currentItem() != nullptr ? listWidget_Basis->currentItem()->text() : "";
    listWidget_Basis->clear();
    // The names are added as orca_basis_sets gives them, without translation, and in its order,
    // which decides what the fallback to the first row selects.
    for (const char* basis : orca_basis_sets(comboBox_Task->currentText(), comboBox_DFT->currentText(),
                                             checkBox_Stuttgart_Dresden->isChecked()))
        listWidget_Basis->addItem(basis);
    // An exact match is sensitive to case, which matters as the names mix "Def2-" and "def2-"
    // spellings. If a name occurred twice, the first one would be selected.
    const QList<QListWidgetItem*> same = listWidget_Basis->findItems(previous, Qt::MatchExactly);
    // Falls back to the first row when the former basis is not offered any more. If the new list
    // is empty, no item becomes current and options() reports an empty basis.
    if (same.isEmpty())
        listWidget_Basis->setCurrentRow(0);
    else
        listWidget_Basis->setCurrentItem(same.front());
}

} // namespace CX
