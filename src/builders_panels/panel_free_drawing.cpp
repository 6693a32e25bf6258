/*
 * Builds the drawing panel: a periodic table of buttons with a card about the chosen element, a
 * list of bond orders, hydrogen commands, ready-made molecules and charge calculations. Toggling
 * an element button turns its text into the current element and redraws the card; the bond list
 * sets the current order in the same way. The commands act on whichever model is current when they
 * are clicked. The charge calculation is a function handed in through register_charge_calculation,
 * and the charge commands throw a message until that has happened.
 */
#include "builders_panels/panel_free_drawing.h"

#include "builders_panels/form.h"
#include "core/paths.h"
#include "core/user.h"
#include "forcefield/atom_matching.h"
#include "model/model.h"
#include "model/model_editing.h"
#include "model/model_kit.h"
#include "model/model_view.h"
#include "model/visual_style.h"
#include "panels/panel_optimize.h"
#include "shell/model_commands.h"
#include "shell/number_field.h"
#include "shell/panel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>

namespace CX
{

using form::make;

namespace
{

// By atomic number: the symbol and the number of the button that shows it.
struct Table_element {
    const char* symbol;
    // Counted from 1: button N is named toolButton_N and kept in toolButton[N - 1].
    int button;
};

// The row for atomic number Z is table[Z - 1]; carbon, Z = 6, is {"C", 93} and so ends up in
// toolButton[92]. Each button number may occur only once, or two elements would share a slot and
// another slot would never be filled. The symbol becomes the button's text, from which set_element
// later builds the Element.
constexpr Table_element table[118] = {
    {"H", 1},    {"He", 118}, {"Li", 2},   {"Be", 11},  {"B", 87},    {"C", 93},    {"N", 99},  {"O", 105},
    {"F", 111},  {"Ne", 117}, {"Na", 3},   {"Mg", 13},  {"Al", 85},   {"Si", 91},   {"P", 97},  {"S", 103},
    {"Cl", 109}, {"Ar", 115}, {"K", 4},    {"Ca", 8},   {"Sc", 43},   {"Ti", 47},   {"V", 51},  {"Cr", 55},
    {"Mn", 59},  {"Fe", 63},  {"Co", 67},  {"Ni", 71},  {"Cu", 75},   {"Zn", 79},   {"Ga", 83}, {"Ge", 89},
    {"As", 95},  {"Se", 101}, {"Br", 107}, {"Kr", 113}, {"Rb", 5},    {"Sr", 10},   {"Y", 44},  {"Zr", 48},
    {"Nb", 52},  {"Mo", 56},  {"Tc", 60},  {"Ru", 64},  {"Rh", 68},   {"Pd", 72},   {"Ag", 76}, {"Cd", 80},
    {"In", 84},  {"Sn", 90},  {"Sb", 96},  {"Te", 102}, {"I", 108},   {"Xe", 114},  {"Cs", 6},  {"Ba", 9},
    {"La", 15},  {"Ce", 16},  {"Pr", 19},  {"Nd", 20},  {"Pm", 23},   {"Sm", 40},   {"Eu", 24}, {"Gd", 27},
    {"Tb", 28},  {"Dy", 31},  {"Ho", 32},  {"Er", 35},  {"Tm", 36},   {"Yb", 39},   {"Lu", 45}, {"Hf", 49},
    {"Ta", 53},  {"W", 57},   {"Re", 61},  {"Os", 65},  {"Ir", 69},   {"Pt", 73},   {"Au", 77}, {"Hg", 81},
    {"Tl", 86},  {"Pb", 92},  {"Bi", 98},  {"Po", 104}, {"At", 110},  {"Rn", 116},  {"Fr", 7},  {"Ra", 12},
    {"Ac", 17},  {"Th", 14},  {"Pa", 21},  {"U", 18},   {"Np", 25},   {"Pu", 22},   {"Am", 29}, {"Cm", 26},
    {"Bk", 33},  {"Cf", 30},  {"Es", 37},  {"Fm", 34},  {"Md", 41},   {"No", 38},   {"Lr", 42}, {"Rf", 46},
    {"Db", 50},  {"Sg", 54},  {"Bh", 58},  {"Hs", 62},  {"Mt", 66},   {"Ds", 70},   {"Rg", 74}, {"Cn", 78},
    {"Uut", 82}, {"Fl", 88},  {"Uup", 94}, {"Lv", 100}, {"Uus", 106}, {"Uuo", 112},
};

// Period (1 to 7) and column (1 to 32) of the 32-column long form.
void place_of(int Z, int& period, int& column)
{
    // The first atomic number of each period, with 119 as an end mark: it stops the search for Z =
    // 118 and gives period 7 its length, 119 - 87 = 32. Z must lie between 1 and 118, as a larger
    // one would run past the array.
    const int starts[] = {1, 3, 11, 19, 37, 55, 87, 119};
    period = 1;
    while (Z >= starts[period])
        ++period;
    // Iron, Z = 26, stops at period 4, which starts at 19 and holds 18 elements. So k = 7 and the
    // column is 32 - (17 - 7) = 22, under the labels "VIII" and "8".
    const int k = Z - starts[period - 1]; // position in the period, from 0
    const int length = starts[period] - starts[period - 1];
    // The first period needs its own rule, because the next one would put helium (k = 1) in column
    // 2. Other periods fill columns 1 and 2 first and push the rest to the right edge, which
    // leaves the gap in the middle of the short periods.
    if (period == 1)
        column = Z == 1 ? 1 : 32;
    else if (k < 2)
        column = k + 1;
    else
        column = 32 - (length - 1 - k); // counted back from the noble gas
}

// The values are row numbers in the colours table, so the two must keep the same order. The last
// one colours the group labels and is not returned for an element.
enum Category { s_block, p_block, d_block, f_block, helium, group_label };

// Helium is tested first because its column, 32, would make it a p-block element. Columns 3 to 16
// are what remains for the f-block.
Category category_of(int Z, int column)
{
    if (Z == 2)
        return helium;
    // Columns 25 and 26, headed IB and IIB, take the s-block colours; copper, for example, lands
    // in 25. This test must stay ahead of the d-block one, whose range includes them.
    if (column <= 2 || column == 25 || column == 26)
        return s_block;
    if (column >= 27)
        return p_block;
    return column >= 17 ? d_block : f_block;
}

// WindowText, Button, Midlight, Dark, Mid, Window (AlternateBase as Midlight) by category.
constexpr const char* colours[][6] = {
    {"#000000", "#ffeaee", "#fff0ff", "#7f707f", "#aa96aa", "#ffe1ff"},
    {"#000000", "#ffffeb", "#fffff0", "#7f7f70", "#aaaa96", "#ffffe1"},
    {"#000000", "#ebf3ff", "#f0f5ff", "#70757f", "#969daa", "#e1ebff"},
    {"#000000", "#ebfff0", "#f0fff3", "#707f74", "#96aa9b", "#e1ffe8"},
    {"#000000", "#ebfff0", "#fff0ff", "#7f707f", "#aa96aa", "#ffe1ff"},
    {"#4f5a59", "#ffffff", "#ffffff", "#7f7f7f", "#aaaaaa", "#ffffff"},
};

// Three letters ("Uuo") and the group numbers between the d-block elements ("VIIB") fit their
// 24 pixels in a smaller bold font.
const char* const small_bold = "font: bold 7pt";

// Sets the colours for the active, inactive and disabled states alike, so the buttons keep their
// block's tint in each state. Disabled text takes the Dark colour of the row, and a disabled Base
// takes its Window colour.
QPalette palette_of(Category category)
{
    const auto& c = colours[category];
    QPalette palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::WindowText, QColor(disabled ? c[3] : c[0]));
        palette.setColor(group, QPalette::Button, QColor(c[1]));
        palette.setColor(group, QPalette::Light, QColor("#ffffff"));
        palette.setColor(group, QPalette::Midlight, QColor(c[2]));
        palette.setColor(group, QPalette::Dark, QColor(c[3]));
        palette.setColor(group, QPalette::Mid, QColor(c[4]));
        palette.setColor(group, QPalette::Text, QColor(disabled ? c[3] : "#000000"));
        palette.setColor(group, QPalette::BrightText, QColor("#ffffff"));
        palette.setColor(group, QPalette::ButtonText, QColor(disabled ? c[3] : "#000000"));
        palette.setColor(group, QPalette::Base, QColor(disabled ? c[5] : "#ffffff"));
        palette.setColor(group, QPalette::Window, QColor(c[5]));
        palette.setColor(group, QPalette::Shadow, QColor("#000000"));
        palette.setColor(group, QPalette::AlternateBase, QColor(disabled ? c[5] : c[2]));
        palette.setColor(group, QPalette::ToolTipBase, QColor("#ffffdc"));
        palette.setColor(group, QPalette::ToolTipText, QColor("#000000"));
    }
    return palette;
}

