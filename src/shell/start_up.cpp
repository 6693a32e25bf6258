// The graphic program's start-up.
#include "shell/start_up.h"

#include "core/application.h"
#include "core/configuration.h"
#include "core/logger.h"
#include "core/module.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "core/user.h"
#include "shell/main_window.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QOpenGLContext>
#include <QPalette>
#include <QPixmap>
#include <QSettings>
#include <QStyleFactory>
#include <QTimer>
#include <QtGlobal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace CX
{

namespace
{

// Writes to the console and the log alike. The text goes through "%s" so that a percent sign in a
// folder name is printed as it stands.
void tell(const Text& text)
{
    std::printf("%s", text.c_str());
    std::fflush(stdout);
    Logger::instance() << text;
}

// Probes by creating a throwaway context, which needs the QApplication to exist. A failure only
// warns, and the start goes on.
void check_opengl()
{
    QOpenGLContext context;
    if (!context.create())
        qWarning("OpenGL was not detected!\n\nThis program requires hardware or software OpenGL drivers! Please, "
                 "consult with website of manufacturer of your videocard or your notebook/desktop and install the "
                 "latest videodrivers.");
}

// The command line is processed from the event loop, as the Compute menu's entry does it.
void schedule_command_line(Main_window& window)
{
    // The entry is found by the object name that Qt_interface gave it, so the modules must be
    // initialised first; without such an entry nothing is scheduled. The action is the timer's
    // context, so the call is dropped if the action is destroyed before then.
    if (auto* action = window.menu_Compute->findChild<QAction*>("Execute_command_line"))
        QTimer::singleShot(200, action, &QAction::trigger);
}

// Test suites asked for on the command line run once the window is up.
void schedule_queued_work()
{
    // run_for_user wraps the run because an exception must not escape from a timer callback into
    // Qt's event loop.
    QTimer::singleShot(0, [] { run_for_user([] { prototype<Application>().run(); }); });
}

// The value after "--screenshot": the window is saved there as a PNG a moment after it is up,
// then closed (for the smoke test and the README's picture).
const char* screenshot_argument(int argc, char** argv)
{
    // The bound keeps argv[i + 1] inside the arguments, so a trailing "--screenshot" without a
    // file is ignored. With three arguments, i = 1 is the one position tested and argv[2] is
    // returned.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--screenshot") == 0)
            return argv[i + 1];
    return nullptr;
}

void schedule_screenshot(Main_window& window, const char* file)
{
    const QString path = QString::fromLocal8Bit(file);
    // The path is captured by value because the lambda runs long after this function has returned.
    // The window closes whether or not the picture could be saved.
    QTimer::singleShot(1500, &window, [&window, path] {
        if (!window.grab().save(path, "PNG"))
            user().error("Can not save the picture of the window as " + Text(path) + ".");
        window.close();
    });
}

// The model windows go before the models they show; then the services and prototypes.
struct Window_teardown {
    Window_teardown() = default;
    Window_teardown(const Window_teardown&) = delete;
    Window_teardown& operator=(const Window_teardown&) = delete;
    ~Window_teardown()
    {
        // A destructor is noexcept by default, so an exception leaving it would end the program at
        // once; it is printed to stderr instead.
        try {
            delete Main_window::existing();
            destroy_prototype_repository();
        } catch (...) {
            std::fprintf(stderr, "%s\n", failure_text().c_str());
        }
    }
};

} // namespace

// One non-empty variable is enough. QT_QPA_PLATFORM counts too, so a platform such as "offscreen"
// passes without a real display.
bool has_display()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void apply_window_look(QApplication& application)
{
    QApplication::setPalette(QPalette(QColor(231, 231, 225, 255)));
    application.setStyle(QStyleFactory::create("Fusion"));
    application.setStyleSheet(
        "QFrame, QAbstractButton, QComboBox, QLineEdit, QSpinBox, QMenuBar,QDoubleSpinBox { font: bold }");
}

// An empty result means that the start goes on; a value is the exit status of a finished command.
// The word must be the sole argument, so "install" followed by anything else is not taken as a
// command.
std::optional<int> run_installation_command(int argc, char** argv, QSettings& settings)
{
    if (argc != 2)
        return std::nullopt;
    const Text folder = start_folder();
    if (std::strcmp(argv[1], "install") == 0) {
        settings.setValue("bin", folder.to_QString());
        settings.sync();
        tell("Installed in " + folder + "\n");
        return 0;
    }
    if (std::strcmp(argv[1], "uninstall") == 0) {
        settings.clear();
        settings.sync();
        tell("Uninstalled " + folder + "\n");
        return 0;
    }
    return std::nullopt;
}

// Takes the root folder from the stored "bin" folder: "/opt/app/bin/" loses its trailing slash,
// its last part is checked to be "bin", and "/opt/app" becomes the root. Nothing stored leaves the
// root untouched, and another last part ends the start with status 1.
std::optional<int> use_installed_root(QSettings& settings)
{
    const Text stored = settings.value("bin").toString();
    if (stored.size() == 0)
        return std::nullopt;
    std::filesystem::path bin(stored.c_str());
    if (!bin.has_filename())
        bin = bin.parent_path();
    if (bin.filename() != "bin") {
        tell("Program should be installed in dir /bin\nbut it was installed in " + stored);
        return 1;
    }
    const std::filesystem::path root = bin.parent_path();
    // A stored relative "bin" has an empty parent, which stands for the current folder.
    set_root_folder(root.empty() ? Text("./") : Text(root.c_str()));
    return std::nullopt;
}

int run_graphic(int argc, char** argv)
{
    Logger::instance() << "Start at " << start_folder() << "\n"
                       << " "
                       << "\n";
    // Both names must be set before the QSettings below is constructed, since its default
    // constructor uses them to find the store.
    QCoreApplication::setOrganizationName("Lumora");
    QCoreApplication::setApplicationName("Tidewell");
    {
        QSettings settings;
        if (std::optional<int> status = run_installation_command(argc, argv, settings))
            return *status;
        if (std::optional<int> status = use_installed_root(settings))
            return *status;
    }
    // Checked before QApplication is constructed, because Qt aborts the process when it can not
    // load a platform plugin.
    if (!has_display()) {
        tell("The window needs a display, and none is set (DISPLAY or WAYLAND_DISPLAY). Start the program on a "
             "desktop, or choose a console mode: -ct for a protocol run or the tests, -cs for the console.\n");
        return 1;
    }
    QApplication application(argc, argv);
    // On Unix the QApplication constructor takes the locale from the environment, so this call has
    // to come after it.
    use_c_numeric_locale();
    apply_window_look(application);
    check_opengl();
    const std::unique_ptr<Configurations> configurations(new Configurations(argc, argv));
    // Before the configurations and the application, on every way out.
    const Window_teardown teardown;
    // The window is made after the teardown object, so an exception from here on still destroys
    // it.
    Main_window* window = Main_window::instance();
    Module::init_all();
    window->show();
    schedule_queued_work();
    schedule_command_line(*window);
    if (const char* file = screenshot_argument(argc, argv))
        schedule_screenshot(*window, file);
    return application.exec();
}

} // namespace CX
