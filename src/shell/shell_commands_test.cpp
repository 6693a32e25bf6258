// The shell's own commands as the modules clone them: the manual, the shortcut help, the about
// box, the same-folder toggle and the information about the current model.
#include "shell/shell_commands.h"

#include "core/own.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "shell/main_window.h"
#include "shell/panel_about.h"
#include "shell/test_support/widget_support.h"
#include "testing/test.h"

#include <QApplication>
#include <QDialog>
#include <QTextBrowser>
#include <QTimer>

namespace CX
{

namespace
{

template <class Interface>
void run_clone()
{
    Own<Cloneable_command> command(prototype<Interface>().clone());
    command().execute();
}

void close_next_dialog()
{
    QTimer::singleShot(0, [] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            dialog->close();
    });
}

} // namespace

class Shell_commands_test : public Test
{
public:
    Shell_commands_test() : Test("correctness") {}

    void run() override
    {
        Main_window& window = widget_test_main_window();
        const Main_window_user_scope messages;
        register_shell_commands();

        // A clone is a new command of the same kind.
        Own<Cloneable_command> exit(prototype<Exit>().clone());
        CX_CHECK(&exit() != &prototype<Exit>() && dynamic_cast<Exit*>(&exit()) != nullptr);
        end_sub_test();

        // A missing manual is reported, not ignored.
        set_root_folder(tests_rubbish_folder() + "no_installation/");
        window.warn->clear();
        run_clone<Contents>();
        CX_CHECK(window.warn->toPlainText().contains("The user manual") &&
                 window.warn->toPlainText().contains("no_installation/data/doc/Documents.html"));
        end_sub_test();

        window.info->clear();
        run_clone<Graphic_shortcuts>();
        CX_CHECK(window.info->toPlainText().contains("- fit the molecular model to the screen."));
        CX_CHECK(window.info->toPlainText().contains("Double click of the right mouse button"));
        end_sub_test();

        // Two About commands show the same dialog; without its picture the title card still shows.
        close_next_dialog();
        run_clone<About>();
        Panel_about* about = Panel_about::existing();
        CX_CHECK(about != nullptr && about->textBrowser->toPlainText().contains("Tidewell"));
        CX_CHECK(about != nullptr && about->textBrowser->toPlainText().contains(about_version));
        close_next_dialog();
        run_clone<About>();
        CX_CHECK(Panel_about::existing() == about);
        end_sub_test();

        Own<Synchonize_folders> same_folder(prototype<Synchonize_folders>().clone());
        same_folder().execute(true);
        CX_CHECK(same_folder_mode);
        same_folder().execute(false);
        CX_CHECK(!same_folder_mode);
        CX_CHECK(default_work_folder().endsWith("/Work"));
        end_sub_test();
    }
};

static Shell_commands_test shell_commands_test;

} // namespace CX
