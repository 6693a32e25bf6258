// Module entries through the Qt user interface: menus, tool bars, shortcuts, tips, object
// names, toggles, separators, failures that reach the user, and commands refused while work
// pumps events.
#include "shell/qt_interface.h"

#include "core/module.h"
#include "shell/main_window.h"
#include "shell/main_window_user.h"
#include "shell/test_support/widget_support.h"
#include "testing/test.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <vector>

namespace CX
{

namespace
{

// What the commands of this test did.
struct Record {
    int runs = 0;
    std::vector<bool> states;
};

class Counting : public Command
{
public:
    explicit Counting(Record& record) : record_(record) {}
    void execute() override { ++record_.runs; }

private:
    Record& record_;
};

class Throwing : public Command
{
public:
    void execute() override { throw Text("The model has no atoms."); }
};

class Toggle : public Command_1<bool>
{
public:
    explicit Toggle(Record& record) : record_(record) {}
    void execute(bool on) override { record_.states.push_back(on); }

private:
    Record& record_;
};

class Test_entries : public Module
{
public:
    explicit Test_entries(Record& record) : Module("Test entries", Module::last_place), record_(record) {}
    void init() override
    {
        add_command(new Counting(record_))
            .toolbar("File", "open.png")
            .tip("Load model from file.")
            .shortcut("Ctrl+O")
            .menu("&Tools", "&Open");
        add_command(new Throwing).menu("&Tools", "Sa&ve as...");
        add_command(new Toggle(record_)).menu("&Tools", "&Checked", true);
        add_command(new Toggle(record_)).menu("&Tools", "&Unchecked", false);
        add_separator("&Nowhere yet");
        add_command(new Counting(record_));
    }

private:
    Record& record_;
};

} // namespace

class Qt_interface_test : public Test
{
public:
    Qt_interface_test() : Test("correctness") {}

    void run() override
    {
        Main_window& window = widget_test_main_window();
        const Qt_interface_scope interface;
        const Main_window_user_scope messages;
        Record record;
        Test_entries module(record);
        // The module registered itself as the last one; only this one is initialised here.
        Module::registry().erase(std::find(Module::registry().begin(), Module::registry().end(), &module));
        module.init();

        QMenu* tools = window.menu("&Tools");
        QAction* open = entry(tools, "&Open");
        CX_CHECK(open != nullptr && open->objectName() == "Open");
        CX_CHECK(open != nullptr && open->shortcut() == QKeySequence("Ctrl+O"));
        CX_CHECK(open != nullptr && open->toolTip() == "Load model from file. (Ctrl+O)");
        CX_CHECK(open != nullptr && window.tool_bar("File")->actions().contains(open));
        CX_CHECK(open != nullptr && !open->icon().isNull());
        CX_CHECK(module.commands.size() == 3 && module.toggles.size() == 2);
        end_sub_test();

        QAction* save_as = entry(tools, "Sa&ve as...");
        CX_CHECK(save_as != nullptr && save_as->objectName() == "Save_as");
        // Toggles run once with their first state, which the entry shows.
        CX_CHECK(record.states == std::vector<bool>({true, false}));
        QAction* checked = entry(tools, "&Checked");
        CX_CHECK(checked != nullptr && checked->isCheckable() && checked->isChecked() && checked->objectName().isEmpty());
        if (checked != nullptr)
            checked->trigger();
        CX_CHECK(record.states == std::vector<bool>({true, false, false}));
        // A separator for a menu that does not exist yet makes the menu.
        QMenu* nowhere = window.menu("&Nowhere yet");
        CX_CHECK(!nowhere->actions().isEmpty() && nowhere->actions().last()->isSeparator());
        end_sub_test();

        // A command that fails reaches the user as a message; the window goes on working.
        if (save_as != nullptr)
            save_as->trigger();
        CX_CHECK(window.warn->toPlainText().contains("The model has no atoms."));
        if (open != nullptr)
            open->trigger();
        CX_CHECK(record.runs == 1);
        end_sub_test();

        // While work pumps events, the entries wait: the command does not run, and a toggle's
        // check mark stays as it was.
        const int before = record.runs;
        QTimer::singleShot(0, [&] {
            if (open != nullptr)
                open->trigger();
            if (checked != nullptr)
                checked->trigger();
        });
        set_gui_events_processing(true);
        QApplication::processEvents();
        set_gui_events_processing(false);
        CX_CHECK(record.runs == before);
        CX_CHECK(checked != nullptr && !checked->isChecked());
        CX_CHECK(window.warn->toPlainText().contains("\"Open\" waits until the current work has ended"));
        end_sub_test();
    }
};

static Qt_interface_test qt_interface_test;

} // namespace CX
