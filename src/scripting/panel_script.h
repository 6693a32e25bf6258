// The script panel: the user writes, loads, saves, runs and stops JavaScript scripts in it and
// turns a script into monitors of the models. The command line's scripts and the editing
// commands' stored scripts run in the shared instance; the Compute menu's "Script" makes a new
// panel every time, each with an engine of its own, which evaluates on a thread of its own.
#pragma once

#include "scripting/script_thread.h"
#include "shell/panel.h"

class QFrame;
class QHBoxLayout;
class QLabel;
class QCheckBox;
class QPushButton;
class QTextEdit;
class QToolButton;
class QVBoxLayout;

namespace CX
{

class Monitor;

// The form: one public pointer per widget and layout, named as the form names them.
class Ui_Panel_script
{
public:
    void setupUi(QWidget* panel);
    void retranslateUi(QWidget* panel);

    QVBoxLayout* verticalLayout;
    QFrame* frame;
    QHBoxLayout* horizontalLayout;
    QPushButton *pushButton_Load, *pushButton_Save, *pushButton_Run, *pushButton_Stop, *pushButton_Debug;
    QLabel *label, *label_2;
    QCheckBox* checkBox_Record;
    QToolButton *toolButton_Make_monitor, *toolButton_Make_monitor_for_all;
    QTextEdit* textEdit;
};

class Panel_script : public Panel, public Ui_Panel_script, public Dynamic_singleton<Panel_script>
{
    Q_OBJECT

public:
    Panel_script();

    // Shows the lines of the file in the editor and its name in the label; false (nothing
    // changed) when it cannot be read.
    bool load_file(const QString& file);
    bool is_running() const { return running_; }

public slots:
    // Evaluates the editor's text and reports its result (an error with its line) when it has
    // ended; the window stays alive meanwhile. Refused while a script of this panel runs, and
    // while other work keeps the window alive by pumping its events.
    void run();
    // Ends the script in progress, also one that is only starting.
    void stop();
    void load();
    void set(const char* text);
    void save();
    // A script monitor of the current model: titled by the label, the editor's text its
    // expression.
    Monitor* make_monitor();
    // The same for every open model.
    void make_monitor_for_all();

protected:
    // A panel closed while its script runs stops the script and closes once it has ended.
    void closeEvent(QCloseEvent* event) override;

private:
    Script_thread script_;
    bool running_ = false;
    bool close_when_stopped_ = false;
};

} // namespace CX
