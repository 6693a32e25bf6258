/*
 * Builds a script editor panel and carries its text three ways: to a script engine, to and from
 * files, and into monitors of the models. The editor and the label beside the buttons are the
 * shared state: the label names the script in the status line, titles its monitors and is the file
 * name proposed on saving. A run is one long call during which the panel goes on receiving events,
 * so stopping and closing arrive while that call is still on the stack. They therefore only ask
 * for the end, and the run itself tidies up once the engine has returned.
 */
#include "scripting/panel_script.h"

#include "core/paths.h"
#include "core/prototype_repository.h"
#include "core/user.h"
#include "model/model.h"
#include "model/project.h"
#include "panels/run_panel.h"
#include "scripting/script_monitor.h"
#include "shell/main_window.h"
#include "shell/main_window_user.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStringList>
#include <QTextEdit>
#include <QTextStream>
#include <QToolButton>
#include <QVBoxLayout>

namespace CX
{

namespace
{

// Hands back the pointer with its own type, so that a widget can be created, named and assigned to
// its member in one expression.
template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

// Stretches sideways only. The layout it is added to takes ownership, and the spacers in a row
// share the width that the buttons leave over.
QSpacerItem* spacer() { return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum); }

// The reason shown is the file object's own last error, so pass the very object whose open failed.
void failed_to_open(QWidget* parent, const QFile& file)
{
    QMessageBox::warning(parent, Panel_script::tr("Error"),
                         Panel_script::tr("Failed to open %1\n%2").arg(file.fileName(), file.errorString()));
}

} // namespace

// The order of the addWidget and addItem calls, not that of creation, decides what stands where in
// the row. The label gets no text here and stays empty until a script is loaded, saved or named
// through set().
void Ui_Panel_script::setupUi(QWidget* panel)
{
    panel->setObjectName("Panel_script");
    panel->resize(726, 168);
    verticalLayout = named(new QVBoxLayout(panel), "verticalLayout");
    verticalLayout->setSpacing(2);
    verticalLayout->setContentsMargins(4, 2, 4, 2);
    frame = named(new QFrame(panel), "frame");
    frame->setFrameShadow(QFrame::Raised);
    horizontalLayout = named(new QHBoxLayout(frame), "horizontalLayout");
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    pushButton_Load = named(new QPushButton(frame), "pushButton_Load");
    pushButton_Save = named(new QPushButton(frame), "pushButton_Save");
    label = named(new QLabel(frame), "label");
    checkBox_Record = named(new QCheckBox(frame), "checkBox_Record");
    pushButton_Run = named(new QPushButton(frame), "pushButton_Run");
    pushButton_Stop = named(new QPushButton(frame), "pushButton_Stop");
    pushButton_Debug = named(new QPushButton(frame), "pushButton_Debug");
    label_2 = named(new QLabel(frame), "label_2");
    toolButton_Make_monitor = named(new QToolButton(frame), "toolButton_Make_monitor");
    toolButton_Make_monitor_for_all = named(new QToolButton(frame), "toolButton_Make_monitor_for_all");
    horizontalLayout->addItem(spacer());
    horizontalLayout->addWidget(pushButton_Load);
    horizontalLayout->addWidget(pushButton_Save);
    horizontalLayout->addItem(spacer());
    horizontalLayout->addWidget(label);
    horizontalLayout->addItem(spacer());
    horizontalLayout->addWidget(checkBox_Record);
    horizontalLayout->addWidget(pushButton_Run);
    horizontalLayout->addWidget(pushButton_Stop);
    horizontalLayout->addWidget(pushButton_Debug);
    horizontalLayout->addItem(spacer());
    horizontalLayout->addWidget(label_2);
    horizontalLayout->addWidget(toolButton_Make_monitor);
    horizontalLayout->addWidget(toolButton_Make_monitor_for_all);
    horizontalLayout->addItem(spacer());
    verticalLayout->addWidget(frame);
    textEdit = named(new QTextEdit(panel), "textEdit");
    textEdit->setFont(QFont("Courier New", 10));
    textEdit->setTabStopDistance(20);
    verticalLayout->addWidget(textEdit);
    // Comes last because it writes through the widget pointers assigned above.
    retranslateUi(panel);
}

