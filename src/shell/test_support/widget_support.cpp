// The Qt application and main window of widget tests.
#include "shell/test_support/widget_support.h"

#include "core/configuration.h"
#include "core/prototype_repository.h"
#include "shell/main_window.h"
#include "shell/main_window_user.h"
#include "shell/qt_interface.h"
#include "shell/start_up.h"
#include "testing/test.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QtGlobal>

namespace CX
{

namespace
{

QApplication*& test_application()
{
    static QApplication* application = nullptr;
    return application;
}

} // namespace

QApplication& widget_test_application()
{
    if (test_application() == nullptr) {
        static int argc = 1;
        static char name[] = "tidewell";
        static char* argv[] = {name, nullptr};
        QCoreApplication::setOrganizationName("Lumora");
        QCoreApplication::setApplicationName("Tidewell");
        // A console run of the suites without a display lays out and draws widgets offscreen; the
        // tests that draw with OpenGL are skipped then.
        if (!has_display())
            qputenv("QT_QPA_PLATFORM", "offscreen");
        test_application() = new QApplication(argc, argv);
        use_c_numeric_locale();
        apply_window_look(*test_application());
    }
    return *test_application();
}

namespace
{

// The next test gets a new window, without the panels, pages and models' windows of this one.
void close_test_main_window()
{
    delete Main_window::existing();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

Main_window& widget_test_main_window()
{
    widget_test_application();
    add_after_each_test(close_test_main_window);
    return *Main_window::instance();
}

void release_widget_test_application()
{
    delete Main_window::existing();
    delete test_application();
    test_application() = nullptr;
}

Qt_interface_scope::Qt_interface_scope()
    : previous_(&prototype<User_interface>()), interface_(new Qt_interface)
{
    widget_test_main_window();
    hold_prototype<User_interface>(&interface_());
}

Qt_interface_scope::~Qt_interface_scope() { hold_prototype<User_interface>(previous_); }

namespace
{

// The window's message sink that also passes the messages on to the console, where a test's
// failed checks (reported as information) show in its output.
class Echoing_user : public Main_window_user
{
public:
    explicit Echoing_user(User*& console) : console_(console) {}
    void status(const Text& text) override
    {
        Main_window_user::status(text);
        console_->status(text);
    }
    void info(const Text& text) override
    {
        Main_window_user::info(text);
        console_->info(text);
    }
    void warning(const Text& text) override
    {
        Main_window_user::warning(text);
        console_->warning(text);
    }
    void error(const Text& text) override
    {
        Main_window_user::error(text);
        console_->error(text);
    }

private:
    User*& console_;
};

} // namespace

Main_window_user_scope::Main_window_user_scope() : user_(new Echoing_user(console_)), console_(nullptr)
{
    widget_test_main_window();
    console_ = &exchange_user(user_());
}

Main_window_user_scope::~Main_window_user_scope() { exchange_user(*console_); }

QAction* entry(QMenu* menu, const QString& text)
{
    const QList<QAction*> actions = menu->actions();
    for (auto action = actions.rbegin(); action != actions.rend(); ++action)
        if ((*action)->text() == text)
            return *action;
    return nullptr;
}

} // namespace CX
