// The console side of the run modes: Console_user writes messages to standard output,
// Console_interface is the menu service of a program without menus, and the console
// ("-cs") and consecutive ("-ct") configurations register them with their application.
#pragma once

#include "core/application.h"
#include "core/configuration.h"
#include "core/user.h"

namespace CX
{

class Console_user : public User
{
public:
    // Each writes one line: the prefix ("Status:  ", "Info:  ", ...), the text, a newline.
    void status(const Text& text) override;
    void info(const Text& text) override;
    void warning(const Text& text) override;
    void error(const Text& text) override;
    // Writes the line, then raises the exception being handled again, or, when none is,
    // throws the text, so that the failing operation ends.
    void fatal_error(const Text& text) override;
    void clock() override {}
    bool question(const Text& text) override;
    bool choose(const Text& title, const std::vector<Text>& choices, int& chosen) override;
    bool choose(const Text& title, const std::vector<Text>& choices, Text& chosen) override;
};

class Console_interface : public User_interface
{
public:
    Command_1<bool>* add_bool_command(Module_bool_handle& handle) override;
    Command* add_command(Module_void_handle& handle) override;
    void add_separator(const Text&) override {}
};

// Registers the console user, the application (owned by the configuration), the console
// interface and then the console registrations of the other subsystems.
class Console_mode_configuration : public Configuration
{
protected:
    Console_mode_configuration(int argc, char** argv, Application* application);

private:
    Own<Application> application_;
};

class Console_configuration : public Console_mode_configuration
{
public:
    Console_configuration(int argc, char** argv);
};

class Consecutive_configuration : public Console_mode_configuration
{
public:
    Consecutive_configuration(int argc, char** argv);
};

} // namespace CX
