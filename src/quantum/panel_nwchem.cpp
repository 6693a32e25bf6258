// The NWChem panel and its form.
#include "quantum/panel_nwchem.h"

#include "core/machine_info.h"
#include "core/module.h"
#include "shell/main_window.h"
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
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace CX
{

namespace
{

// Builds the NWChem form, fills it with the choices offered, and turns its state into an
// Nwchem_options for the calculation. The constructor first runs setupUi, which creates the
// widgets and ends in retranslateUi for their texts and lists, and only then connects signals and
// sets the starting values. From there the form is the single store of the user's choices: run,
// tune and start each take a new snapshot through options(), copy it into calculation.options and
// pass on the current model. The remaining slots only adapt what is shown or enabled when a combo
// box changes.
QString tr(const char* text) { return QCoreApplication::translate("Panel_NWChem", text); }

// Range and decimals stay as Number_field leaves them; the caller sets the value afterwards, and
// the name must match the member the box is stored in.
QDoubleSpinBox* length_box(QWidget* parent, const char* name, double step)
{
    auto* box = new Number_field(parent);
    box->setObjectName(name);
    box->setMinimumWidth(45);
    box->setSingleStep(step);
    return box;
}

// Decimals and range go in before the value because a double spin box rounds and clamps a value at
// the moment it is set. With four decimals a strength such as 0.0125 survives; with two it would
// be rounded.
QDoubleSpinBox* strength_box(QWidget* parent, const char* name, double value)
{
    auto* box = new Number_field(parent);
    box->setObjectName(name);
    box->setDecimals(4);
    box->setRange(0, 9999.99);
    box->setSingleStep(0.01);
    box->setValue(value);
    return box;
}

// Hands back the same pointer with its own type, so a widget can be created, named and stored in
// its member in one expression. For stack pages the name also matters at run time, since options()
// reports the page by it.
template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

// A row of a label (right to left), a box and a unit label.
QHBoxLayout* labelled_row(const char* name, QLabel* label, QWidget* box, QLabel* unit)
{
    // The row starts without a parent; the grid it is added to takes ownership of it. The three
    // widgets must already belong to the page that grid lays out.
    auto* row = named(new QHBoxLayout, name);
    label->setLayoutDirection(Qt::RightToLeft);
    row->addWidget(label);
    row->addWidget(box);
    row->addWidget(unit);
    return row;
}

} // namespace

// Must run once, before anything else touches the members, because they are plain pointers that
// get their values here. Qt's parent tree owns the widgets, so nothing is deleted by hand.
void Ui_Panel_NWChem::setupUi(QWidget* panel)
{
    panel->setObjectName("Panel_NWChem");
    panel->resize(280, 816);
    panel->setMinimumWidth(280);
    panel->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    // Giving the layout the panel as parent installs it as the panel's own layout. It stays empty
    // until the end of setupUi, where the parts are stacked from top to bottom.
    verticalLayout_3 = named(new QVBoxLayout(panel), "verticalLayout_3");

    comboBox_RUNTYP = named(new QComboBox(panel), "comboBox_RUNTYP");
    comboBox_RUNTYP->setMinimumHeight(30);
    stackedWidget = named(new QStackedWidget(panel), "stackedWidget");
    stackedWidget->setFrameShape(QFrame::StyledPanel);
    stackedWidget->setMinimumSize(50, 180);
    // Pages are created without a parent and pass to the stack in addWidget. This one stays blank,
    // as it has no settings of its own, and being added first it has index 0.
    Energy = named(new QWidget, "Energy");
    stackedWidget->addWidget(Energy);

    Electrostatics = named(new QWidget, "Electrostatics");
    verticalLayout = named(new QVBoxLayout(Electrostatics), "verticalLayout");
    gridLayout = named(new QGridLayout, "gridLayout");
    label_probe = named(new QLabel(Electrostatics), "label_probe");
    doubleSpinBox_probe = length_box(Electrostatics, "doubleSpinBox_probe", 0.15);
    // This value lasts only in developer mode; otherwise the constructor replaces 0.25 with 0.55,
    // and likewise the spacing of 0.12 with 0.15.
    doubleSpinBox_probe->setValue(0.25);
    label_3 = named(new QLabel(Electrostatics), "label_3");
    label_VDWINC = named(new QLabel(Electrostatics), "label_VDWINC");
    doubleSpinBox_range = length_box(Electrostatics, "doubleSpinBox_range", 0.3);
    doubleSpinBox_range->setValue(3.5);
    label_5 = named(new QLabel(Electrostatics), "label_5");
    label_2 = named(new QLabel(Electrostatics), "label_2");
    doubleSpinBox_spacing = length_box(Electrostatics, "doubleSpinBox_spacing", 0.05);
    doubleSpinBox_spacing->setValue(0.12);
    label_6 = named(new QLabel(Electrostatics), "label_6");
    label = named(new QLabel(Electrostatics), "label");
    doubleSpinBox_factor = length_box(Electrostatics, "doubleSpinBox_factor", 0.2);
    doubleSpinBox_factor->setValue(1);
    label_4 = named(new QLabel(Electrostatics), "label_4");
    // The assignment inside the call keeps the row in its member while handing it to the grid. The
    // rows sit in columns 0 and 2, with an expanding spacer in column 1 to push them apart.
    gridLayout->addLayout(
        horizontalLayout_6 = labelled_row("horizontalLayout_6", label_probe, doubleSpinBox_probe, label_3), 0, 0);
    gridLayout->addItem(new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);
    gridLayout->addLayout(
        horizontalLayout_8 = labelled_row("horizontalLayout_8", label_VDWINC, doubleSpinBox_range, label_5), 0, 2);
    gridLayout->addLayout(
        horizontalLayout_7 = labelled_row("horizontalLayout_7", label_2, doubleSpinBox_spacing, label_6), 1, 0);
    gridLayout->addItem(new QSpacerItem(2, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 1);
    gridLayout->addLayout(horizontalLayout_9 = labelled_row("horizontalLayout_9", label, doubleSpinBox_factor, label_4),
                          1, 2);
    verticalLayout->addLayout(gridLayout);

    frame_3 = named(new QFrame(Electrostatics), "frame_3");
    frame_3->setFrameShape(QFrame::StyledPanel);
    frame_3->setFrameShadow(QFrame::Raised);
    frame_3->setMinimumWidth(180);
    gridLayout_4 = named(new QGridLayout(frame_3), "gridLayout_4");
    gridLayout_4->setSpacing(2);
    // A margin of -1 leaves that side to the widget style, so only the right margin is fixed here,
    // at 6 pixels.
    gridLayout_4->setContentsMargins(-1, -1, 6, -1);
    checkBox_restrain = named(new QCheckBox(frame_3), "checkBox_restrain");
    // Radio buttons with the same parent exclude each other, so keeping both in frame_3 is what
    // makes the choice one of two. Moving one to another parent would let both be checked.
    radioButton_harmonic = named(new QRadioButton(frame_3), "radioButton_harmonic");
    radioButton_harmonic->setChecked(true);
    doubleSpinBox_spacing_restrain_harmonic = strength_box(frame_3, "doubleSpinBox_spacing_restrain_harmonic", 1);
    label_8 = named(new QLabel(frame_3), "label_8");
    radioButton_hyperbolic = named(new QRadioButton(frame_3), "radioButton_hyperbolic");
    doubleSpinBox_spacing_restrain_hyperbolic = strength_box(frame_3, "doubleSpinBox_spacing_restrain_hyperbolic", 0.1);
    label_7 = named(new QLabel(frame_3), "label_7");
    gridLayout_4->addWidget(checkBox_restrain, 0, 0);
    gridLayout_4->addWidget(radioButton_harmonic, 1, 0);
    gridLayout_4->addWidget(doubleSpinBox_spacing_restrain_harmonic, 1, 1);
    gridLayout_4->addWidget(label_8, 1, 2);
    gridLayout_4->addWidget(radioButton_hyperbolic, 2, 0);
    gridLayout_4->addWidget(doubleSpinBox_spacing_restrain_hyperbolic, 2, 1);
    gridLayout_4->addWidget(label_7, 2, 2);
    verticalLayout->addWidget(frame_3);
    checkBox_zero_H = named(new QCheckBox(Electrostatics), "checkBox_zero_H");
    checkBox_zero_H->setChecked(true);
    verticalLayout->addWidget(checkBox_zero_H);
    // Takes up the spare height, so the controls above stay together at the top of the page.
    verticalLayout->addItem(new QSpacerItem(20, 2, QSizePolicy::Minimum, QSizePolicy::Expanding));
    stackedWidget->addWidget(Electrostatics);

    Optimize = named(new QWidget, "Optimize");
    verticalLayout_2 = named(new QVBoxLayout(Optimize), "verticalLayout_2");
    label_Gradient = named(new QLabel(Optimize), "label_Gradient");
    // The starting text is set in retranslateUi, and options() passes it on as text, without
    // turning it into a number.
    lineEdit_Gradient = gradient_field(Optimize);
    label_Gradient_2 = named(new QLabel(Optimize), "label_Gradient_2");
    label_NSTEP = named(new QLabel(Optimize), "label_NSTEP");
    label_NSTEP->setLayoutDirection(Qt::RightToLeft);
    spinBox_NSTEP = named(new Whole_number_field(Optimize), "spinBox_NSTEP");
    spinBox_NSTEP->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // The range has to precede the value: QSpinBox starts with a maximum of 99, and a value of
    // 2000 set under that limit would be cut to 99.
    spinBox_NSTEP->setRange(0, 999999);
    spinBox_NSTEP->setValue(2000);
    horizontalLayout = named(new QHBoxLayout, "horizontalLayout");
    horizontalLayout->addWidget(label_NSTEP);
    horizontalLayout->addWidget(spinBox_NSTEP);
    verticalLayout_2->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));
    verticalLayout_2->addWidget(label_Gradient);
    verticalLayout_2->addWidget(lineEdit_Gradient);
    verticalLayout_2->addWidget(label_Gradient_2);
    verticalLayout_2->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));
    verticalLayout_2->addLayout(horizontalLayout);
    verticalLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    stackedWidget->addWidget(Optimize);

    // The method, functional and D3 controls sit outside the stack, so they stay in place
    // whichever page is shown.
    frame_2 = named(new QFrame(panel), "frame_2");
    frame_2->setFrameShape(QFrame::StyledPanel);
    frame_2->setFrameShadow(QFrame::Raised);
    verticalLayout_5 = named(new QVBoxLayout(frame_2), "verticalLayout_5");
    horizontalLayout_2 = named(new QHBoxLayout, "horizontalLayout_2");
    comboBox_Task = named(new QComboBox(frame_2), "comboBox_Task");
    comboBox_Task->setMinimumWidth(60);
    comboBox_DFT = named(new QComboBox(frame_2), "comboBox_DFT");
    comboBox_DFT->setMinimumWidth(65);
    checkBox_DFT_D3 = named(new QCheckBox(frame_2), "checkBox_DFT_D3");
    checkBox_DFT_D3->setLayoutDirection(Qt::RightToLeft);
    checkBox_DFT_D3->setChecked(true);
    horizontalLayout_2->addWidget(comboBox_Task);
    horizontalLayout_2->addWidget(comboBox_DFT);
    horizontalLayout_2->addWidget(checkBox_DFT_D3);
    verticalLayout_5->addLayout(horizontalLayout_2);

    listWidget_Basis = named(new QListWidget(panel), "listWidget_Basis");

    frame = named(new QFrame(panel), "frame");
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    gridLayout_2 = named(new QGridLayout(frame), "gridLayout_2");
    gridLayout_2->setHorizontalSpacing(16);
    label_Calc = named(new QLabel(frame), "label_Calc");
    comboBox_Calc = named(new QComboBox(frame), "comboBox_Calc");
    comboBox_Calc->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    checkBox_UHF = named(new QCheckBox(frame), "checkBox_UHF");
    label_Charge = named(new QLabel(frame), "label_Charge");
    spinBox_Charge = named(new Whole_number_field(frame), "spinBox_Charge");
    // The lower limit has to be negative to admit anions; a spin box left at its usual minimum of
    // 0 would turn a charge of -1 into 0.
    spinBox_Charge->setRange(-99, 99);
    // font() gives read-only access, so the font is copied, changed and set again; this keeps the
    // family and size and alters only the weight.
    QFont bold = spinBox_Charge->font();
    bold.setBold(true);
    spinBox_Charge->setFont(bold);
    label_9 = named(new QLabel(frame), "label_9");
    spinBox_Open = named(new Whole_number_field(frame), "spinBox_Open");
    // A step of 2 makes the arrows keep the parity of the number: 0 goes to 2, and 1 goes to 3.
    spinBox_Open->setSingleStep(2);
    checkBox_COSMO = named(new QCheckBox(frame), "checkBox_COSMO");
    doubleSpinBox_COSMO = named(new Number_field(frame), "doubleSpinBox_COSMO");
    doubleSpinBox_COSMO->setRange(0, 9999.99);
    doubleSpinBox_COSMO->setValue(78.4);
    checkBox_SBKJC = named(new QCheckBox(frame), "checkBox_SBKJC");
    frame_4 = named(new QFrame(frame), "frame_4");
    frame_4->setFrameShape(QFrame::NoFrame);
    horizontalLayout_11 = named(new QHBoxLayout(frame_4), "horizontalLayout_11");
    horizontalLayout_11->setContentsMargins(0, 0, 0, -1);
    checkBox_processes = named(new QCheckBox(frame_4), "checkBox_processes");
    spinBox_processes = named(new Whole_number_field(frame_4), "spinBox_processes");
    spinBox_processes->setMinimumWidth(72);
    // These limits also apply to the default count set in the constructor: a computed 128 would
    // become 99, and a 0 would become 1.
    spinBox_processes->setRange(1, 99);
    horizontalLayout_11->addWidget(checkBox_processes);
    horizontalLayout_11->addWidget(spinBox_processes);
    label_10 = named(new QLabel(frame), "label_10");
    // Like labelled_row but without a unit label; again the grid that receives the row becomes its
    // owner.
    const auto pair = [](const char* name, QWidget* a, QWidget* b) {
        auto* row = named(new QHBoxLayout, name);
        row->addWidget(a);
        row->addWidget(b);
        return row;
    };
    gridLayout_2->addLayout(horizontalLayout_3 = pair("horizontalLayout_3", label_Calc, comboBox_Calc), 0, 0);
    gridLayout_2->addWidget(checkBox_UHF, 0, 1);
    gridLayout_2->addLayout(horizontalLayout_4 = pair("horizontalLayout_4", label_Charge, spinBox_Charge), 1, 0);
    gridLayout_2->addLayout(horizontalLayout_5 = pair("horizontalLayout_5", label_9, spinBox_Open), 1, 1);
    gridLayout_2->addLayout(horizontalLayout_10 = pair("horizontalLayout_10", checkBox_COSMO, doubleSpinBox_COSMO), 2,
                            0);
    gridLayout_2->addWidget(checkBox_SBKJC, 2, 1);
    gridLayout_2->addWidget(frame_4, 3, 0);
    gridLayout_2->addWidget(label_10, 3, 1);

    verticalLayout_3->addWidget(comboBox_RUNTYP);
    verticalLayout_3->addWidget(stackedWidget);
    verticalLayout_3->addWidget(frame_2);
    verticalLayout_3->addWidget(listWidget_Basis);
    verticalLayout_3->addWidget(frame);

    // Has to follow the creation of the widgets, as it writes to them through the member pointers.
    retranslateUi(panel);
    stackedWidget->setCurrentIndex(0);
}

