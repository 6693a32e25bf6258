// Console user, interface and configurations.
#include "core/console.h"

#include "core/logger.h"
#include "core/prototype_repository.h"
#include "core/registrations.h"
#include "core/report_folder.h"

#include <cstdio>
#include <exception>

namespace CX
{

namespace
{

// Every message goes to the log file as well, which is flushed at each record: a run that is
// killed keeps in its log what it told. (Without a file the log goes to the terminal already.)
void write_line(const char* prefix, const Text& text)
{
    std::printf("%s%s\n", prefix, text.c_str());
    std::fflush(stdout);
    if (report_folder_writable())
        Logger::instance() << prefix + text + "\n";
}

} // namespace

// An empty status clears the window's status line; on the console it would print an empty line.
void Console_user::status(const Text& text)
{
    if (!text.is_blank())
        write_line("Status:  ", text);
}
void Console_user::info(const Text& text) { write_line("Info:  ", text); }
void Console_user::warning(const Text& text) { write_line("Warning:  ", text); }
void Console_user::error(const Text& text) { write_line("Error:  ", text); }

void Console_user::fatal_error(const Text& text)
{
    write_line("Fatal error:  ", text);
    if (std::current_exception())
        throw;
    throw text;
}

bool Console_user::question(const Text&) { CX_FLAW("Fix me"); }

bool Console_user::choose(const Text&, const std::vector<Text>&, int&) { CX_FLAW("Fix me"); }

bool Console_user::choose(const Text&, const std::vector<Text>&, Text&) { CX_FLAW("Fix me"); }

Command_1<bool>* Console_interface::add_bool_command(Module_bool_handle&) { CX_FLAW("Fix me"); }

Command* Console_interface::add_command(Module_void_handle&) { CX_FLAW("Fix me"); }

Console_mode_configuration::Console_mode_configuration(int argc, char** argv, Application* application)
    : Configuration(argc, argv), application_(application)
{
    adopt_prototype<User>(new Console_user);
    hold_prototype<Application>(application);
    adopt_prototype<User_interface>(new Console_interface);
    console_registrations().run();
}

Console_configuration::Console_configuration(int argc, char** argv)
    : Console_mode_configuration(argc, argv, new Console_application(argc, argv))
{
}

Consecutive_configuration::Consecutive_configuration(int argc, char** argv)
    : Console_mode_configuration(argc, argv, new Consecutive_application(argc, argv))
{
}

} // namespace CX
