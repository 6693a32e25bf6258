/*
 * Builds the selection form: an expansion choice on top, a tool box with seven pages in the
 * middle, and the general buttons and check boxes below. setupUi creates the pages one after
 * another through a local helper, while row and range add the recurring lines of widgets. Widgets
 * are stored in the members as they are added, so a page must exist before anything is made on it.
 * The constructor runs setupUi and nothing more, so the form opens in the state set there.
 */
#include "builders_panels/panel_select.h"

#include "builders_panels/form.h"
#include "shell/number_field.h"

#include <QCheckBox>
#include <QColumnView>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBox>
#include <QVBoxLayout>

#include <tuple>

namespace CX
{

using form::make;

namespace
{

// Puts the widgets side by side in a new line at the end of column. The new layout has no parent
// until addLayout hands it to the column, which then owns it. It is returned so that a caller can
// append more, as the line with All and Subset does.
QHBoxLayout* row(QBoxLayout* column, std::initializer_list<QWidget*> widgets)
{
    auto* layout = new QHBoxLayout;
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    column->addLayout(layout);
    return layout;
}

// A "from … to" pair of number boxes.
void range(QWidget* page, QBoxLayout* column, QSpinBox*& from, const char* from_name, QSpinBox*& to,
           const char* to_name)
{
    // Both pointers are references to the form's members and are set here. The limits differ: the
    // first box ends at 99, the second at 999999. The boxes are not tied to each other, so 50 and
    // 10 can stand side by side.
    from = make<Whole_number_field>(page, from_name);
    from->setRange(0, 99);
    to = make<Whole_number_field>(page, to_name);
    to->setRange(0, 999999);
    row(column, {from, to});
}

} // namespace

void Ui_Panel_select::setupUi(QWidget* panel)
{
    form::begin(panel, "Panel_select", 193, 610);
    vboxLayout = new QVBoxLayout(panel);
    vboxLayout->setObjectName("vboxLayout");
    label_2 = make<QLabel>(panel, "label_2", "Expand to");
    comboBox_2 = make<QComboBox>(panel, "comboBox_2");
    // The order fixes the indexes, from Molecule at 0 to Saturated at 4, and the first entry is
    // current at the start.
    comboBox_2->addItems({"Molecule", "Residue", "Chain", "Branch", "Saturated"});
    row(vboxLayout, {label_2, comboBox_2});

    toolBox = make<QToolBox>(panel, "toolBox");
    toolBox->setFrameShape(QFrame::StyledPanel);
    // Adds one page to the tool box and returns its column for filling. The member is set through
    // the reference, and the title serves both as object name and as visible heading.
    auto page = [&](QWidget*& widget, const char* title) {
        widget = make<QWidget>(toolBox, title);
        auto* column = new QVBoxLayout(widget);
        column->setContentsMargins(0, 0, 0, 0);
        toolBox->addItem(widget, title);
        return column;
    };
    // The page is made before the list that needs it as parent: since C++17 the expression before
    // the call's parentheses, here page(...)->addWidget, is evaluated before the arguments.
    page(Models, "Models")->addWidget(listView_2 = make<QListView>(Models, "listView_2"));
    QVBoxLayout* selection = page(Selection, "Selection");
    selection->addWidget(pushButton_Keep = make<QPushButton>(Selection, "pushButton_Keep", "Keep"));
    selection->addWidget(listView_5 = make<QListView>(Selection, "listView_5"));
    QVBoxLayout* groups = page(Groups, "Groups");
    groups->addWidget(pushButton_Make_from_selection =
                          make<QPushButton>(Groups, "pushButton_Make_from_selection", "Make from selection"));
    groups->addWidget(listView_4 = make<QListView>(Groups, "listView_4"));
    QVBoxLayout* chains = page(Chains, "Chains");
    chains->addWidget(comboBox = make<QComboBox>(Chains, "comboBox"));
    comboBox->addItems({"All", "Protein", "Nucleic acid", "Hydrocarbon", "Carbohydrate"});
    chains->addWidget(listView = make<QListView>(Chains, "listView"));

    QVBoxLayout* residues = page(Residues, "Residues");
    label = make<QLabel>(Residues, "label", "Hydro");
    // Maximum keeps the label from growing beyond its text, so spare width in the line goes to the
    // two check boxes, whose texts complete the word.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    checkBox_Hydrophobic = make<QCheckBox>(Residues, "checkBox_Hydrophobic", "phobic");
    checkBox_Hydrophilic = make<QCheckBox>(Residues, "checkBox_Hydrophilic", "philic");
    row(residues, {label, checkBox_Hydrophobic, checkBox_Hydrophilic});
    groupBox_Charge = make<QGroupBox>(Residues, "groupBox_Charge");
    groupBox_Charge->setTitle(" Charge");
    auto* charges = new QHBoxLayout(groupBox_Charge);
    charges->setContentsMargins(0, 6, 0, 0);
    // The tuples hold addresses of the members. The loop copies the tuple, but writing through
    // *box still sets the member itself.
    for (auto [box, name, text] :
         {std::tuple{&checkBox_No, "checkBox_No", "No"}, std::tuple{&checkBox_Plus, "checkBox_Plus", "+"},
          std::tuple{&checkBox_Minus, "checkBox_Minus", "-"}})
        charges->addWidget(*box = make<QCheckBox>(groupBox_Charge, name, text));
    residues->addWidget(groupBox_Charge);
    range(Residues, residues, spinBox_from_Residue, "spinBox_from_Residue", spinBox_to_Residue, "spinBox_to_Residue");
    residues->addWidget(listView_3 = make<QListView>(Residues, "listView_3"));

    QVBoxLayout* molecules = page(Molecules, "Molecules");
    checkBox_Water = make<QCheckBox>(Molecules, "checkBox_Water", "Water");
    checkBox_Ions = make<QCheckBox>(Molecules, "checkBox_Ions", "Ions");
    row(molecules, {checkBox_Water, checkBox_Ions});
    checkBox_Chain = make<QCheckBox>(Molecules, "checkBox_Chain", "Chain");
    checkBox_One_piece = make<QCheckBox>(Molecules, "checkBox_One_piece", "One-piece");
    row(molecules, {checkBox_Chain, checkBox_One_piece});
    range(Molecules, molecules, spinBox_from_Molecule, "spinBox_from_Molecule", spinBox_to_Molecule,
          "spinBox_to_Molecule");
    molecules->addWidget(listView_6 = make<QListView>(Molecules, "listView_6"));

    QVBoxLayout* atoms = page(Atoms, "Atoms");
    atoms->addWidget(pushButton_Clashed = make<QPushButton>(Atoms, "pushButton_Clashed", "Select clashed"));
    // The grid has no parent until addLayout below gives it to the page's column. Its check boxes
    // are children of Atoms from the start, so they do not depend on that step for their parent.
    auto* grid = new QGridLayout;
    grid->addWidget(checkBox_CON = make<QCheckBox>(Atoms, "checkBox_CON", "C O N"), 0, 0);
    grid->addWidget(checkBox_H = make<QCheckBox>(Atoms, "checkBox_H", "H"), 0, 1);
    grid->addWidget(checkBox_SP = make<QCheckBox>(Atoms, "checkBox_SP", "S P"), 1, 0);
    grid->addWidget(checkBox_Others = make<QCheckBox>(Atoms, "checkBox_Others", "Others"), 1, 1);
    atoms->addLayout(grid);
    checkBox_Backbone = make<QCheckBox>(Atoms, "checkBox_Backbone", "Backbone");
    checkBox_Leaf = make<QCheckBox>(Atoms, "checkBox_Leaf", "Leaf");
    row(atoms, {checkBox_Backbone, checkBox_Leaf});
    range(Atoms, atoms, spinBox_from_Atom, "spinBox_from_Atom", spinBox_to_Atom, "spinBox_to_Atom");
    atoms->addWidget(columnView = make<QColumnView>(Atoms, "columnView"));
    // A tool box opens on the page added first, which would be Models; this makes Atoms the open
    // page instead.
    toolBox->setCurrentWidget(Atoms);
    // Position follows the order of adding, so this must stay after the "Expand to" line and
    // before the lines added below.
    vboxLayout->addWidget(toolBox);

    pushButton_Default = make<QPushButton>(panel, "pushButton_Default", "Default");
    pushButton_Clear = make<QPushButton>(panel, "pushButton_Clear", "Clear");
    row(vboxLayout, {pushButton_Default, pushButton_Clear});
    checkBox_All = make<QCheckBox>(panel, "checkBox_All", "All");
    checkBox_Subset = make<QCheckBox>(panel, "checkBox_Subset", "Subset");
    // Starts the line with All alone, then appends the spacer and Subset, because row takes
    // widgets only and the spacer has to stand between the two.
    QHBoxLayout* all = row(vboxLayout, {checkBox_All});
    form::add_spacer(all, 40, 20, true);
    all->addWidget(checkBox_Subset);
    vboxLayout->addWidget(pushButton_Apply = make<QPushButton>(panel, "pushButton_Apply", "Apply"));
    form::show_top_widgets(panel);
}

// The Panel base is complete before setupUi runs, so this can already act as parent of the layout
// and widgets.
Panel_select::Panel_select() : Panel("Select", "right") { setupUi(this); }

} // namespace CX