// Resets choices as well as texts: the combo boxes are emptied and refilled, the basis list loses
// its current row and the gradient returns to its default. A call after the constructor would
// therefore discard what the user had chosen there, and would fire the connected slots.
void Ui_Panel_NWChem::retranslateUi(QWidget* panel)
{
    panel->setWindowTitle(tr("Form"));
    const auto fill = [](QComboBox* box, const std::vector<const char*>& items) {
        box->clear();
        for (const char* item : items)
            box->addItem(tr(item));
    };
    fill(comboBox_RUNTYP, nwchem_run_types());
    fill(comboBox_Task, nwchem_methods());
    fill(comboBox_DFT, nwchem_functionals());
    fill(comboBox_Calc, nwchem_accuracies());
    // Sorting is off while the list is filled, so the items keep the order of nwchem_basis_sets(),
    // and the former setting is put back afterwards. The constructor selects by row number and so
    // depends on that order.
    const bool sorting = listWidget_Basis->isSortingEnabled();
    listWidget_Basis->setSortingEnabled(false);
    listWidget_Basis->clear();
    for (const char* basis : nwchem_basis_sets())
        listWidget_Basis->addItem(tr(basis));
    listWidget_Basis->setSortingEnabled(sorting);
    label_probe->setText(tr("probe"));
    label_VDWINC->setText(tr("range"));
    label_2->setText(tr("spacing"));
    label->setText(tr("factor"));
    // The three length boxes share one unit text, written as escaped bytes to keep the source
    // plain ASCII. The factor has no unit, so its label is left empty.
    for (QLabel* unit : {label_3, label_5, label_6})
        unit->setText(tr("\xc3\x85"));
    label_4->setText("");
    checkBox_restrain->setText(tr("restrain"));
    radioButton_harmonic->setText(tr("harmonic"));
    radioButton_hyperbolic->setText(tr("hyperbolic"));
    label_8->setText(tr("au"));
    label_7->setText(tr("au"));
    checkBox_zero_H->setText(tr("zero H"));
    label_Gradient->setText(tr("<html><head/><body><p><span style=\" font-size:8pt;\">Gradient convergence "
                               "</span></p><p><span style=\" font-size:8pt;\">tolerance</span></p></body></html>"));
    lineEdit_Gradient->setText(tr("1e-07"));
    label_Gradient_2->setText(tr("Hartree / Bohr"));
    label_NSTEP->setText(tr("maxiter"));
    checkBox_DFT_D3->setText(tr("D3"));
    label_Calc->setText(tr("Calc"));
    checkBox_UHF->setText(tr("UHF"));
    label_Charge->setText(tr("Charge"));
    label_9->setText(tr("Open"));
    checkBox_COSMO->setText(tr("COSMO"));
    checkBox_SBKJC->setText(tr("SBKJC"));
    checkBox_processes->setText("");
    label_10->setText(tr("processes"));
}

