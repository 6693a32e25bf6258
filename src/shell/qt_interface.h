// The User_interface of the graphic program: turns the handles of feature modules into
// actions of the main window's menus and tool bars, and connects each action to its command
// through Qt_command or Qt_bool_command.
#pragma once

#include "core/command.h"
#include "core/own.h"
#include "core/text.h"
#include "core/user.h"

#include <QObject>
#include <QPointer>

class QAction;

namespace CX
{

// Marks a command that may run while long work pumps events (Stop, the window layouts, the
// view styles); every other menu command is refused then, since it could change or free the
// model under the running work.
class Usable_during_work
{
public:
    virtual ~Usable_during_work() = default;
};

// A menu or tool-bar command: runs the command it owns when its action is triggered and
// reports every failure through User, so that no exception leaves the Qt slot.
class Qt_command : public QObject, public Command
{
    Q_OBJECT

public:
    // Takes the command over; the entry's text names it in messages.
    Qt_command(Own<Command>& command, const Text& entry);

public slots:
    void execute() override;

private:
    Own<Command> command_;
    Text entry_;
};

// A checkable entry's toggle: runs with the new checked state.
class Qt_bool_command : public QObject, public Command_1<bool>
{
    Q_OBJECT

public:
    Qt_bool_command(Own<Command_1<bool>>& toggle, const Text& entry);
    // The action whose check mark is put back when the toggle is refused.
    void set_action(QAction* action) { action_ = action; }

public slots:
    void execute(bool on) override;

private:
    Own<Command_1<bool>> toggle_;
    Text entry_;
    QPointer<QAction> action_;
};

class Qt_interface : public User_interface
{
public:
    Command_1<bool>* add_bool_command(Module_bool_handle& handle) override;
    Command* add_command(Module_void_handle& handle) override;
    void add_separator(const Text& menu) override;
};

// The object name of a menu entry: blanks become "_", "&" and "." are dropped.
QString entry_object_name(const Text& item);

} // namespace CX
