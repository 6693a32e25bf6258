// The solvation panel. Its slots are the one place where the panel's controls meet the engine's
// settings: the solvation settings of the current model's interaction set and the charge
// reduction factor of the atoms.
#include "panels/panel_solvation.h"

#include "analysis/solvation_checks.h"
#include "core/dbc.h"
#include "core/module.h"
#include "core/paths.h"
#include "core/user.h"
#include "forcefield/fine_type.h"
#include "interactions/list_interactions.h"
#include "model/atom.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "panels/form_tools.h"
#include "shell/number_field.h"
#include "shell/panel.h"
#include "solvation/solvation_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace CX
{

namespace
{

// Builds the solvation form and ties its controls to the current model's settings, with no
// separate apply step: a connected control writes its value as soon as it changes. The constructor
// creates the widgets, fills them from the settings, picks the method page and only then makes the
// main connections, so filling the form does not write back. Presets and formula choices set other
// boxes, and the signals of those boxes carry the numbers into the settings. The settings are
// looked up again on each call, so a slot writes to the model that is current at that moment.
Solvation_settings& settings() { return settings_or_defaults(current_model(), &List_interactions::solvation_settings); }

// A spin box without arrow buttons: its value is typed.
QDoubleSpinBox* typed(QDoubleSpinBox* box)
{
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return box;
}

// The decimals and the range limit what a setting can receive from the form, because a spin box
// rounds and clamps what is put in it: 120 in a box from 0 to 99.99 becomes 99.99. The step
// matters only for stepping, not for typed values.
QDoubleSpinBox* spin_box(QWidget* parent, const char* name, int decimals, double low, double high, double step = 1)
{
    return named(set_up(new Number_field(parent), decimals, low, high, step), name);
}

QLabel* label(QWidget* parent, const char* name, const QString& text) { return named(new QLabel(text, parent), name); }

// Inside this function the parameter hides the label() helper above, so callers make the label
// first and pass it in.
void add_row(QGridLayout* grid, int row, QWidget* label, QWidget* field)
{
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
}

// The Born-radius formulas by their code in the settings.
enum Born_method { Still_method = 0, expN = 1, exp24 = 2, rN = 3, lIr6 = 4, r8I12 = 5 };

} // namespace

// Creates the widgets and lays them out, but reads no settings and makes no connections. The
// widgets are members that the other methods use directly, so this has to run before any of them.
void Ui_Panel_solvation::setupUi(QWidget* panel)
{
    // The constructor passes an inner form here, not the panel itself, and afterwards gives this
    // name to the panel and another one to the form.
    panel->setObjectName("Panel_solvation");
    panel->setWindowTitle("Form");
    panel->resize(219, 796);
    // The right area shrinks to its panels' minimum: keep the formulas and labels readable.
    panel->setMinimumWidth(245);
    auto* layout = named(new QVBoxLayout(panel), "verticalLayout");
    auto* on_row = new QHBoxLayout;
    checkBox_Implicit_water = named(new QCheckBox("Implicit water", panel), "checkBox_Implicit_water");
    QFont bold_italic = checkBox_Implicit_water->font();
    bold_italic.setPointSize(10);
    bold_italic.setBold(true);
    bold_italic.setItalic(true);
    checkBox_Implicit_water->setFont(bold_italic);
    on_row->addStretch();
    on_row->addWidget(checkBox_Implicit_water);
    on_row->addStretch();
    layout->addLayout(on_row);
    frame = named(new QFrame(panel), "frame");
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto* charges_row = new QHBoxLayout(frame);
    label_Reduced_charges = label(frame, "label_Reduced_charges", "Reduced charges");
    doubleSpinBox_Reduced_charges = spin_box(frame, "doubleSpinBox_Reduced_charges", 2, 0, 99.99, 0.1);
    doubleSpinBox_Reduced_charges->setToolTip("Factor of the integer charges of residues (1: full charges)");
    charges_row->addWidget(label_Reduced_charges);
    charges_row->addWidget(doubleSpinBox_Reduced_charges);
    layout->addWidget(frame);
    layout->addSpacing(6);
    comboBox_Method = named(new QComboBox(panel), "comboBox_Method");
    // These texts are also keys: set_method() compares them, set_on() looks for "Sheffield" and
    // hide_developer_controls() finds the last entry by its text. A changed text must be changed
    // in those places too. Their order differs from the order of the pages, so the index of an
    // entry is not the index of its page.
    comboBox_Method->addItems({"Generalized Born", "Sheffield", "Still at al"});
    layout->addWidget(comboBox_Method);
    stackedWidget = named(new QStackedWidget(panel), "stackedWidget");
    stackedWidget->setFrameShape(QFrame::NoFrame);
    // Each of these three calls appends its page to the stack, so their order gives the indexes 0,
    // 1 and 2 that set_method() uses.
    setup_Sheffield_page();
    setup_GB_page();
    setup_Still_page();
    stackedWidget->setCurrentIndex(1);
    layout->addWidget(stackedWidget);
    layout->addSpacing(6);
    // This group serves both the Generalized Born and the Still page, so it stands outside the
    // stack, and set_method() hides it for Sheffield.
    setup_nonpolar_group(panel);
    layout->addWidget(groupBox_Nonpolar_solvation);
    auto* tanh_row = new QHBoxLayout;
    checkBox_tanh = named(new QCheckBox("tanh", panel), "checkBox_tanh");
    doubleSpinBox_tanh = spin_box(panel, "doubleSpinBox_tanh", 2, 0, 99, 0.1);
    // A starting value only: load_settings() puts the stored one in its place.
    doubleSpinBox_tanh->setValue(1);
    tanh_row->addWidget(checkBox_tanh);
    tanh_row->addWidget(doubleSpinBox_tanh);
    layout->addLayout(tanh_row);
    auto* check_row = new QHBoxLayout;
    pushButton_Check = named(new QPushButton("Check", panel), "pushButton_Check");
    pushButton_Check->setToolTip("Solvation energies of the amino-acid residues and their side chains, written "
                                 "beside measured transfer energies into the report folder");
    comboBox_Check = named(new QComboBox(panel), "comboBox_Check");
    // These names stand only until the constructor fills the list from Fine_type.
    comboBox_Check->addItems({"OPLS", "OPLS-H", "AMBER94", "AMBER99SB", "AMBER03"});
    // The casts give the braced list a single element type; a list of a QPushButton* and a
    // QComboBox* would not compile here.
    for (QWidget* w : {static_cast<QWidget*>(pushButton_Check), static_cast<QWidget*>(comboBox_Check)}) {
        w->setMinimumHeight(12);
        check_row->addWidget(w);
    }
    layout->addLayout(check_row);
    layout->addStretch();
}

// The page is made without a parent. Adding it to the stacked widget at the end gives it one, and
// with it an owner that deletes it.
void Ui_Panel_solvation::setup_Sheffield_page()
{
    Sheffield = named(new QWidget, "Sheffield");
    auto* page = new QVBoxLayout(Sheffield);
    label_Article = label(Sheffield, "label_Article",
                          "<span style=\"color:gray; font-size:8pt\">Chemical Physics Letters, 2007, "
                          "<b>441</b>, 163-166</span>");
    label_Article->setWordWrap(true);
    page->addWidget(label_Article);
    pushButton_Article_settings_1_neutral =
        named(new QPushButton("Article settings 1 (neutral)", Sheffield), "pushButton_Article_settings_1_neutral");
    pushButton_Article_settings_2_charged =
        named(new QPushButton("Article settings 2 (charged)", Sheffield), "pushButton_Article_settings_2_charged");
    pushButton_Settings_for_DNA = named(new QPushButton("Settings for DNA", Sheffield), "pushButton_Settings_for_DNA");
    for (QWidget* button :
         {pushButton_Article_settings_1_neutral, pushButton_Article_settings_2_charged, pushButton_Settings_for_DNA})
        page->addWidget(button);
    auto* grid = new QGridLayout;
    label_a_Sheffield = label(Sheffield, "label_a_Sheffield", "a");
    // Four decimals decide how exactly the article presets reach the settings, as they are put in
    // through these boxes.
    doubleSpinBox_a_Sheffield = spin_box(Sheffield, "doubleSpinBox_a_Sheffield", 4, -99.99, 99.99, 0.1);
    label_b_Sheffield = label(Sheffield, "label_b_Sheffield", "b");
    doubleSpinBox_b_Sheffield = spin_box(Sheffield, "doubleSpinBox_b_Sheffield", 4, -99.99, 99.99, 0.1);
    label_R_H_Sheffield = label(Sheffield, "label_R_H_Sheffield", "R<sup>*</sup><sub>min</sub>");
    doubleSpinBox_R_H_Sheffield = spin_box(Sheffield, "doubleSpinBox_R_H_Sheffield", 4, 0, 99.99, 0.1);
    doubleSpinBox_R_H_Sheffield->setToolTip("Least radius of an atom, Å");
    add_row(grid, 0, label_a_Sheffield, doubleSpinBox_a_Sheffield);
    add_row(grid, 1, label_b_Sheffield, doubleSpinBox_b_Sheffield);
    add_row(grid, 2, label_R_H_Sheffield, doubleSpinBox_R_H_Sheffield);
    page->addLayout(grid);
    page->addStretch();
    stackedWidget->addWidget(Sheffield);
}

// Builds the page of Born-radius formulas with the parameters they share. The same a and b boxes
// serve several formulas, and choosing some of them overwrites both numbers.
void Ui_Panel_solvation::setup_GB_page()
{
    GB = named(new QWidget, "GB");
    auto* page = new QVBoxLayout(GB);
    groupBox_Born_radius = named(new QGroupBox("Born radius", GB), "groupBox_Born_radius");
    auto* formulas = new QGridLayout(groupBox_Born_radius);
    // The five radio buttons have the same parent, which makes Qt keep at most one of them
    // checked. The slots and set_method() rely on that.
    radioButton_lIr6 = named(new QRadioButton("lIr6", groupBox_Born_radius), "radioButton_lIr6");
    radioButton_exp24 = named(new QRadioButton(groupBox_Born_radius), "radioButton_exp24");
    radioButton_expN = named(new QRadioButton(groupBox_Born_radius), "radioButton_expN");
    radioButton_rN = named(new QRadioButton(groupBox_Born_radius), "radioButton_rN");
    radioButton_r8I12 = named(new QRadioButton(groupBox_Born_radius), "radioButton_r8I12");
    // A radio button shows plain text only, so the formulas with superscripts stand in labels
    // beside buttons that have no text.
    label_exp24 = label(groupBox_Born_radius, "label_exp24", "e<sup>-r2</sup> + e<sup>-r4</sup>");
    label_expN = label(groupBox_Born_radius, "label_expN", "e<sup>-rN</sup>");
    label_rN = label(groupBox_Born_radius, "label_rN",
                     "<span style=\"font-size:10pt\">(1-e<sup>-rN</sup>)/r<sup>N</sup></span>");
    label_r8I12 = label(groupBox_Born_radius, "label_r8I12",
                        "<span style=\"font-size:10pt\">a r<sup>8</sup>/ (b + r<sup>12</sup>)</span>");
    formulas->addWidget(radioButton_lIr6, 0, 0, 1, 2);
    formulas->addWidget(radioButton_exp24, 1, 0);
    formulas->addWidget(label_exp24, 1, 1);
    formulas->addWidget(radioButton_expN, 1, 2);
    formulas->addWidget(label_expN, 1, 3);
    formulas->addWidget(radioButton_rN, 2, 0);
    formulas->addWidget(label_rN, 2, 1);
    formulas->addWidget(radioButton_r8I12, 2, 2);
    formulas->addWidget(label_r8I12, 2, 3);
    auto* grid = new QGridLayout;
    // The parameter grid spans all four columns of the formulas, so its long column of fields does
    // not stretch one formula's column.
    formulas->addLayout(grid, 3, 0, 1, 4);
    label_N = label(groupBox_Born_radius, "label_N", "N");
    doubleSpinBox_N = spin_box(groupBox_Born_radius, "doubleSpinBox_N", 2, 0, 99.99, 1);
    label_F = label(groupBox_Born_radius, "label_F", "F");
    doubleSpinBox_F = typed(spin_box(groupBox_Born_radius, "doubleSpinBox_F", 2, 0, 99.99));
    label_Phi = label(groupBox_Born_radius, "label_Phi", "φ");
    doubleSpinBox_Phi = typed(spin_box(groupBox_Born_radius, "doubleSpinBox_Phi", 4, -99.99, 99.99));
    doubleSpinBox_Phi->setToolTip("dielectric offset distance");
    label_a = label(groupBox_Born_radius, "label_a", "a");
    doubleSpinBox_a = typed(spin_box(groupBox_Born_radius, "doubleSpinBox_a", 4, -99.99, 99.99));
    label_b = label(groupBox_Born_radius, "label_b", "b");
    // The upper limit is far above that of the other boxes because set_r8I12() puts 50000 here; a
    // limit of 99.99 would cut it down.
    doubleSpinBox_b = typed(spin_box(groupBox_Born_radius, "doubleSpinBox_b", 4, -99.99, 999999));
    label_Shift = label(groupBox_Born_radius, "label_Shift", "Shift");
    doubleSpinBox_Shift = typed(spin_box(groupBox_Born_radius, "doubleSpinBox_Shift", 4, 0, 99.99));
    label_R_H = label(groupBox_Born_radius, "label_R_H", "R<sub>H</sub>");
    doubleSpinBox_R_H = typed(spin_box(groupBox_Born_radius, "doubleSpinBox_R_H", 4, 0, 99.99, 0.1));
    const std::pair<QLabel*, QDoubleSpinBox*> rows[] = {
        {label_N, doubleSpinBox_N},    {label_F, doubleSpinBox_F}, {label_Phi, doubleSpinBox_Phi},
        {label_a, doubleSpinBox_a},    {label_b, doubleSpinBox_b}, {label_Shift, doubleSpinBox_Shift},
        {label_R_H, doubleSpinBox_R_H}};
    // The row numbers follow the order of the list above, so a new parameter needs only an entry
    // there.
    int row = 0;
    for (const auto& [name, box] : rows)
        add_row(grid, row++, name, box);
    page->addWidget(groupBox_Born_radius);
    checkBox_modify_radii = named(new QCheckBox("modify radii", GB), "checkBox_modify_radii");
    checkBox_Tinker_radii = named(new QCheckBox("Tinker radii", GB), "checkBox_Tinker_radii");
    auto* radii_row = new QHBoxLayout;
    radii_row->addWidget(checkBox_modify_radii);
    radii_row->addWidget(checkBox_Tinker_radii);
    page->addLayout(radii_row);
    groupBox_Radii_enlarged_by = named(new QGroupBox("Radii are enlarged by", GB), "groupBox_Radii_enlarged_by");
    auto* enlarged = new QGridLayout(groupBox_Radii_enlarged_by);
    enlarged->setVerticalSpacing(2);
    doubleSpinBox_N_HO_HN_Cl_enlarged_by =
        typed(spin_box(groupBox_Radii_enlarged_by, "doubleSpinBox_N_HO_HN_Cl_enlarged_by", 2, 0, 99.99));
    doubleSpinBox_S_enlarged_by =
        typed(spin_box(groupBox_Radii_enlarged_by, "doubleSpinBox_S_enlarged_by", 2, 0, 99.99));
    add_row(enlarged, 0, label(groupBox_Radii_enlarged_by, "label_N_HO_HN_Cl", "N H(O) H(N) Cl"),
            doubleSpinBox_N_HO_HN_Cl_enlarged_by);
    add_row(enlarged, 1, label(groupBox_Radii_enlarged_by, "label_S", "S"), doubleSpinBox_S_enlarged_by);
    page->addWidget(groupBox_Radii_enlarged_by);
    page->addStretch();
    stackedWidget->addWidget(GB);
}

// Builds the page for the third method. It has its own boxes for the offset, the shift and R_H,
// but they stand for the same settings as those of the Generalized Born page.
void Ui_Panel_solvation::setup_Still_page()
{
    Still = named(new QWidget, "Still");
    auto* page = new QVBoxLayout(Still);
    groupBox_Born_radius_Still = named(new QGroupBox("Born radius", Still), "groupBox_Born_radius_Still");
    auto* grid = new QGridLayout(groupBox_Born_radius_Still);
    toolButton_Still = named(new QToolButton(groupBox_Born_radius_Still), "toolButton_Still");
    toolButton_Still->setText("Still");
    toolButton_Meirovitch = named(new QToolButton(groupBox_Born_radius_Still), "toolButton_Meirovitch");
    toolButton_Meirovitch->setText("Meirovitch");
    grid->addWidget(toolButton_Still, 0, 0);
    grid->addWidget(toolButton_Meirovitch, 0, 1);
    QWidget* g = groupBox_Born_radius_Still;
    doubleSpinBox_Phi_Still = spin_box(g, "doubleSpinBox_Phi_Still", 4, -99.99, 99.99);
    doubleSpinBox_Phi_Still->setToolTip("dielectric offset distance");
    doubleSpinBox_P1 = spin_box(g, "doubleSpinBox_P1", 4, -99.99, 99.99);
    doubleSpinBox_P2 = spin_box(g, "doubleSpinBox_P2", 4, -99.99, 99.99);
    doubleSpinBox_P3 = spin_box(g, "doubleSpinBox_P3", 4, -99.99, 99.99);
    // The presets put 15.236 and 13.9 in this box, and its lower limit is 0, unlike the limits of
    // P1 to P3.
    doubleSpinBox_P4 = spin_box(g, "doubleSpinBox_P4", 4, 0, 999999);
    doubleSpinBox_P5 = spin_box(g, "doubleSpinBox_P5", 4, 0, 999.99);
    doubleSpinBox_Shift_Still = spin_box(g, "doubleSpinBox_Shift_Still", 4, 0, 99.99);
    const std::pair<const char*, QDoubleSpinBox*> rows[] = {{"φ", doubleSpinBox_Phi_Still},
                                                            {"P1", doubleSpinBox_P1},
                                                            {"P2", doubleSpinBox_P2},
                                                            {"P3", doubleSpinBox_P3},
                                                            {"P4", doubleSpinBox_P4},
                                                            {"P5", doubleSpinBox_P5},
                                                            {"Shift", doubleSpinBox_Shift_Still}};
    // Row 0 holds the two preset buttons. The seven parameters take rows 1 to 7, which leaves row
    // 8 for R_H and row 9 for the two check boxes.
    int row = 1;
    // The texts are plain char pointers and one is a Greek letter, so they are converted
    // explicitly as UTF-8.
    for (const auto& [text, box] : rows)
        add_row(grid, row++, new QLabel(QString::fromUtf8(text), g), box);
    auto* r_H = new QHBoxLayout;
    checkBox_R_H_Still = named(new QCheckBox(g), "checkBox_R_H_Still");
    r_H->addWidget(checkBox_R_H_Still);
    r_H->addWidget(label(g, "label_R_H_Still", "R<sub>H</sub>"));
    // The check box and its label share one cell, as the subscript in the name needs a rich-text
    // label. The row number goes up only after the field beside it is placed.
    grid->addLayout(r_H, row, 0);
    doubleSpinBox_R_H_Still = spin_box(g, "doubleSpinBox_R_H_Still", 4, 0, 99.99, 0.1);
    grid->addWidget(doubleSpinBox_R_H_Still, row++, 1);
    checkBox_FF_radii = named(new QCheckBox("FF radii", g), "checkBox_FF_radii");
    checkBox_1_4 = named(new QCheckBox("1-4", g), "checkBox_1_4");
    grid->addWidget(checkBox_FF_radii, row, 0);
    grid->addWidget(checkBox_1_4, row, 1);
    page->addWidget(groupBox_Born_radius_Still);
    page->addStretch();
    stackedWidget->addWidget(Still);
}

void Ui_Panel_solvation::setup_nonpolar_group(QWidget* panel)
{
    groupBox_Nonpolar_solvation = named(new QGroupBox("Nonpolar solvation", panel), "groupBox_Nonpolar_solvation");
    auto* column = new QVBoxLayout(groupBox_Nonpolar_solvation);
    auto* grid = new QGridLayout;
    QWidget* g = groupBox_Nonpolar_solvation;
    // The step is 0, so stepping leaves this value alone and a new one has to be typed.
    doubleSpinBox_sigma = spin_box(g, "doubleSpinBox_sigma", 4, 0, 99.99, 0);
    doubleSpinBox_sigma->setToolTip("non-polar solvation parameter, kcal/(mol·Å<sup>2</sup>)");
    doubleSpinBox_R_probe = spin_box(g, "doubleSpinBox_R_probe", 4, 0, 99.99, 0.1);
    doubleSpinBox_Power = spin_box(g, "doubleSpinBox_Power", 4, 0, 99.99);
    add_row(grid, 0, label(g, "label_sigma", "σ"), doubleSpinBox_sigma);
    add_row(grid, 1, label(g, "label_R_probe", "R<sub>probe</sub>"), doubleSpinBox_R_probe);
    add_row(grid, 2, label(g, "label_Power", "Power"), doubleSpinBox_Power);
    column->addLayout(grid);
    checkBox_ignore_HNO = named(new QCheckBox("ignore H N O", g), "checkBox_ignore_HNO");
    column->addWidget(checkBox_ignore_HNO);
}

// The order of the calls below matters. Widgets come first, then the stored values, then the
// method page, then the connections; connecting earlier would turn the filling of the form into
// edits by the user.
Panel_solvation::Panel_solvation() : Panel("H2O", "right")
{
    // The form is taller than many screens: it scrolls rather than squeezing its fields.
    auto* form = new QWidget;
    // The form becomes the content of the scroll area, while its widgets remain members of this
    // object, so the slots reach them directly.
    setupUi(form);
    // setupUi() gave this name to the form. It belongs to the panel, so the form is renamed on the
    // next line and the two do not share a name.
    setObjectName("Panel_solvation");
    form->setObjectName("form");
    auto* scroll = named(new QScrollArea(this), "scrollArea");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The form follows the width of the panel; without this it would keep its own size inside the
    // scroll area.
    scroll->setWidgetResizable(true);
    scroll->setWidget(form);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // With the horizontal bar switched off, a narrower panel would cut off the right edge of the
    // form. The least width is therefore that of the form, 245, plus the room the vertical bar
    // wants.
    setMinimumWidth(form->minimumWidth() + scroll->verticalScrollBar()->sizeHint().width());
    show_form(this);
    // This runs before the method list is connected, so taking an entry out of it does not call
    // set_method().
    if (!developer_mode)
        hide_developer_controls();
    show_N(false);
    // The Still page's "FF radii", "1-4" and the switch before R_H have no setting to change.
    for (QCheckBox* unused : {checkBox_FF_radii, checkBox_1_4, checkBox_R_H_Still}) {
        unused->setEnabled(false);
        unused->setToolTip("Not used by this method");
    }
    load_settings();
    if (developer_mode)
        connect_developer_controls();
    // Called directly, because the method list is not connected yet. It brings the list, the
    // visible page and the settings into agreement for the method the form opens with.
    set_method(settings().Sheffield_model ? "Sheffield" : "Generalized Born");
    connect_controls();
    // The box was ticked or cleared before set_modify_radii() was connected, so the state of the
    // group is set here by hand.
    groupBox_Radii_enlarged_by->setEnabled(checkBox_modify_radii->isChecked());
    // Never below what their rows need, so that the form scrolls instead of squeezing them.
    groupBox_Born_radius->setMinimumHeight(std::max(140, groupBox_Born_radius->minimumSizeHint().height()));
    groupBox_Nonpolar_solvation->setMinimumHeight(
        std::max(100, groupBox_Nonpolar_solvation->minimumSizeHint().height()));
    std::vector<Text> force_fields;
    run_for_user([&] { Fine_type::force_fields(force_fields); });
    // The names from setupUi() give way to the list just read, so the choice offers exactly the
    // force fields that Fine_type reported.
    comboBox_Check->clear();
    for (const Text& name : force_fields)
        comboBox_Check->addItem(name.to_QString());
}

// Takes the third method out of the list, so its page cannot be chosen, and hides the controls
// meant for developers together with their labels. Hidden controls still work: load_settings()
// fills them, and set_method() reads the checked radio button to pick the formula even when the
// user cannot see it.
void Panel_solvation::hide_developer_controls()
{
    comboBox_Method->removeItem(comboBox_Method->findText("Still at al"));
    for (QWidget* w :
         {static_cast<QWidget*>(radioButton_lIr6), static_cast<QWidget*>(radioButton_exp24),
          static_cast<QWidget*>(radioButton_expN), static_cast<QWidget*>(radioButton_rN),
          static_cast<QWidget*>(radioButton_r8I12), static_cast<QWidget*>(label_exp24),
          static_cast<QWidget*>(label_expN), static_cast<QWidget*>(label_rN), static_cast<QWidget*>(label_r8I12),
          static_cast<QWidget*>(pushButton_Check), static_cast<QWidget*>(comboBox_Check),
          static_cast<QWidget*>(label_Phi), static_cast<QWidget*>(doubleSpinBox_Phi),
          static_cast<QWidget*>(label_Shift), static_cast<QWidget*>(doubleSpinBox_Shift),
          static_cast<QWidget*>(checkBox_tanh), static_cast<QWidget*>(doubleSpinBox_tanh)})
        w->hide();
}

// The label and its box change together, so that no name is left without a field.
void Panel_solvation::show_N(bool shown)
{
    label_N->setVisible(shown);
    doubleSpinBox_N->setVisible(shown);
}

// Before any connection, so that showing the settings writes nothing back.
void Panel_solvation::load_settings()
{
    // The reference is only read here; values go from the settings to the widgets and not the
    // other way.
    const Solvation_settings& s = settings();
    checkBox_Implicit_water->setChecked(s.solvation_on);
    // This factor belongs to the atoms of the model, not to the solvation settings, so it is
    // fetched separately.
    doubleSpinBox_Reduced_charges->setValue(current_model().kit().atom_settings.charge_reduction_factor);
    // The array is indexed by the method code, so its order must follow the enum: 1 is expN, 2
    // exp24, 3 rN, 4 lIr6 and 5 r8I12. Code 0 is the Still method, which has no radio button.
    QRadioButton* radio[] = {nullptr,        radioButton_expN, radioButton_exp24,
                             radioButton_rN, radioButton_lIr6, radioButton_r8I12};
    // Keeps the null entry 0 and codes outside the array from being used. Code 4 checks
    // radioButton_lIr6, whereas code 0 leaves the buttons as they are.
    if (s.Born_radii_method > 0 && s.Born_radii_method <= r8I12)
        radio[s.Born_radii_method]->setChecked(true);
    // The form shows the root of the stored number: a stored 0.25 appears as 0.5, and set_Shift()
    // squares it again on the way back.
    const double shift = std::sqrt(s.GB_shift);
    // The offset, the shift and R_H appear twice, since two pages have a box for each of them and
    // both must start from the stored value.
    const std::pair<QDoubleSpinBox*, double> values[] = {
        {doubleSpinBox_sigma, s.GB_Sigma},
        {doubleSpinBox_N, s.GB_N},
        {doubleSpinBox_F, s.GB_F},
        {doubleSpinBox_Phi, s.GB_Phi},
        {doubleSpinBox_a, s.GB_a},
        {doubleSpinBox_b, s.GB_b},
        {doubleSpinBox_Shift, shift},
        {doubleSpinBox_Power, s.GB_power},
        {doubleSpinBox_R_probe, s.R_probe},
        {doubleSpinBox_R_H, s.R_H},
        {doubleSpinBox_Phi_Still, s.GB_Phi},
        {doubleSpinBox_P1, s.P1},
        {doubleSpinBox_P2, s.P2},
        {doubleSpinBox_P3, s.P3},
        {doubleSpinBox_P4, s.P4},
        {doubleSpinBox_P5, s.P5},
        {doubleSpinBox_Shift_Still, shift},
        {doubleSpinBox_R_H_Still, s.R_H},
        {doubleSpinBox_N_HO_HN_Cl_enlarged_by, s.N_HO_HN_Cl_enlargement},
        {doubleSpinBox_S_enlarged_by, s.S_enlargement},
        {doubleSpinBox_a_Sheffield, settings().Sheffield_a},
        {doubleSpinBox_b_Sheffield, settings().Sheffield_b},
        {doubleSpinBox_R_H_Sheffield, settings().Sheffield_R_H},
        {doubleSpinBox_tanh, s.tanh_alpha},
    };
    // A box may round what it shows, but the setting keeps its full precision until the user edits
    // that box, because no slot listens yet.
    for (const auto& [box, value] : values)
        box->setValue(value);
    checkBox_ignore_HNO->setChecked(s.ignore_HNO);
    checkBox_modify_radii->setChecked(s.modify_radii);
    checkBox_Tinker_radii->setChecked(s.Tinker_radii);
    checkBox_tanh->setChecked(s.use_tanh);
}

// Connects the boxes and preset buttons of the Still page. Without developer mode that page cannot
// be selected, so the constructor skips this call. Three of the boxes use the same slots as their
// counterparts on the Generalized Born page.
void Panel_solvation::connect_developer_controls()
{
    connect(toolButton_Still, &QToolButton::clicked, this, &Panel_solvation::set_Still);
    connect(toolButton_Meirovitch, &QToolButton::clicked, this, &Panel_solvation::set_Meirovitch);
    connect(doubleSpinBox_Phi_Still, &QDoubleSpinBox::valueChanged, this, &Panel_solvation::set_Phi);
    connect(doubleSpinBox_P1, &QDoubleSpinBox::valueChanged, this, &Panel_solvation::set_P1);
    connect(doubleSpinBox_P2, &QDoubleSpinBox::valueChanged, this, &Panel_solvation::set_P2);
    connect(doubleSpinBox_P3, &QDoubleSpinBox::valueChanged, this, &Panel_solvation::set_P3);
    connect(doubleSpinBox_P4, &QDoubleSpinBox::valueChanged, this, &Panel_solvation::set_P4);
    connect(doubleSpinBox_P5, &QDoubleSpinBox::valueChanged, this, &Panel_solvation::set_P5);
    connect(doubleSpinBox_Shift_Still, &QDoubleSpinBox::valueChanged, this, &Panel_solvation::set_Shift);
    connect(doubleSpinBox_R_H_Still, &QDoubleSpinBox::valueChanged, this, &Panel_solvation::set_R_H);
}

// Connects the controls that work in every mode. Some of them are hidden from ordinary users, yet
// they are connected all the same, because other slots set values through them.
void Panel_solvation::connect_controls()
{
    connect(checkBox_Implicit_water, &QCheckBox::stateChanged, this, &Panel_solvation::set_on);
    connect(comboBox_Method, &QComboBox::currentTextChanged, this, &Panel_solvation::set_method);
    connect(doubleSpinBox_Reduced_charges, &QDoubleSpinBox::valueChanged, this, &Panel_solvation::set_reduction);
    connect(checkBox_tanh, &QCheckBox::stateChanged, this, &Panel_solvation::turn_tanh);
    connect(doubleSpinBox_tanh, &QDoubleSpinBox::valueChanged, this, &Panel_solvation::set_tanh_alpha);
    // The toggled signal comes from the button that goes off as well as from the one that goes on,
    // which is why each of these five slots returns at once on false.
    connect(radioButton_lIr6, &QRadioButton::toggled, this, &Panel_solvation::set_lIr6);
    connect(radioButton_rN, &QRadioButton::toggled, this, &Panel_solvation::set_rN);
    connect(radioButton_expN, &QRadioButton::toggled, this, &Panel_solvation::set_expN);
    connect(radioButton_exp24, &QRadioButton::toggled, this, &Panel_solvation::set_exp24);
    connect(radioButton_r8I12, &QRadioButton::toggled, this, &Panel_solvation::set_r8I12);
    // These slots all take one double, so a table of member pointers replaces a connect call for
    // each box. A box left out of the table would show its value but not store a change.
    const std::pair<QDoubleSpinBox*, void (Panel_solvation::*)(double)> boxes[] = {
        {doubleSpinBox_sigma, &Panel_solvation::set_Sigma},
        {doubleSpinBox_N, &Panel_solvation::set_N},
        {doubleSpinBox_F, &Panel_solvation::set_F},
        {doubleSpinBox_Phi, &Panel_solvation::set_Phi},
        {doubleSpinBox_a, &Panel_solvation::set_a},
        {doubleSpinBox_b, &Panel_solvation::set_b},
        {doubleSpinBox_Shift, &Panel_solvation::set_Shift},
        {doubleSpinBox_Power, &Panel_solvation::set_Power},
        {doubleSpinBox_R_probe, &Panel_solvation::set_R_probe},
        {doubleSpinBox_R_H, &Panel_solvation::set_R_H},
        {doubleSpinBox_N_HO_HN_Cl_enlarged_by, &Panel_solvation::set_N_HO_HN_Cl_enlargement},
        {doubleSpinBox_S_enlarged_by, &Panel_solvation::set_S_enlargement},
        {doubleSpinBox_a_Sheffield, &Panel_solvation::set_a_Sheffield},
        {doubleSpinBox_b_Sheffield, &Panel_solvation::set_b_Sheffield},
        {doubleSpinBox_R_H_Sheffield, &Panel_solvation::set_R_H_Sheffield},
    };
    for (const auto& [box, slot] : boxes)
        connect(box, &QDoubleSpinBox::valueChanged, this, slot);
    connect(checkBox_ignore_HNO, &QCheckBox::stateChanged, this, &Panel_solvation::set_ignore_HNO);
    connect(checkBox_modify_radii, &QCheckBox::stateChanged, this, &Panel_solvation::set_modify_radii);
    // Shown in every mode, so it works in every mode.
    connect(checkBox_Tinker_radii, &QCheckBox::stateChanged, this, &Panel_solvation::set_Tinker_radii);
    connect(pushButton_Article_settings_1_neutral, &QPushButton::clicked, this,
            &Panel_solvation::set_Article_settings_1_neutral);
    connect(pushButton_Article_settings_2_charged, &QPushButton::clicked, this,
            &Panel_solvation::set_Article_settings_2_charged);
    connect(pushButton_Settings_for_DNA, &QPushButton::clicked, this, &Panel_solvation::set_Settings_for_DNA);
    // check() also has an overload that takes a force field, so the one without arguments is named
    // explicitly.
    connect(pushButton_Check, &QPushButton::clicked, this, qOverload<>(&Panel_solvation::check));
}

// Switches the form and the settings to one method. It is called by the constructor and by the
// method list, and the text it gets must be one of the three compared here.
void Panel_solvation::set_method(const QString& method)
{
    Solvation_settings& s = settings();
    if (method == "Sheffield") {
        // Needed when the constructor is the caller. When the call comes from the list itself the
        // text is already this one, so no new signal is sent and the method does not call itself
        // again.
        comboBox_Method->setCurrentText("Sheffield");
        stackedWidget->setCurrentIndex(0);
        groupBox_Nonpolar_solvation->hide();
    } else if (method == "Generalized Born") {
        comboBox_Method->setCurrentText("Generalized Born");
        stackedWidget->setCurrentIndex(1);
        groupBox_Nonpolar_solvation->show();
        // The formula is a second choice below the method, so the code is taken from the radio
        // button that is checked. This also brings the formula back after the Still method has
        // written its own code. With no button checked the stored code stays as it is.
        const std::pair<QRadioButton*, int> order[] = {{radioButton_lIr6, lIr6},
                                                       {radioButton_exp24, exp24},
                                                       {radioButton_r8I12, r8I12},
                                                       {radioButton_expN, expN},
                                                       {radioButton_rN, rN}};
        // At most one button is checked, so the order of the table does not change the result.
        for (const auto& [radio, code] : order)
            if (radio->isChecked()) {
                s.Born_radii_method = code;
                break;
            }
    } else if (method == "Still at al") {
        comboBox_Method->setCurrentText("Still at al");
        stackedWidget->setCurrentIndex(2);
        groupBox_Nonpolar_solvation->show();
        // The Still method is told apart by this code alone, as it has no flag of its own like
        // Sheffield.
        s.Born_radii_method = Still_method;
    } else {
        CX_FLAW("unknown method");
    }
    // Whether Sheffield is in use depends on the method as well as on the switch, so the switch is
    // applied again after a change of method. The list must already show the new text at this
    // point, because set_on() reads it.
    set_on(checkBox_Implicit_water->checkState());
}

void Panel_solvation::set_on(int state)
{
    // The state of a check box is 0 when it is clear and 2 when it is ticked.
    const bool on = state != 0;
    // The Sheffield flag is passed as true only while the solvent is on. Switched on with
    // Sheffield chosen gives true and true, with another method true and false, and switched off
    // gives false and false.
    settings().set_implicit_solvent(on, on && comboBox_Method->currentText() == "Sheffield");
}

// Unlike the other value slots, this one writes to the atom settings of the current model and not
// through settings().
void Panel_solvation::set_reduction(double factor)
{
    current_model().kit().atom_settings.charge_reduction_factor = factor;
}

// Going from one formula to another calls two slots, one with false and one with true. Only the
// second may write, or the code of the formula just left could replace the new one.
void Panel_solvation::set_lIr6(bool on)
{
    if (!on)
        return;
    settings().Born_radii_method = lIr6;
    show_N(false);
}

// This formula uses N, so its box is shown; a and b keep the values they have.
void Panel_solvation::set_rN(bool on)
{
    if (!on)
        return;
    settings().Born_radii_method = rN;
    show_N(true);
}

// The code has to be stored before set_N() is called, because set_N() touches a and b only when
// expN is the chosen formula.
void Panel_solvation::set_expN(bool on)
{
    if (!on)
        return;
    settings().Born_radii_method = expN;
    show_N(true);
    // N itself has not changed, so its box sends no signal. The direct call makes a and b match
    // it: with N at 3 they become 0.2 and 0.018.
    set_N(doubleSpinBox_N->value());
}

// Choosing this formula replaces whatever a and b held.
void Panel_solvation::set_exp24(bool on)
{
    if (!on)
        return;
    settings().Born_radii_method = exp24;
    // The numbers go through the boxes, whose signals call set_a() and set_b(), so the form and
    // the settings receive the same values.
    doubleSpinBox_a->setValue(0.05);
    doubleSpinBox_b->setValue(0.04);
    show_N(false);
}

// Works like set_exp24(), with coefficients of a very different size, so leaving this formula for
// rN or lIr6 keeps 14 and 50000 in the boxes.
void Panel_solvation::set_r8I12(bool on)
{
    if (!on)
        return;
    settings().Born_radii_method = r8I12;
    doubleSpinBox_a->setValue(14);
    doubleSpinBox_b->setValue(50000);
    show_N(false);
}

// Stores N and, for expN, also brings in the coefficients that belong to it. A value with no fit,
// such as 2.5, leaves a and b alone, so the user can type them.
void Panel_solvation::set_N(double value)
{
    settings().GB_N = value;
    // N is stored for any formula, but the fits hold only for expN; for rN they would overwrite a
    // and b for no reason.
    if (settings().Born_radii_method != expN)
        return;
    // The coefficients fitted for the exponents 2, 3 and 4 of e^-r^N.
    struct Fit {
        double N, a, b;
    };
    static constexpr Fit fits[] = {{2, 0.24, 0.08}, {3, 0.2, 0.018}, {4, 0.185, 0.004}};
    // Comparing doubles exactly works here, because 2, 3 and 4 have exact binary forms and the box
    // gives those very values when they are typed.
    for (const Fit& fit : fits)
        if (value == fit.N) {
            doubleSpinBox_a->setValue(fit.a);
            doubleSpinBox_b->setValue(fit.b);
        }
}

// These short slots store what the box sends without a test of their own, so the limits set when
// the box was built are the only ones on this path.
void Panel_solvation::set_Sigma(double value) { settings().GB_Sigma = value; }
void Panel_solvation::set_F(double value) { settings().GB_F = value; }
void Panel_solvation::set_Phi(double value) { settings().GB_Phi = value; }
void Panel_solvation::set_a(double value) { settings().GB_a = value; }
void Panel_solvation::set_b(double value) { settings().GB_b = value; }
// The setting holds the square of the shift shown.
void Panel_solvation::set_Shift(double value) { settings().GB_shift = value * value; }
void Panel_solvation::set_Power(double value) { settings().GB_power = value; }
void Panel_solvation::set_R_probe(double value) { settings().R_probe = value; }
// Boxes on two pages lead to this slot, and the Sheffield page has a separate setting with its own
// slot further down.
void Panel_solvation::set_R_H(double value) { settings().R_H = value; }
void Panel_solvation::set_ignore_HNO(int state) { settings().ignore_HNO = state != 0; }

// Clearing the box only greys out the two enlargements; their numbers stay in the fields and in
// the settings for the next time it is ticked.
void Panel_solvation::set_modify_radii(int state)
{
    settings().modify_radii = state != 0;
    groupBox_Radii_enlarged_by->setEnabled(state != 0);
}

void Panel_solvation::set_Tinker_radii(int state) { settings().Tinker_radii = state != 0; }
void Panel_solvation::set_N_HO_HN_Cl_enlargement(double value) { settings().N_HO_HN_Cl_enlargement = value; }
void Panel_solvation::set_S_enlargement(double value) { settings().S_enlargement = value; }

// Fills P1 to P5 through their boxes, so that the slots store them. The offset, the shift and R_H
// stay as they are.
void Panel_solvation::set_Still()
{
    const double P[] = {0.073, 0.921, 6.211, 15.236, 1.254};
    // The order must match the numbers above, since the loop pairs them by index.
    QDoubleSpinBox* boxes[] = {doubleSpinBox_P1, doubleSpinBox_P2, doubleSpinBox_P3, doubleSpinBox_P4,
                               doubleSpinBox_P5};
    for (int i = 0; i < 5; ++i)
        boxes[i]->setValue(P[i]);
}

// The counterpart of set_Still() with another set of numbers. P1 is negative here, which its box
// allows because its range starts at -99.99.
void Panel_solvation::set_Meirovitch()
{
    const double P[] = {-0.08, 0.02, 5.3, 13.9, 1.1};
    QDoubleSpinBox* boxes[] = {doubleSpinBox_P1, doubleSpinBox_P2, doubleSpinBox_P3, doubleSpinBox_P4,
                               doubleSpinBox_P5};
    for (int i = 0; i < 5; ++i)
        boxes[i]->setValue(P[i]);
}

void Panel_solvation::set_P1(double value) { settings().P1 = value; }
void Panel_solvation::set_P2(double value) { settings().P2 = value; }
void Panel_solvation::set_P3(double value) { settings().P3 = value; }
void Panel_solvation::set_P4(double value) { settings().P4 = value; }
void Panel_solvation::set_P5(double value) { settings().P5 = value; }
void Panel_solvation::turn_tanh(int state) { settings().use_tanh = state != 0; }
// The factor is stored even while tanh is switched off, so it is ready when the switch is turned
// on.
void Panel_solvation::set_tanh_alpha(double value) { settings().tanh_alpha = value; }

// The presets go through the boxes, so the settings take the values as the boxes round them.
void Panel_solvation::set_Article_settings_1_neutral()
{
    // With four decimals in the box, 1.553149 is stored as 1.5531 and the 0.735694 below as
    // 0.7357. The least radius on the same page is not part of the preset.
    doubleSpinBox_a_Sheffield->setValue(1.553149);
    doubleSpinBox_b_Sheffield->setValue(0.735694);
}

void Panel_solvation::set_Article_settings_2_charged()
{
    // Stored as 1.7803, and the next one as 1.1976.
    doubleSpinBox_a_Sheffield->setValue(1.78031);
    doubleSpinBox_b_Sheffield->setValue(1.19758);
}

void Panel_solvation::set_Settings_for_DNA()
{
    // Whole numbers, so here the rounding changes nothing.
    doubleSpinBox_a_Sheffield->setValue(2);
    doubleSpinBox_b_Sheffield->setValue(1);
}

void Panel_solvation::set_a_Sheffield(double value) { settings().Sheffield_a = value; }
void Panel_solvation::set_b_Sheffield(double value) { settings().Sheffield_b = value; }
void Panel_solvation::set_R_H_Sheffield(double value) { settings().Sheffield_R_H = value; }

void Panel_solvation::check()
{
    // The array owns the characters that constData() points to, so it has to live until both
    // checks are done. The lambda refers to it and does not copy it.
    const QByteArray force_field = comboBox_Check->currentText().toLatin1();
    // Both checks run as one action. If the first one throws, the second is not started.
    run_for_user([&] {
        check(force_field.constData());
        check_AARes(force_field.constData());
    });
}

// Runs the check for whole residues with the settings as they are now, including edits made in the
// form. The call returns how many residues failed, and the user sees that number only in the
// status line.
void Panel_solvation::check(const char* force_field)
{
    const int failed = check_residue_solvation(force_field, settings());
    // The ending about failures appears only when there are some: 2 gives ", 2 residues failed",
    // while 0 leaves just the path and the full stop.
    user().status(Text("Solvation check written to ") + report_prefix() + "check_" + force_field + ".xls" +
                  (failed > 0 ? Text(", ") + Text(failed) + " residues failed" : Text("")) + ".");
}

// Does the same for the side chains, with a file name of its own, so the two results for one force
// field do not share a name. Its status message follows that of the residue check.
void Panel_solvation::check_AARes(const char* force_field)
{
    const int failed = check_side_chain_solvation(force_field, settings());
    user().status(Text("Solvation check written to ") + report_prefix() + "check_AARes_" + force_field + ".xls" +
                  (failed > 0 ? Text(", ") + Text(failed) + " side chains failed" : Text("")) + ".");
}

// Passes the call on without using the controls of the panel; the model is the one given, not the
// current one.
void Panel_solvation::calc(Model& model, const char* force_field) { calculate_energy_terms(model, force_field); }

} // namespace CX