// The calculation is a member and so already exists when the body hands its control to follow().
// The widgets exist only after setupUi, which the rest of the body depends on.
Panel_NWChem::Panel_NWChem() : Quantum_panel("NWChem", "left")
{
    follow(calculation.control);
    setupUi(this);
    if (!developer_mode) {
        doubleSpinBox_probe->setValue(0.55);
        doubleSpinBox_spacing->setValue(0.15);
    }
    // Connecting after setupUi keeps the first filling of the combo boxes from calling these
    // slots. They first run when an entry changes later.
    connect(comboBox_RUNTYP, &QComboBox::currentTextChanged, this, &Panel_NWChem::show_options);
    connect(comboBox_DFT, &QComboBox::currentTextChanged, this, &Panel_NWChem::D3);
    connect(comboBox_Task, &QComboBox::currentTextChanged, this, &Panel_NWChem::task);
    spinBox_processes->setValue(nwchem_default_processes(machine_info().cores, machine_info().processing_units));
    // Selects the fourth basis set. If the list had fewer than four entries there would be no
    // current item, and options() would report an empty basis.
    listWidget_Basis->setCurrentRow(3);
}

// Reads the widgets afresh on each call and changes nothing, so the result is a copy that later
// edits of the form do not affect.
Nwchem_options Panel_NWChem::options() const
{
    Nwchem_options o;
    o.run_type = comboBox_RUNTYP->currentText();
    // The page is reported by object name, not by its visible text, so renaming a page in setupUi
    // changes this value. The stack has had its pages since setupUi, so currentWidget() is not
    // null.
    o.page = stackedWidget->currentWidget()->objectName();
    o.method = comboBox_Task->currentText();
    o.functional = comboBox_DFT->currentText();
    // The tick is passed on as it stands, even while the box is hidden or disabled; whether the
    // functional takes D3 is a separate question, answered by D3_applicable().
    o.D3 = checkBox_DFT_D3->isChecked();
    // currentItem() is null when no row is current, and the basis is then an empty Text. The
    // explicit Text gives both branches the same type.
    o.basis = listWidget_Basis->currentItem() != nullptr ? Text(listWidget_Basis->currentItem()->text()) : Text();
    o.accuracy = comboBox_Calc->currentText();
    o.charge = spinBox_Charge->value();
    o.open = spinBox_Open->value();
    o.UHF = checkBox_UHF->isChecked();
    o.SBKJC = checkBox_SBKJC->isChecked();
    o.COSMO = checkBox_COSMO->isChecked();
    o.dielectric = doubleSpinBox_COSMO->value();
    o.probe = doubleSpinBox_probe->value();
    o.range = doubleSpinBox_range->value();
    o.spacing = doubleSpinBox_spacing->value();
    o.factor = doubleSpinBox_factor->value();
    o.restrain = checkBox_restrain->isChecked();
    // One flag covers both radio buttons, as false means hyperbolic. Both strengths are passed
    // along regardless of which one is chosen.
    o.harmonic = radioButton_harmonic->isChecked();
    o.harmonic_strength = doubleSpinBox_spacing_restrain_harmonic->value();
    o.hyperbolic_strength = doubleSpinBox_spacing_restrain_hyperbolic->value();
    o.zero_H = checkBox_zero_H->isChecked();
    o.gradient = lineEdit_Gradient->text();
    o.max_steps = spinBox_NSTEP->value();
    // The tick and the count travel separately, so the count is filled in even when the box is not
    // ticked.
    o.parallel = checkBox_processes->isChecked();
    o.processes = spinBox_processes->value();
    return o;
}