// The group labels: column, text, object-name number, and the row (0 above, 1 in the d-block
// gap, 2 below).
struct Group_label {
    int column;
    const char* text;
    int name;
    int row;
};

// The columns are those of the 32-column form, so group 3 stands at 17 and nothing is written over
// columns 3 to 16. The name number only makes the object name label_N and has no link to the
// column; 2 is left out because the element card's caption is already label_2.
constexpr Group_label group_labels[] = {
    {1, "I", 3, 0},      {2, "II", 4, 0},    {27, "III", 12, 0},  {28, "IV", 11, 0},   {29, "V", 10, 0},
    {30, "VI", 9, 0},    {31, "VII", 8, 0},  {32, "VIII", 7, 0},  {17, "IIIB", 5, 1},  {18, "IVB", 21, 1},
    {19, "VB", 20, 1},   {20, "VIB", 19, 1}, {21, "VIIB", 18, 1}, {22, "VIII", 17, 1}, {23, "VIII", 16, 1},
    {24, "VIII", 15, 1}, {25, "IB", 14, 1},  {26, "IIB", 13, 1},  {1, "1", 6, 2},      {2, "2", 33, 2},
    {17, "3", 31, 2},    {18, "4", 36, 2},   {19, "5", 29, 2},    {20, "6", 22, 2},    {21, "7", 32, 2},
    {22, "8", 34, 2},    {23, "9", 24, 2},   {24, "10", 23, 2},   {25, "11", 28, 2},   {26, "12", 27, 2},
    {27, "13", 25, 2},   {28, "14", 35, 2},  {29, "15", 30, 2},   {30, "16", 37, 2},   {31, "17", 26, 2},
    {32, "18", 38, 2},
};