// Leaves out the label, whose text is the script's name and not a caption to translate.
void Ui_Panel_script::retranslateUi(QWidget* panel)
{
    panel->setWindowTitle(Panel_script::tr("Form"));
    pushButton_Load->setText(Panel_script::tr("Load"));
    pushButton_Save->setText(Panel_script::tr("Save"));
    checkBox_Record->setText(Panel_script::tr("Record"));
    pushButton_Run->setText(Panel_script::tr("Run"));
    pushButton_Stop->setText(Panel_script::tr("Stop"));
    pushButton_Debug->setText(Panel_script::tr("Debug"));
    label_2->setText(Panel_script::tr("Make"));
    toolButton_Make_monitor->setText(Panel_script::tr("monitor"));
    toolButton_Make_monitor_for_all->setText(Panel_script::tr("for all"));
}

Panel_script::Panel_script() : Panel("Script", "bottom")
{
    // Must come first: the widget pointers used below have no value until it has run.
    setupUi(this);
    pushButton_Debug->hide();
    checkBox_Record->hide();
    connect(pushButton_Run, &QPushButton::clicked, this, &Panel_script::run);
    connect(pushButton_Stop, &QPushButton::clicked, this, &Panel_script::stop);
    connect(pushButton_Load, &QPushButton::clicked, this, &Panel_script::load);
    connect(pushButton_Save, &QPushButton::clicked, this, &Panel_script::save);
    connect(toolButton_Make_monitor, &QToolButton::clicked, this, &Panel_script::make_monitor);
    connect(toolButton_Make_monitor_for_all, &QToolButton::clicked, this, &Panel_script::make_monitor_for_all);
    // A script must not keep a program whose window has closed.
    if (Main_window* window = Main_window::existing())
        connect(window, &Main_window::closing, this, &Panel_script::stop);
}

namespace
{

// The folder of the script last loaded or saved; the stored scripts' folder before that.
QString& last_script_folder()
{
    // Set up on the first call and shared by all panels; callers assign through the returned
    // reference to move it.
    static QString folder = scripts_folder().to_QString();
    return folder;
}

} // namespace