bool Panel_NWChem::D3_applicable() const { return nwchem_D3_applicable(comboBox_DFT->currentText()); }

// Goes through options() rather than the list itself, so the case of no current row is already
// dealt with.
Text Panel_NWChem::basis_kind() const { return nwchem_basis_kind(options().basis); }

void Panel_NWChem::show_options(const QString& page) { show_page(*stackedWidget, page); }

void Panel_NWChem::run()
{
    // The calculation works from its own copy of the options, so the copy is renewed before each
    // call; without this it would hold the choices of the previous call.
    calculation.options = options();
    calculation.run(current_model());
}

void Panel_NWChem::tune()
{
    calculation.options = options();
    calculation.tune(current_model());
}

void Panel_NWChem::start()
{
    calculation.options = options();
    // Takes the address of the model, so current_model() has to return a reference to a lasting
    // object and not a temporary.
    calculation.start(&current_model());
}

void Panel_NWChem::stop() { calculation.stop(); }

// Compares with the entry's visible text, so that entry has to read exactly "DFT" in the list.
// Hiding the controls leaves their settings alone, and they reappear unchanged when the user
// returns to DFT.
void Panel_NWChem::task(const QString& method)
{
    comboBox_DFT->setVisible(method == "DFT");
    checkBox_DFT_D3->setVisible(method == "DFT");
}

// The argument is ignored because D3_applicable() reads the combo box, which already holds the new
// text when the signal arrives. Disabling the box does not clear its tick.
void Panel_NWChem::D3(const QString&) { checkBox_DFT_D3->setEnabled(D3_applicable()); }

} // namespace CX
