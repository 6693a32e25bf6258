/*
 * Builds a panel of eight step rows and runs the steps on the current model. A theme fills the
 * check boxes, and the button under the rows clicks the "Do" button of each checked row, so single
 * and combined runs go through the same slots. The check boxes, the buttons and the theme table
 * share one index from 0 to 7, which ties a row to its preset. The slots keep no model between
 * calls: they ask for the current one, leave the chemistry to the matching code and the drawing
 * panel, and report to the user.
 */
#include "builders_panels/panel_matching.h"

#include "builders_panels/form.h"
#include "builders_panels/panel_free_drawing.h"
#include "core/user.h"
#include "forcefield/atom_matching.h"
#include "model/model.h"
#include "model/model_editing.h"
#include "model/model_kit.h"
#include "model/visual_style.h"
#include "shell/model_commands.h"
#include "shell/number_field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace CX
{

using form::make;

void Ui_Panel_matching::setupUi(QWidget* panel)
{
    form::begin(panel, "Panel_matching", 202, 549);
    vboxLayout = new QVBoxLayout(panel);
    vboxLayout->setObjectName("vboxLayout");
    form::add_spacer(vboxLayout, 20, 23, false);
    comboBox = make<QComboBox>(panel, "comboBox");
    comboBox->addItems({"Build pdb like chain", "Match pdb", "Match xyz", "..."});
    vboxLayout->addWidget(comboBox);

    // The pointers come in by reference, so each call fills the members of one row. Rows stack in
    // the order of the calls.
    auto row = [&](QFrame*& frame, const char* frame_name, QCheckBox*& check, const char* check_name, const char* text,
                   QToolButton*& button, const char* button_name) {
        check = make<QCheckBox>(nullptr, check_name, text);
        button = make<QToolButton>(nullptr, button_name, "Do");
        frame = form::frame_of(panel, frame_name, {check, button});
        vboxLayout->addWidget(frame);
    };
    row(frame_chain, "frame_chain", checkBox_chain, "checkBox_chain", "Build chain", toolButton_chain,
        "toolButton_chain");
    row(frame_pdb_types, "frame_pdb_types", checkBox_pdb_types, "checkBox_pdb_types", "pdb types", toolButton_pdb_types,
        "toolButton_pdb_types");
    row(frame_neighbours, "frame_neighbours", checkBox_neighbours, "checkBox_neighbours", "Neighbours",
        toolButton_neighbours, "toolButton_neighbours");
    // The row must exist by now: its frame is the parent here, and its layout takes the box after
    // the "Do" button.
    spinBox_neighbours = make<Whole_number_field>(frame_neighbours, "spinBox_neighbours");
    spinBox_neighbours->setRange(0, 99);
    frame_neighbours->layout()->addWidget(spinBox_neighbours);
    row(frame_remove_unknowns, "frame_remove_unknowns", checkBox_remove_unknowns, "checkBox_remove_unknowns",
        "Remove unknowns", toolButton_remove_unknowns, "toolButton_remove_unknowns");
    row(frame_set_torsiones, "frame_set_torsiones", checkBox_set_torsiones, "checkBox_set_torsiones", "Set torsiones",
        toolButton_set_torsiones, "toolButton_set_torsiones");
    row(frame_Add_hydrogens, "frame_Add_hydrogens", checkBox_Add_hydrogens, "checkBox_Add_hydrogens", "Add hydrogens",
        toolButton_Add_hydrogens, "toolButton_Add_hydrogens");
    row(frame_Optimize_hydrogens, "frame_Optimize_hydrogens", checkBox_Optimize_hydrogens,
        "checkBox_Optimize_hydrogens", "Optimize hydrogens", toolButton_Optimize_hydrogens,
        "toolButton_Optimize_hydrogens");
    row(frame_Reorder_atoms, "frame_Reorder_atoms", checkBox_Reorder_atoms, "checkBox_Reorder_atoms", "Reorder atoms",
        toolButton_Reorder_atoms, "toolButton_Reorder_atoms");

    pushButton_Do_checked = make<QPushButton>(panel, "pushButton_Do_checked", "Do checked");
    vboxLayout->addWidget(pushButton_Do_checked);
    form::add_spacer(vboxLayout, 20, 24, false);
    form::show_top_widgets(panel);
}

// Valid only after setupUi has set the pointers. Position i must mean the same step here, in
// step_buttons() and in Theme::steps; index 2, for example, is the neighbours row in all three. A
// step moved in one place must be moved in the others.
std::array<QCheckBox*, 8> Ui_Panel_matching::step_checks() const
{
    return {checkBox_chain,         checkBox_pdb_types,     checkBox_neighbours,         checkBox_remove_unknowns,
            checkBox_set_torsiones, checkBox_Add_hydrogens, checkBox_Optimize_hydrogens, checkBox_Reorder_atoms};
}

std::array<QToolButton*, 8> Ui_Panel_matching::step_buttons() const
{
    return {
        toolButton_chain,         toolButton_pdb_types,     toolButton_neighbours,         toolButton_remove_unknowns,
        toolButton_set_torsiones, toolButton_Add_hydrogens, toolButton_Optimize_hydrogens, toolButton_Reorder_atoms};
}

namespace
{

// The states a theme gives the eight steps: 1 on, 0 off, -1 kept.
struct Theme {
    // Compared with the text of the combo box, so it must match an item there exactly.
    const char* name;
    int steps[8];
};

// "Match xyz" checks index 2, clears 0, 1 and 3 to 6, and leaves index 7 as the user had it. The
// item "..." has no entry, so choosing it changes no check box.
constexpr Theme themes[] = {
    {"Build pdb like chain", {1, 1, 1, 0, 1, 1, 1, -1}},
    {"Match pdb", {0, 1, 1, 1, 0, 1, 0, 1}},
    {"Match xyz", {0, 0, 1, 0, 0, 0, 0, -1}},
};

// Falls back to a general phrase so that messages still read well for a model without a file name.
Text model_name(Model& model)
{
    return model.kit().file_name().is_blank() ? Text("the model") : model.kit().file_name();
}

} // namespace

Panel_matching::Panel_matching() : Panel("Match", "left")
{
    setupUi(this);
    // Disabling stops the user's choice only; show_theme() can still change the index from code.
    comboBox->setEnabled(false);
    // Hidden rows keep their widgets and their place in the step arrays, so the indices do not
    // shift.
    for (QFrame* hidden :
         {frame_chain, frame_neighbours, frame_set_torsiones, frame_Optimize_hydrogens, frame_Reorder_atoms})
        hidden->hide();
    connect(comboBox, &QComboBox::currentIndexChanged, this, [this] { set_theme(comboBox->currentText()); });
    connect(toolButton_pdb_types, &QToolButton::clicked, this, &Panel_matching::pdb_types);
    connect(toolButton_remove_unknowns, &QToolButton::clicked, this, &Panel_matching::remove_unknowns);
    connect(toolButton_Add_hydrogens, &QToolButton::clicked, this, &Panel_matching::add_hydrogen);
    connect(toolButton_Reorder_atoms, &QToolButton::clicked, this, &Panel_matching::reorder_atoms);
    connect(pushButton_Do_checked, &QPushButton::clicked, this, &Panel_matching::do_checked);
    // The box got its first item in setupUi, before the signal was connected, so no theme has been
    // applied yet.
    set_theme("Match pdb");
}

void Panel_matching::show_theme(const QString& theme)
{
    Panel_matching* panel = instance();
    panel->bring_to_front();
    const int index = panel->comboBox->findText(theme);
    // findText gives -1 for an unknown name, and the box then stays as it is. Setting the index it
    // already has emits no signal, which is what preserves check boxes changed by hand.
    if (index >= 0)
        panel->comboBox->setCurrentIndex(index);
}

void Panel_matching::set_theme(const QString& theme)
{
    for (const Theme& known : themes) {
        if (theme != known.name)
            continue;
        const auto checks = step_checks();
        for (int i = 0; i < 8; ++i)
            if (known.steps[i] >= 0)
                checks[i]->setChecked(known.steps[i] == 1);
    }
}

void Panel_matching::pdb_types()
{
    run_for_user([] {
        Model& model = current_model();
        const Matching_report report = Atom_matching::pdb_types(model);
        // One unknown name and one incomplete entry count as 2 problems.
        const int problems = int(report.unknown.size() + report.incomplete.size());
        user().status(Text(report.typed) + " of " + Text(model.atom_count()) + " atoms typed by their PDB names, " +
                      Text(problems) + (problems == 1 ? " problem." : " problems."));
        // The largest size_t serves as the limit, so the list is not cut short.
        const Text listed = report.problems(std::size_t(-1));
        const Text found = report.kinds();
        const Text list = "Atom matching of " + model_name(model) + ": " + Text(report.typed) + " atoms typed" +
                          (found.size() > 0 ? " (" + found + ")." : Text("."));
        user().info(listed.size() > 0 ? list + "\n" + listed : list);
    });
}

void Panel_matching::remove_unknowns()
{
    run_for_user([] {
        Model& model = current_model();
        // Works out what would go without touching the model, so the refusal and the question both
        // come before any change.
        const Removal removal = Atom_matching::removal_of(model);
        if (removal.atoms == 0) {
            user().status("No untyped atom.");
            return;
        }
        // One refusal stops the whole removal, and the user is not asked.
        if (!removal.refused.empty())
            throw Text("No atom of " + model_name(model) + " was removed: " + removal.text());
        if (!user().question(model_name(model) + ": " + removal.text() +
                             (removal.atoms == 1 ? "\nRemove it?" : "\nRemove them?"))) {
            user().status("No atom removed.");
            return;
        }
        const int removed = Atom_matching::remove_unknowns(model);
        user().status(Text(removed) + " untyped atoms removed.");
    });
}

void Panel_matching::add_hydrogen()
{
    // Through the drawing panel (made when there is none), whose handlers then let the user go on
    // drawing on the completed model.
    Panel_free_drawing::instance()->add_hydrogen();
    run_for_user([] {
        Model& model = current_model();
        set_visual_style(model, focused_view(model), Visual_style(Visual_style::cpk));
        // Checked once the hydrogens are in, because their charges count towards each residue's
        // sum. An empty result gives no warning.
        const std::vector<Text> fractional = Atom_matching::fractional_charges(model);
        Text list;
        for (const Text& residue : fractional)
            list += "\n  " + residue;
        if (!fractional.empty())
            user().warning("The net charge of " + model_name(model) +
                           " is not whole; these residues carry fractional charges:" + list);
    });
}

// The row's step is not settled yet: it does nothing.
void Panel_matching::reorder_atoms() {}

// Clicks run their slots at once, so each step works on the model the previous one left: typing
// comes before the removal of untyped atoms, and hydrogens come after both. A removal the user
// declines does not stop the later steps.
void Panel_matching::do_checked()
{
    const auto checks = step_checks();
    const auto buttons = step_buttons();
    for (int i = 0; i < 8; ++i)
        if (checks[i]->isChecked())
            buttons[i]->click();
}

} // namespace CX