// The editor, the label and the remembered folder are touched only after the file has opened,
// which is what keeps a failed load without effect.
bool Panel_script::load_file(const QString& file)
{
    QFile script(file);
    if (!script.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // One paragraph per line, taken as plain text: a line that looks like HTML stays as written.
    QStringList lines;
    QTextStream in(&script);
    // readLine drops the line ending, so a file of "a", "b", each ended by a line break, becomes
    // "a\nb" with no empty last line.
    while (!in.atEnd())
        lines << in.readLine();
    textEdit->setPlainText(lines.join('\n'));
    label->setText(QFileInfo(file).fileName());
    last_script_folder() = QFileInfo(file).absolutePath();
    return true;
}

// Returns only when the script has ended. Clicks handled meanwhile can enter this method again,
// which the first test turns away.
void Panel_script::run()
{
    if (running_) {
        user().warning("A script is running in this panel: stop it before running it again.");
        return;
    }
    if (pumping_events()) {
        user().warning("Other work is running: run the script once it has ended.");
        return;
    }
    // Set before the engine starts, so that a stop or a close arriving during the run sees it.
    running_ = true;
    pushButton_Run->setEnabled(false);
    // Failed until proven otherwise: this value stands if the work below is left before it assigns
    // an outcome.
    Run_end end = Run_end::failed;
    Text failure;
    run_keeping_failure(
        [&] {
            const Script::Outcome outcome = script_.run(Text(textEdit->toPlainText()));
            if (outcome.has_value())
                user().info(outcome.text);
            // Stopped is tested before error, so an outcome with both set is reported as stopped
            // by the user.
            end = outcome.stopped ? Run_end::stopped_by_user : outcome.error ? Run_end::failed : Run_end::finished;
            if (outcome.error)
                failure = outcome.text;
        },
        failure);
    // The status line tells how the script ended, not what the script's last step said.
    const QString name = label->text().isEmpty() ? QString() : " " + label->text();
    // With the label "three residues.js" a normal end reads "Script three residues.js: Finish";
    // with an empty label the line begins "Script: ".
    user().status(Text("Script" + name + ": ") + run_end_text(end, failure));
    // Cleared before close() below, since closeEvent refuses to close while it is set.
    running_ = false;
    pushButton_Run->setEnabled(true);
    if (close_when_stopped_)
        close();
}

// Does nothing in an idle panel. Otherwise running_ stays set until run() gets control back from
// the engine and clears it.
void Panel_script::stop()
{
    if (running_)
        script_.stop();
}

void Panel_script::load()
{
    QWidget* parent = Main_window::existing();
    QFileDialog dialog(parent, tr("Load script"), last_script_folder());
    if (parent != nullptr)
        dialog.resize(parent->size());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setViewMode(QFileDialog::List);
    // Several files can be picked, but only the first is loaded.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter("JavaScript (*.js)");
    if (!dialog.exec() || dialog.selectedFiles().isEmpty() || dialog.selectedFiles().first().isEmpty())
        return;
    QFile file(dialog.selectedFiles().first());
    if (!load_file(file.fileName())) {
        // load_file opened a file object of its own, so this one is opened to obtain an error text
        // for the message.
        file.open(QIODevice::ReadOnly);
        failed_to_open(this, file);
    }
}

// Changes the name only; the editor and the remembered folder stay as they are.
void Panel_script::set(const char* text) { label->setText(QString::fromLocal8Bit(text)); }

void Panel_script::save()
{
    // Proposes the label's name in the last used folder; a cancelled dialog returns an empty name
    // and nothing is written.
    const QString name = QFileDialog::getSaveFileName(
        this, tr("Save script"), QDir(last_script_folder()).filePath(label->text()), tr("JavaScript (*.js)"));
    if (name.isEmpty())
        return;
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        failed_to_open(this, file);
        return;
    }
    // The temporary stream is destroyed at the end of this statement, which flushes the text into
    // the file.
    QTextStream(&file) << textEdit->toPlainText();
    label->setText(QFileInfo(name).fileName());
    last_script_folder() = QFileInfo(name).absolutePath();
}

// The result is null when the work ends before the monitor has been created. The model's list
// takes the monitor, so callers must not delete it.
Monitor* Panel_script::make_monitor()
{
    Monitor* made = nullptr;
    run_for_user([&] {
        Model& model = current_model();
        made = new Script_monitor(model, Text(label->text()), Text(textEdit->toPlainText()), "model");
        model.kit().monitors().add(made);
    });
    return made;
}

// Makes the current model's monitor first and uses it as the pattern for the others; without it
// there is nothing to copy.
void Panel_script::make_monitor_for_all()
{
    Monitor* first = make_monitor();
    if (first == nullptr)
        return;
    run_for_user([&] {
        Project& project = prototype<Project>();
        Model* current = &current_model();
        for (int i = 0; i < project.model_count(); ++i) {
            Model& model = project.model(i);
            // This model already has its monitor from make_monitor(), so with three open models
            // each ends up with one more.
            if (&model == current)
                continue;
            // A model that yields no monitor is reported, and the loop goes on to the next.
            if (Monitor* copy = first->create(&model, "", "model"))
                model.kit().monitors().add(copy);
            else
                user().error("Can not make monitor " + first->title());
        }
    });
}

// During a run the event is refused, because run() is still using this panel. Once the script has
// ended, run() calls close(), which comes back here with running_ cleared and passes on to the
// base class.
void Panel_script::closeEvent(QCloseEvent* event)
{
    if (running_) {
        close_when_stopped_ = true;
        stop();
        event->ignore();
        return;
    }
    Panel::closeEvent(event);
}

} // namespace CX
