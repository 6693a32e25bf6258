// The Qt user-interface adapter.
#include "shell/qt_interface.h"

#include "core/module.h"
#include "core/paths.h"
#include "shell/main_window.h"
#include "shell/main_window_user.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QToolBar>

namespace CX
{

namespace
{

// True when the entry may run now; otherwise the user is told why not.
template <class Wrapped>
bool may_run(const Wrapped& command, const Text& entry)
{
    // The marker is looked for on the wrapped command itself, not on its Qt wrapper, so a
    // feature's own command class has to derive from Usable_during_work to stay available while
    // events are pumped.
    if (!pumping_events() || dynamic_cast<const Usable_during_work*>(&command) != nullptr)
        return true;
    user().warning("\"" + entry + "\" waits until the current work has ended: stop the work or let it finish, " +
                   "then choose it again.");
    return false;
}

// Names the entry in messages without its mnemonic mark: "&Open" gives "Open". A handle without a
// menu item is named by its tip text, and one with neither gets an empty name.
Text plain_entry(const Module_handle& handle)
{
    Text name = handle.item.size() > 0 ? handle.item : handle.tip_text;
    return Text(QString(name.to_QString()).remove('&'));
}

// The shortcut, icon, tip and tool bar that both kinds of entry share.
void decorate(QAction* action, const Module_handle& handle)
{
    Main_window* window = Main_window::instance();
    if (handle.shortcut_text.size() > 0)
        action->setShortcut(QKeySequence(handle.shortcut_text.to_QString()));
    // The tool bar button and the tip both depend on the icon: a handle without one still gets its
    // shortcut, but neither of these.
    if (handle.icon.size() > 0) {
        QToolBar* bar = window->tool_bar(handle.toolbar_name.to_QString());
        QIcon icon((icon_folder() + "32/" + handle.icon).to_QString());
        icon.addFile((icon_folder() + "none-16.png").to_QString(), QSize(), QIcon::Normal, QIcon::Off);
        action->setIcon(icon);
        if (handle.tip_text.size() > 0)
            action->setToolTip(handle.shortcut_text.size() > 0
                                   ? (handle.tip_text + " (" + handle.shortcut_text + ")").to_QString()
                                   : handle.tip_text.to_QString());
        bar->addAction(action);
    }
}

} // namespace

Qt_command::Qt_command(Own<Command>& command, const Text& entry) : command_(command), entry_(entry) {}

void Qt_command::execute()
{
    if (may_run(command_(), entry_))
        run_for_user([this] { command_().execute(); });
}

Qt_bool_command::Qt_bool_command(Own<Command_1<bool>>& toggle, const Text& entry) : toggle_(toggle), entry_(entry) {}

// Qt flips the check mark before it emits triggered, so "on" is already the new state. A refusal
// therefore puts back !on: a checked entry arrives here with false and is set to true again.
// setChecked does not emit triggered, so the reset does not call this slot a second time.
void Qt_bool_command::execute(bool on)
{
    if (may_run(toggle_(), entry_)) {
        run_for_user([this, on] { toggle_().execute(on); });
        return;
    }
    // The pointer is null until set_action is called, and again once the action has been
    // destroyed.
    if (action_ != nullptr)
        action_->setChecked(!on);
}

Command* Qt_interface::add_command(Module_void_handle& handle)
{
    auto* command = new Qt_command(handle.command, plain_entry(handle));
    Main_window* window = Main_window::instance();
    auto* action = new QAction(window);
    QObject::connect(action, &QAction::triggered, command, &Qt_command::execute);
    decorate(action, handle);
    if (handle.menu_title.size() > 0) {
        action->setText(handle.item.to_QString());
        action->setObjectName(entry_object_name(handle.item));
        QMenu* menu = window->menu(handle.menu_title.to_QString());
        // With the menu as parent, findChild on the menu reaches the action by its object name,
        // which is how the start-up finds the command line entry.
        action->setParent(menu);
        menu->addAction(action);
    }
    return command;
}

Command_1<bool>* Qt_interface::add_bool_command(Module_bool_handle& handle)
{
    auto* toggle = new Qt_bool_command(handle.toggle, plain_entry(handle));
    Main_window* window = Main_window::instance();
    auto* action = new QAction(window);
    action->setCheckable(true);
    action->setChecked(handle.initial_state);
    toggle->set_action(action);
    // The first state is applied by hand because setChecked emits no triggered signal. The action
    // is set beforehand so that a refusal here can reset its mark too.
    toggle->execute(handle.initial_state);
    QObject::connect(action, &QAction::triggered, toggle, &Qt_bool_command::execute);
    decorate(action, handle);
    if (handle.menu_title.size() > 0) {
        action->setText(handle.item.to_QString());
        window->menu(handle.menu_title.to_QString())->addAction(action);
    }
    return toggle;
}

void Qt_interface::add_separator(const Text& menu) { Main_window::instance()->menu(menu.to_QString())->addSeparator(); }

QString entry_object_name(const Text& item)
{
    QString name = item.to_QString();
    name.replace(' ', '_');
    name.remove('&');
    name.remove('.');
    return name;
}

} // namespace CX