// A pitch of 25 pixels leaves one pixel between buttons 24 wide. Column 32 starts at 9 + 25 * 31 =
// 784 and ends at 808, short of the Kernel box at 820.
int x_of(int column) { return 9 + 25 * (column - 1); }

// %g keeps six significant digits and drops trailing zeros, so 12.0 is shown as "12". Such text is
// far shorter than the buffer.
QString number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lg", value);
    return text;
}

} // namespace

// The widgets directly inside the frame are placed by pixel coordinates, with several groups
// fitted into the empty parts of the table, so moving or enlarging one means checking its
// neighbours. The panel's own row, the small groups and the atom box use layouts.
void Ui_Panel_free_drawing::setupUi(QWidget* panel)
{
    form::begin(panel, "Panel_free_drawing", 1134, 205);
    auto* row = new QHBoxLayout(panel);
    row->setSpacing(2);
    row->setContentsMargins(-1, -1, -1, 1);
    form::add_spacer(row, 24, 20, true);
    frame = make<QFrame>(panel, "frame");
    // The frame has no layout to ask for space, so its size is stated here; the Kernel box reaches
    // x = 905 and y = 192.
    frame->setMinimumSize(915, 195);
    frame->setFrameShape(QFrame::NoFrame);
    for (int Z = 1; Z <= 118; ++Z) {
        int period, column;
        place_of(Z, period, column);
        const Table_element& element = table[Z - 1];
        QToolButton* button =
            make<QToolButton>(frame, ("toolButton_" + QByteArray::number(element.button)).constData(), element.symbol);
        button->setToolTip(QString::number(Z));
        // Rows are 21 pixels apart: period 1 is at y = 30 and period 7 at 156, ending just above
        // the lower labels at 177.
        button->setGeometry(x_of(column), 30 + 21 * (period - 1), 24, 20);
        button->setCheckable(true);
        // Qt makes auto-exclusive buttons with the same parent one group. The elements and the
        // three special buttons below are all children of the frame, so just one of them is
        // checked at a time.
        button->setAutoExclusive(true);
        button->setPalette(palette_of(category_of(Z, column)));
        if (std::strlen(element.symbol) > 2)
            button->setStyleSheet(small_bold);
        // Stored by button number, not by atomic number.
        toolButton[element.button - 1] = button;
    }
    QFont bold;
    bold.setBold(true);
    for (const Group_label& label : group_labels) {
        QLabel* widget = make<QLabel>(frame, ("label_" + QByteArray::number(label.name)).constData(), label.text);
        // The middle value, 72, is the row of period 3, whose columns 17 to 26 hold no elements;
        // the d-block labels stand there, right above period 4.
        const int y[] = {9, 72, 177};
        widget->setGeometry(x_of(label.column), y[label.row], 24, label.row == 2 ? 19 : 20);
        widget->setFont(bold);
        widget->setAlignment(Qt::AlignCenter);
        widget->setPalette(palette_of(group_label));
        if (label.row == 1)
            widget->setStyleSheet(small_bold);
    }
    // The special buttons stand in the row of period 2 (y = 51), which is empty between columns 2
    // and 27. They join the elements' exclusive group, and their text is passed to Element just
    // like a symbol.
    auto special = [&](const char* name, const char* text, int x, int width) {
        QToolButton* button = make<QToolButton>(frame, name, text);
        button->setGeometry(x, 51, width, 20);
        button->setCheckable(true);
        button->setAutoExclusive(true);
        return button;
    };
    toolButton_Dummy = special("toolButton_Dummy", "Dummy", 434, 61);
    toolButton_Lp = special("toolButton_Lp", "Lp", 520, 24);
    toolButton_Unknown = special("toolButton_Unknown", "Unknown", 570, 68);

    QWidget* card = make<QWidget>(frame, "layoutWidget2");
    // Over columns 3 to 16 the frame is free down to y = 135, where period 6 begins, and as far
    // right as x = 409, where column 17 begins. The card ends at y = 131 and the commands beside
    // it at 135 and x = 401.
    card->setGeometry(60, 0, 131, 131);
    auto* card_column = new QVBoxLayout(card);
    card_column->setSpacing(2);
    card_column->setContentsMargins(6, 0, 6, 0);
    label_2 = make<QLabel>(card, "label_2", "Hold Ctrl-Shift");
    label_2->setFont(bold);
    label_2->setAlignment(Qt::AlignCenter);
    textEdit_Element = make<QTextEdit>(card, "textEdit_Element");
    card_column->addWidget(label_2);
    card_column->addWidget(textEdit_Element);

    QWidget* commands = make<QWidget>(frame, "layoutWidget");
    commands->setGeometry(200, 4, 201, 131);
    auto* command_column = new QVBoxLayout(commands);
    command_column->setSpacing(2);
    command_column->setContentsMargins(0, 0, 0, 0);
    pushButton_Add_hydrogen = make<QPushButton>(commands, "pushButton_Add_hydrogen", "Add hydrogen");
    pushButton_Remove_hydrogen = make<QPushButton>(commands, "pushButton_Remove_hydrogen", "Remove hydrogen");
    QFrame* line = make<QFrame>(commands, "line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    pushButton_PDC = make<QPushButton>(commands, "pushButton_PDC", "Potential Derived Charges");
    pushButton_Make_ad_hoc_model = make<QPushButton>(commands, "pushButton_Make_ad_hoc_model", "Make ad hoc model");
    for (QWidget* widget : std::initializer_list<QWidget*>{pushButton_Add_hydrogen, pushButton_Remove_hydrogen, line,
                                                           pushButton_PDC, pushButton_Make_ad_hoc_model})
        command_column->addWidget(widget);

    QWidget* bond = make<QWidget>(frame, "layoutWidget1");
    bond->setGeometry(436, 10, 191, 25);
    auto* bond_row = new QHBoxLayout(bond);
    bond_row->setSpacing(10);
    bond_row->setContentsMargins(0, 0, 0, 0);
    comboBox_Bond = make<QComboBox>(bond, "comboBox_Bond");
    comboBox_Bond->setMinimumWidth(100);
    // These texts are what set_bond_order passes to Order, so they are more than captions. Filling
    // the list makes "Single" current before the signal is connected; the slot runs only on later
    // changes.
    comboBox_Bond->addItems(
        {"Single", "Aromatic", "Double", "Triple", "Quadruple", "Quintuple", "Sextuple", "Septuple", "Octuple"});
    pushButton_Clone = make<QPushButton>(bond, "pushButton_Clone", "Clone");
    pushButton_Clone->setCheckable(true);
    bond_row->addWidget(comboBox_Bond);
    bond_row->addWidget(pushButton_Clone);

    groupBox_Kernel = make<QGroupBox>(frame, "groupBox_Kernel");
    groupBox_Kernel->setTitle("Kernel");
    groupBox_Kernel->setGeometry(820, 12, 85, 180);
    auto* kernels = new QGridLayout(groupBox_Kernel);
    kernels->setHorizontalSpacing(1);
    kernels->setVerticalSpacing(2);
    kernels->setContentsMargins(2, 2, 2, 4);
    // The two arrays run in parallel, and the position also gives the place in a grid of two
    // columns: Furan, at 5, goes to row 2, column 1. An entry moved in one array must be moved in
    // the other.
    QToolButton** kernel_buttons[] = {&toolButton_CH4, &toolButton_C2H4,  &toolButton_H2O, &toolButton_HCHO,
                                      &toolButton_NH3, &toolButton_Furan, &toolButton_H2S, &toolButton_Benzene};
    const char* kernel_names[] = {"toolButton_CH4", "toolButton_C2H4",  "toolButton_H2O", "toolButton_HCHO",
                                  "toolButton_NH3", "toolButton_Furan", "toolButton_H2S", "toolButton_Benzene"};
    for (int i = 0; i < 8; ++i) {
        *kernel_buttons[i] = make<QToolButton>(groupBox_Kernel, kernel_names[i]);
        (*kernel_buttons[i])->setAutoRaise(true);
        (*kernel_buttons[i])->setIconSize(QSize(32, 32));
        kernels->addWidget(*kernel_buttons[i], i / 2, i % 2);
    }
    row->addWidget(frame);
    form::add_spacer(row, 23, 20, true);
    setup_atom_group(panel, row);
    form::show_top_widgets(panel);
}

// Called near the end of setupUi so that the group lands at the right end of the row. The
// constructor hides the whole group, but its widgets still have to be created, as the constructor
// uses their pointers.
void Ui_Panel_free_drawing::setup_atom_group(QWidget* panel, QHBoxLayout* row)
{
    groupBox_Atom = make<QGroupBox>(panel, "groupBox_Atom");
    groupBox_Atom->setTitle("Atom");
    vboxLayout = new QVBoxLayout(groupBox_Atom);
    gridLayout = new QGridLayout;
    toolButton_Chain = make<QToolButton>(groupBox_Atom, "toolButton_Chain", "Hydrocarbon Chain");
    toolButton_Chain->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    gridLayout->addWidget(toolButton_Chain, 0, 0, 1, 4);
    QToolButton** quick[] = {&toolButton_C, &toolButton_O, &toolButton_N, &toolButton_H};
    const char* quick_names[][2] = {
        {"toolButton_C", "C"}, {"toolButton_O", "O"}, {"toolButton_N", "N"}, {"toolButton_H", "H"}};
    for (int i = 0; i < 4; ++i) {
        *quick[i] = make<QToolButton>(groupBox_Atom, quick_names[i][0], quick_names[i][1]);
        gridLayout->addWidget(*quick[i], 1, i);
    }
    // These buttons have the group box as parent, so they exclude one another but not the buttons
    // of the periodic table.
    for (QToolButton* button : {toolButton_Chain, toolButton_C, toolButton_O, toolButton_N, toolButton_H}) {
        button->setCheckable(true);
        button->setAutoExclusive(true);
    }
    gridLayout1 = new QGridLayout;
    label = make<QLabel>(groupBox_Atom, "label", "Charge");
    doubleSpinBox_Charge = make<Number_field>(groupBox_Atom, "doubleSpinBox_Charge");
    doubleSpinBox_Charge->setDecimals(4);
    doubleSpinBox_Charge->setRange(-10, 10);
    label_MM_type = make<QLabel>(groupBox_Atom, "label_MM_type", "MM type");
    comboBox_MM_type = make<QComboBox>(groupBox_Atom, "comboBox_MM_type");
    label_Fine_type = make<QLabel>(groupBox_Atom, "label_Fine_type", "Fine type");
    label_Fine_type->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    comboBox_Fine_type = make<QComboBox>(groupBox_Atom, "comboBox_Fine_type");
    gridLayout1->addWidget(label, 0, 0);
    gridLayout1->addWidget(doubleSpinBox_Charge, 0, 1);
    gridLayout1->addWidget(label_MM_type, 1, 0);
    gridLayout1->addWidget(comboBox_MM_type, 1, 1);
    gridLayout1->addWidget(label_Fine_type, 2, 0);
    gridLayout1->addWidget(comboBox_Fine_type, 2, 1);
    pushButton_Try_to_assign = make<QPushButton>(groupBox_Atom, "pushButton_Try_to_assign", "Try to assign");
    // Both grids were created without a parent; adding them here makes the vertical layout their
    // owner.
    vboxLayout->addLayout(gridLayout);
    vboxLayout->addLayout(gridLayout1);
    vboxLayout->addWidget(pushButton_Try_to_assign);
    row->addWidget(groupBox_Atom);
}

// The order matters: widgets are created first, then hidden and connected, and only then is the
// starting element switched on, so that the switch reaches set_element.
Panel_free_drawing::Panel_free_drawing() : Panel("Draw", "bottom")
{
    setupUi(this);
    // A widget hidden explicitly stays hidden when its parent is shown, so these do not come up
    // with the panel. It has to follow setupUi, which ends by calling form::show_top_widgets.
    for (QWidget* widget : std::initializer_list<QWidget*>{groupBox_Atom, toolButton_Chain, label_MM_type,
                                                           comboBox_MM_type, label_Fine_type, comboBox_Fine_type,
                                                           pushButton_Try_to_assign, pushButton_Make_ad_hoc_model})
        widget->hide();
    // toggled, unlike clicked, is also sent when the code changes a button, which the starting
    // element relies on. One choice sends two signals, an "off" from the old button and an "on"
    // from the new one.
    for (QToolButton* button : toolButton)
        connect(button, &QToolButton::toggled, this, [this, button](bool on) { set_element(button, on); });
    for (QToolButton* button : {toolButton_Dummy, toolButton_Lp, toolButton_Unknown})
        connect(button, &QToolButton::toggled, this, [this, button](bool on) { set_element(button, on); });
    // Each name is also a file name: "CH4" gives the icon CH4.png here and the model CH4.cxm in
    // load_kernel. The names are string literals, so the pointers kept by the connections stay
    // valid.
    const std::pair<QToolButton*, const char*> kernels[] = {
        {toolButton_CH4, "CH4"},     {toolButton_H2O, "H2O"},        {toolButton_NH3, "NH3"},
        {toolButton_H2S, "H2S"},     {toolButton_C2H4, "C2H4"},      {toolButton_HCHO, "HCHO"},
        {toolButton_Furan, "Furan"}, {toolButton_Benzene, "Benzene"}};
    for (const auto& [button, name] : kernels) {
        button->setIcon(QIcon((kernels_folder() + name + ".png").to_QString()));
        connect(button, &QToolButton::clicked, this, [this, name] { load_kernel(name); });
    }
    connect(comboBox_Bond, &QComboBox::currentTextChanged, this, &Panel_free_drawing::set_bond_order);
    connect(pushButton_Add_hydrogen, &QPushButton::clicked, this, &Panel_free_drawing::add_hydrogen);
    connect(pushButton_Remove_hydrogen, &QPushButton::clicked, this, &Panel_free_drawing::remove_hydrogen);
    connect(pushButton_PDC, &QPushButton::clicked, this, &Panel_free_drawing::PDC);
    connect(pushButton_Make_ad_hoc_model, &QPushButton::clicked, this, &Panel_free_drawing::make_ad_hoc_model);
    toolButton_C->setChecked(true);
    // Slot 92 is button 93, carbon. Its signal sets the current element and fills the card, so the
    // panel opens with both agreeing; toolButton_C above belongs to the hidden atom group and is
    // not connected to set_element.
    toolButton[92]->toggle();
    // Last, so that a panel whose construction failed leaves the views' mouse alone.
    install_handlers(true);
}

void Panel_free_drawing::set_element(QToolButton* button, bool on)
{
    // The button being switched off reports too; acting on it could put the previous element back.
    if (!on)
        return;
    const Text symbol(button->text());
    current_element = Element(symbol.c_str());
    // The long words get 10 points instead of 12.
    show_element_card(symbol == "Dummy" || symbol == "Unknown" ? 10 : 12);
}

// s is the point size of the symbol. The name below it is set four points smaller, so 12 gives 8
// and 10 gives 6. The card is built as one HTML text and replaces the old one completely.
void Panel_free_drawing::show_element_card(int s)
{
    const Element& e = current_element;
    const QString common = "margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; "
                           "-qt-block-indent:0; text-indent:0px;";
    auto paragraph = [&](const QString& style, const QString& content) {
        return "<p align=\"center\" style=\"" + style + "\">" + content + "</p>";
    };
    const QString angstrom = "<span style=\" font-family:'Times New Roman,serif';\"> &Aring;</span>";
    QString html = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">"
                   "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">"
                   "p, li { white-space: pre-wrap; }</style></head><body style=\" font-family:'MS Shell Dlg 2'; "
                   "font-size:8.25pt; font-weight:400; font-style:normal;\">";
    // Each arg call fills the lowest-numbered marker left, so the size goes into %1 and the symbol
    // into %2. The mass is appended afterwards as a raised, separate span.
    html += paragraph(common + " font-size:8pt;",
                      QString("<span style=\" font-size:%1pt; color:#734001;\">%2</span>").arg(s).arg(e.symbol()) +
                          "<span style=\" font-size:12pt; color:#734001; vertical-align:super;\">&nbsp;&nbsp;&nbsp;" +
                          number(e.mass()) + "</span>");
    html += paragraph(common + " font-size:8pt; color:#016973;",
                      QString("<span style=\" font-size:%1pt;\">%2</span>").arg(s - 4).arg(e.name()));
    html += paragraph(common + " font-size:8pt; color:#016973;",
                      QString("<span style=\" font-size:8pt;\">%1</span>").arg(e.electron_configuration()));
    // An empty paragraph one point high, serving as a thin gap above the radii.
    html += paragraph("-qt-paragraph-type:empty; " + common + " font-size:1pt; color:#016973;", " ");
    html += paragraph(common + " font-size:9pt; color:#708090;",
                      "R<sub>covalent</sub> " + number(e.covalent_radius()) + angstrom);
    html += paragraph(common + " font-size:9pt; color:#708090;",
                      "R<sub>VdWaals</sub> " + number(e.van_der_Waals_radius()) + angstrom);
    textEdit_Element->setHtml(html + "</body></html>");
}

void Panel_free_drawing::set_bond_order(const QString& order) { current_bond_order = Order(Text(order).c_str()); }

void Panel_free_drawing::add_hydrogen()
{
    run_for_user([] {
        Model& model = current_model();
        // The counts taken before the addition serve as the first indexes of the new atoms and
        // bonds, so only these are drawn as balls and sticks. For a lone carbon they are 1 and 0,
        // and the older atom keeps its style.
        const int atoms = model.atom_count();
        const int bonds = model.bond_count();
        const int added = Atom_matching::add_hydrogens(model);
        model.kit().views().renew();
        set_visual_style_from(model, atoms, bonds, Visual_style(Visual_style::ball_and_stick));
        user().status(Text(added) + " hydrogens added.");
    });
}

void Panel_free_drawing::remove_hydrogen()
{
    run_for_user([] {
        Model& model = current_model();
        // The removal runs while the status text is being built, so the views are renewed after
        // it. No new atoms appear, hence no styling step as in add_hydrogen.
        user().status(Text(Atom_matching::remove_hydrogens(model)) + " hydrogens removed.");
        model.kit().views().renew();
    });
}

void Panel_free_drawing::load_kernel(const char* name)
{
    run_for_user([name] {
        Model& model = current_model();
        // The model becomes the kernel but keeps its own name.
        const Text file_name = model.kit().file_name();
        // Loading affects the model's file name, which is why it is copied beforehand and put back
        // afterwards. The zeros in the styling call make it start at the first atom and the first
        // bond, since here the whole model is new.
        model.load(kernels_folder() + name + ".cxm", "auto detect");
        model.kit().set_file_name(file_name);
        set_visual_style_from(model, 0, 0, Visual_style(Visual_style::ball_and_stick));
    });
}

namespace
{

// Created on first use, so a registration made during static initialisation finds it ready
// whatever the order of the source files. It is deliberately left undeleted, so it also remains
// usable while other static objects are destroyed. An empty function means that no calculation has
// been registered.
std::function<void(int)>& charge_calculation()
{
    static std::function<void(int)>& calculate = *new std::function<void(int)>;
    return calculate;
}

// Rows of the basis list of the charge calculation: "MINI_(Huzinaga)" and "def2-tzvp".
constexpr int minimal_basis_row = 11;
// Both numbers are positions in a list kept elsewhere; if that list is reordered, they must change
// with it.
constexpr int triple_zeta_basis_row = 1;

void calculate_charges(int basis_row)
{
    // Calling an empty std::function would throw std::bad_function_call; this test gives the user
    // a readable reason instead. Both callers run inside run_for_user.
    if (!charge_calculation())
        throw Text("Potential-derived charges need a quantum-chemistry program (NWChem), and this program was "
                   "built without one.");
    charge_calculation()(basis_row);
}

} // namespace

// A later registration replaces the earlier one, and an empty function takes the calculation away
// again.
void register_charge_calculation(std::function<void(int basis_row)> calculate)
{
    charge_calculation() = std::move(calculate);
}

void Panel_free_drawing::PDC()
{
    run_for_user([] { calculate_charges(minimal_basis_row); });
}

// The geometry is optimised before the charges are computed, because the charges depend on where
// the atoms are. It uses the triple-zeta row, whereas PDC computes charges for the geometry as it
// stands with the minimal one.
void Panel_free_drawing::make_ad_hoc_model()
{
    run_for_user([] {
        user().info("1. optimize geometry");
        // The optimisation panel's settings and reports; the charges follow whatever its outcome.
        bring_panel_to_front<Panel_optimize>();
        Dynamic_singleton<Panel_optimize>::instance()->run();
        user().info("2. calc charges");
        calculate_charges(triple_zeta_basis_row);
    });
}

} // namespace CX
