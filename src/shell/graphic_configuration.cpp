// The graphic configuration and the shell's own commands.
#include "shell/graphic_configuration.h"

#include "core/component.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "core/registrations.h"
#include "shell/main_window.h"
#include "shell/main_window_user.h"
#include "shell/panel_about.h"
#include "shell/qt_interface.h"
#include "shell/shell_commands.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>

namespace CX
{

// Sets up the graphic run mode. Building a Graphic_configuration hands over the prototypes for the
// user's messages, the interface and the application, and then runs the graphic registrations.
// register_shell_commands() hands over the shell's commands, small classes that keep no state of
// their own: they act on the main window, the user's message sink, the desktop or the global
// same_folder_mode. That switch starts off and is written here by one command.
bool same_folder_mode = false;

// The string is made on the first call and deliberately not deleted, so the reference stays good
// even while other statics are destroyed at exit. work_folder() is read on that first call alone;
// a caller that assigns through the reference changes the folder for later callers.
QString& default_work_folder()
{
    static QString& folder = *new QString(QDir(work_folder().to_QString()).absolutePath());
    return folder;
}

const char* const graphic_shortcuts_text =
    "Graphic shortcuts: \n"
    "\"Space\"  - fit the molecular model to the screen.\n"
    "\"Arrow\"  - rotate the camera around the model on the 45 degrees.\n"
    "\"Esc\"    - clear selection and picking.\n"
    "\"Delete\" - delete the selected atoms.\n"
    "\"Hold <i>Control-Shift</i> in the presence of the <i>Draw</i> panel\" - drawing of the molecule with the "
    "mouse.\n"
    "\"Click of the right mouse button\" - selection of the atom or bond.\n"
    "\"Double click of the right mouse button on the graphics screen\" - invert selection.\n";

namespace
{

// A command of the shell without state: clone() makes a new one.
template <class Interface, class Self>
class Shell_command : public Interface
{
public:
    // Self is the deriving class, so the new object has the concrete type without each command
    // writing its own clone(). Self needs a default constructor, and a value kept in a member
    // would not reach the clone.
    Interface* clone() const override { return new Self; }
};

class Qt_exit : public Shell_command<Exit, Qt_exit>, public Usable_during_work
{
public:
    // Through the window's closing, which asks about the models not saved.
    void execute() override { Main_window::instance()->close(); }
};

class Qt_contents : public Shell_command<Contents, Qt_contents>
{
public:
    void execute() override
    {
        // Made absolute so that the warnings show the full path and the file URL does not depend
        // on the current directory.
        const QString manual = QFileInfo((doc_folder() + "Documents.html").to_QString()).absoluteFilePath();
        if (!QFileInfo::exists(manual)) {
            user().warning("The user manual " + Text(manual) + " is missing: the installation is incomplete.");
            return;
        }
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(manual)))
            user().warning("No program to show " + Text(manual) + " was found: open it in a web browser.");
    }
};

class Qt_graphic_shortcuts : public Shell_command<Graphic_shortcuts, Qt_graphic_shortcuts>, public Usable_during_work
{
public:
    void execute() override { user().info(graphic_shortcuts_text); }
};

// The address is the setting "discussion_page" of the program's settings.
class Qt_discuss : public Shell_command<Discuss, Qt_discuss>
{
public:
    void execute() override
    {
        const QString page = QSettings().value("discussion_page").toString();
        if (page.isEmpty()) {
            user().info("No discussion page is set: give its address as the setting discussion_page.");
            return;
        }
        QDesktopServices::openUrl(QUrl(page));
    }
};

class Qt_About : public Shell_command<About, Qt_About>, public Usable_during_work
{
public:
    void execute() override { Panel_about::instance()->exec(); }
};

class Qt_show_information : public Shell_command<Show_information, Qt_show_information>
{
public:
    // Called by name through the meta-object, so the compiler does not check it: after a renaming
    // of the slot this would still build and the command would do nothing.
    void execute() override { QMetaObject::invokeMethod(Main_window::instance(), "show_information"); }
};

class Qt_Synchonize_folders : public Synchonize_folders
{
public:
    // The state goes to the global, not to a member, so a clone switches the same mode as the
    // prototype.
    void execute(bool on) override { same_folder_mode = on; }
    Synchonize_folders* clone() const override { return new Qt_Synchonize_folders; }
};

} // namespace

void register_shell_commands()
{
    adopt_prototype<Synchonize_folders>(new Qt_Synchonize_folders);
    adopt_prototype<Exit>(new Qt_exit);
    adopt_prototype<Contents>(new Qt_contents);
    adopt_prototype<Graphic_shortcuts>(new Qt_graphic_shortcuts);
    adopt_prototype<Discuss>(new Qt_discuss);
    adopt_prototype<Component>(new Default_component);
    adopt_prototype<Show_information>(new Qt_show_information);
    adopt_prototype<About>(new Qt_About);
}

Configuration* make_graphic_configuration(int argc, char** argv) { return new Graphic_configuration(argc, argv); }

Graphic_configuration::Graphic_configuration(int argc, char** argv) : Configuration(argc, argv)
{
    adopt_prototype<User>(new Main_window_user);
    adopt_prototype<User_interface>(new Qt_interface);
    // argv[0] is read only when there is one; with argc 0 the application gets the fixed name.
    adopt_prototype<Application>(new Graphic_application(argc > 0 ? argv[0] : "tidewell"));
    graphic_registrations().run();
}

int Graphic_application::run()
{
    // The result is 0 whatever the queued work finds.
    run_queue();
    return 0;
}

} // namespace CX
