// The optimisation panel: form and minimisation run.
#include "panels/panel_optimize.h"

#include "core/logger.h"
#include "core/performance_counter.h"
#include "core/user.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "panels/form_tools.h"
#include "shell/number_field.h"
#include "shell/panel.h"
#include "simulation/minimization_run.h"
#include "simulation/model_adapter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace CX
{

namespace
{

QLabel* new_label(QWidget* parent, const char* name, const char* text)
{
    auto* label = named(new QLabel(text, parent), name);
    return label;
}

// The decimals have to be in place before the value, because a QDoubleSpinBox rounds what it is
// given: with Qt's default of two decimals a tolerance of 0.000001 would turn into 0.
QDoubleSpinBox* tolerance_box(QWidget* parent, const char* name, int decimals, double value)
{
    auto* box = named(set_up(new Number_field(parent), decimals, 0, 99.99), name);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setValue(value);
    return box;
}

// A horizontal row of a label and its control.
void add_row(QVBoxLayout* layout, QLabel* label, QWidget* control)
{
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(control);
    layout->addLayout(row);
}

// Expanding spacers share the spare height of the panel, which keeps the form centred; fixed ones
// hold their height. The layout owns the items it is given.
void add_spacers(QVBoxLayout* layout, int count, int height, bool expanding)
{
    for (int i = 0; i < count; ++i)
        layout->addItem(
            new QSpacerItem(20, height, QSizePolicy::Minimum, expanding ? QSizePolicy::Expanding : QSizePolicy::Fixed));
}

} // namespace

// Everything made here is a child of the panel or of the group box inside it, so Qt deletes it
// with the panel and the raw pointers need no cleanup. The object names are used as well: the
// panel's test finds controls by them.
void Ui_Panel_optimize::setupUi(QWidget* panel)
{
    panel->setObjectName("Panel_optimize");
    panel->setWindowTitle("Form");
    panel->resize(168, 552);
    verticalLayout_2 = named(new QVBoxLayout(panel), "verticalLayout_2");
    add_spacers(verticalLayout_2, 2, 51, true);
    label_method = new_label(panel, "label_method", "Optimization method");
    verticalLayout_2->addWidget(label_method);
    method = named(new QComboBox(panel), "method");
    // The numbers are Minimizer::Type values in the order the list shows them. The first item
    // added becomes the current one, so type 8 is the default method. settings() turns the label
    // back into a method, so the items must keep the labels that minimization_method knows.
    for (const int type : {8, 6, 7, 0, 1, 2, 3, 5, 4, 9})
        method->addItem(Minimizer::type_label(static_cast<Minimizer::Type>(type)));
    verticalLayout_2->addWidget(method);
    add_spacers(verticalLayout_2, 1, 50, false);

    groupBox_stop_conditions = named(new QGroupBox("Stop conditions", panel), "groupBox_stop_conditions");
    auto* stop_layout = new QVBoxLayout(groupBox_stop_conditions);
    auto* logic_row = new QHBoxLayout;
    comboBox_Stop_logic = named(new QComboBox(groupBox_stop_conditions), "comboBox_Stop_logic");
    // settings() compares this text with "And", so a reworded item would silently select the other
    // logic.
    comboBox_Stop_logic->addItems({"And", "Or"});
    logic_row->addItem(new QSpacerItem(5, 20, QSizePolicy::Expanding));
    logic_row->addWidget(comboBox_Stop_logic);
    logic_row->addItem(new QSpacerItem(5, 20, QSizePolicy::Expanding));
    stop_layout->addLayout(logic_row);
    auto* grid = new QGridLayout;
    QWidget* box = groupBox_stop_conditions;
    label_4 = new_label(box, "label_4", "Gradient");
    doubleSpinBox_Gradient = tolerance_box(box, "doubleSpinBox_Gradient", 7, 0.000001);
    label_Step = new_label(box, "label_Step", "Step");
    doubleSpinBox_Step = tolerance_box(box, "doubleSpinBox_Step", 8, 0.00001);
    label_Functional = new_label(box, "label_Functional", "Function");
    doubleSpinBox_Functional = tolerance_box(box, "doubleSpinBox_Functional", 8, 0.000001);
    label = new_label(box, "label", "Iterations");
    spinBox_Iterations = named(set_up(new Whole_number_field(box), 0, 1000000000), "spinBox_Iterations");
    spinBox_Iterations->setButtonSymbols(QAbstractSpinBox::NoButtons);
    spinBox_Iterations->setSingleStep(10);
    spinBox_Iterations->setValue(100);
    spinBox_Iterations->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const std::pair<QLabel*, QWidget*> rows[] = {{label_4, doubleSpinBox_Gradient},
                                                 {label_Step, doubleSpinBox_Step},
                                                 {label_Functional, doubleSpinBox_Functional},
                                                 {label, spinBox_Iterations}};
    for (int row = 0; row < 4; ++row) {
        grid->addWidget(rows[row].first, row, 0);
        grid->addWidget(rows[row].second, row, 1);
    }
    stop_layout->addLayout(grid);
    verticalLayout_2->addWidget(groupBox_stop_conditions);

    checkBox_Advanced = named(new QCheckBox("Full control", panel), "checkBox_Advanced");
    verticalLayout_2->addWidget(checkBox_Advanced);
    label_Scale = new_label(panel, "label_Scale", "Scale");
    doubleSpinBox_Scale = named(set_up(new Number_field(panel), 2, 0, 99.99, 1), "doubleSpinBox_Scale");
    doubleSpinBox_Scale->setValue(1);
    add_row(verticalLayout_2, label_Scale, doubleSpinBox_Scale);
    label_Bracketing = new_label(panel, "label_Bracketing", "Bracketing");
    doubleSpinBox_Bracketing = named(set_up(new Number_field(panel), 2, 0, 99.99, 0.1), "doubleSpinBox_Bracketing");
    doubleSpinBox_Bracketing->setValue(2);
    add_row(verticalLayout_2, label_Bracketing, doubleSpinBox_Bracketing);
    label_Line_search = new_label(panel, "label_Line_search", "Line search");
    comboBox_Line_search = named(new QComboBox(panel), "comboBox_Line_search");
    comboBox_Line_search->addItems({"Cubic", "Brent"});
    add_row(verticalLayout_2, label_Line_search, comboBox_Line_search);
    add_spacers(verticalLayout_2, 2, 51, true);
}

// The check box starts unchecked and so emits no toggled signal by itself; the explicit
// set_advanced(false) is what hides the advanced controls at first.
Panel_optimize::Panel_optimize() : Run_panel("Optimize", "left", false)
{
    setupUi(this);
    show_form(this);
    connect(checkBox_Advanced, &QCheckBox::toggled, this, &Panel_optimize::set_advanced);
    set_advanced(false);
}

// Changes visibility alone. Hidden fields keep their values, and settings() goes on reading the
// scale, bracketing, line search and stop logic from them.
void Panel_optimize::set_advanced(bool on)
{
    QWidget* advanced[] = {comboBox_Stop_logic,      label_Step,        doubleSpinBox_Step,  label_Functional,
                           doubleSpinBox_Functional, label_Scale,       doubleSpinBox_Scale, label_Bracketing,
                           doubleSpinBox_Bracketing, label_Line_search, comboBox_Line_search};
    for (QWidget* widget : advanced)
        widget->setVisible(on);
}

Minimization_settings Panel_optimize::settings() const
{
    Minimization_settings s;
    s.bracketing = doubleSpinBox_Bracketing->value();
    // 0 stands for And; whatever else the text is gives 1.
    s.stop_logic = comboBox_Stop_logic->currentText() == "And" ? 0 : 1;
    s.line_search = line_search_of(Text(comboBox_Line_search->currentText()));
    s.gradient_tolerance = doubleSpinBox_Gradient->value();
    s.scale = doubleSpinBox_Scale->value();
    const bool full = checkBox_Advanced->isChecked();
    // Without full control both tolerances follow the gradient tolerance: 0.000001 gives a step
    // tolerance of 1e-7 and a function tolerance of 1e-8. The values in the hidden boxes are left
    // aside.
    s.step_tolerance = full ? doubleSpinBox_Step->value() : s.gradient_tolerance / 10;
    s.function_tolerance = full ? doubleSpinBox_Functional->value() : s.gradient_tolerance / 100;
    s.method = minimization_method(Text(method->currentText()));
    s.iterations = spinBox_Iterations->value();
    return s;
}

void Panel_optimize::run()
{
    // Events are handled during a run, so a second request can arrive before the first has
    // returned; it is dropped here.
    if (running_)
        return;
    running_ = true;
    // settings() is called inside the guarded function, so the Flaw for an unknown method is
    // reported to the user, and it comes before minimize() has touched the model's busy count.
    run_for_user([this] { minimize(current_model(), settings()); });
    running_ = false;
}

// The model is passed in once and used to the end, since current_model() may give another one
// after events have been handled. Failures while the minimiser is built leave this function and
// are reported by run(); later ones are caught here, so that the closing steps still happen.
void Panel_optimize::minimize(Model& model, const Minimization_settings& settings)
{
    const double start = Performance_counter::now_seconds();
    Model_kit& kit = model.kit();
    // Nothing further down lowers the count by hand; that is left to the guard, whose lifetime is
    // this function.
    ++kit.busy;
    const Busy_guard busy(kit);
    Model_adapter adapter(model);
    const std::unique_ptr<Gradient_minimizer> minimizer = make_minimizer(adapter, settings);
    // Gives stop() something to reach. Forget is declared after the minimiser and is therefore
    // destroyed before it, so minimizer_ is null again by the time the object is deleted, also
    // when an exception leaves the function.
    minimizer_ = minimizer.get();
    struct Forget {
        Minimizer*& minimizer;
        ~Forget() { minimizer = nullptr; }
    } forget{minimizer_};
    user().status("Optimization Started");
    // The progress of a long minimisation: the energy after every iteration.
    minimizer->iteration_hook = [](Minimizer& m) {
        user().status("Iteration " + Text(m.iteration_count()) + ": E = " + Text(m.value()) + " kcal/mol");
    };
    // Comes after minimizer_ is set, so that a Stop pressed from now on finds a minimiser to
    // break.
    set_run_state(true);
    const bool completed = run_for_user([&] { minimizer->conjugate_gradient(settings.method, settings.iterations); });
    // A failed run is marked the same way as one ended by Stop, before the result line and the log
    // record are made from the minimiser.
    if (!completed)
        minimizer->user_break();
    // Guarded separately, so that a failure while drawing does not skip the return of the run
    // controls to their idle state.
    run_for_user([&] { kit.views().renew(); });
    set_run_state(false);
    // The time counts from the top of the function and so includes building the minimiser and
    // renewing the views. The log record reads the clock again and can show slightly more.
    user().status(minimization_result_line(*minimizer, Performance_counter::now_seconds() - start));
    Logger::instance() << minimization_record(kit.file_name(), *minimizer, Performance_counter::now_seconds() - start);
    Logger::instance() << "\n";
}

// Does nothing when no minimiser exists, which includes the first part of a run, while it is being
// built.
void Panel_optimize::stop()
{
    if (minimizer_ != nullptr)
        minimizer_->user_break();
}

} // namespace CX
