// For widget tests, which run in the consecutive mode where the program makes no Qt
// application: the application made on first use (on the platform that the environment names:
// ctest gives the offscreen one, or the X server to tests that use OpenGL), the main window,
// and the Qt user interface in place of the console's while a test builds menu entries.
#pragma once

#include "core/own.h"
#include "core/user.h"

class QAction;
class QApplication;
class QMenu;
class QString;

namespace CX
{

class Main_window;

QApplication& widget_test_application();
// The main window of the test process, made on first use; from then on the log also goes to
// its Log pane.
Main_window& widget_test_main_window();
// Deletes the main window and the application made for tests; the program calls it before
// its services are torn down.
void release_widget_test_application();

// The newest entry of that text in the menu (earlier runs of a test in this process left theirs),
// or null.
QAction* entry(QMenu* menu, const QString& text);

// While it lives, modules' entries go into the main window's menus and tool bars.
class Qt_interface_scope
{
public:
    Qt_interface_scope();
    Qt_interface_scope(const Qt_interface_scope&) = delete;
    Qt_interface_scope& operator=(const Qt_interface_scope&) = delete;
    ~Qt_interface_scope();

private:
    User_interface* previous_;
    Own<User_interface> interface_;
};

// While it lives, messages go to the main window's panes (user() is the window's message sink)
// and, but for fatal errors and questions, on to the console as well.
class Main_window_user_scope
{
public:
    Main_window_user_scope();
    Main_window_user_scope(const Main_window_user_scope&) = delete;
    Main_window_user_scope& operator=(const Main_window_user_scope&) = delete;
    ~Main_window_user_scope();

private:
    Own<User> user_;
    User* console_;
};

} // namespace CX
