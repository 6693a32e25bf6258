// The services found in the prototype repository by type: User, the message sink, and
// User_interface, which turns module commands into menu and toolbar entries.
#pragma once

#include "core/command.h"
#include "core/text.h"

#include <functional>
#include <vector>

namespace CX
{

class Module_void_handle;
class Module_bool_handle;

class User
{
public:
    virtual ~User() = default;
    virtual void status(const Text& text) = 0;
    virtual void info(const Text& text) = 0;
    virtual void warning(const Text& text) = 0;
    virtual void error(const Text& text) = 0;
    virtual void fatal_error(const Text& text) = 0;
    // Keeps the user interface alive during long work.
    virtual void clock() = 0;
    // A yes/no question; true for yes.
    virtual bool question(const Text& text) = 0;
    // True when the person chose; the index or the text of the choice in chosen.
    virtual bool choose(const Text& title, const std::vector<Text>& choices, int& chosen) = 0;
    virtual bool choose(const Text& title, const std::vector<Text>& choices, Text& chosen) = 0;
};

class User_interface
{
public:
    virtual ~User_interface() = default;
    // A checkable entry; returns the toggle the module keeps.
    virtual Command_1<bool>* add_bool_command(Module_bool_handle& handle) = 0;
    // A plain entry that takes over the handle's command; returns the command the module keeps.
    virtual Command* add_command(Module_void_handle& handle) = 0;
    virtual void add_separator(const Text& menu) = 0;
};

// The registered User, looked up once and cached. It must be registered before the first
// message; after the repository's teardown messages go to the log only. Inside a
// Worker_context, the context's user, which holds the messages for the main thread.
User& user();
// Makes user() give the replacement and returns the User it gave so far; tests answer the
// questions of an operation through it and put the previous one back.
User& exchange_user(User& replacement);

// Runs an operation started for the user and reports its failure through User as an error
// (failure_text); an exception of no known kind as the fatal error "Unknown error.". Returns
// true when the operation completed.
bool run_for_user(const std::function<void()>& operation);

// What the user reads of the exception being handled: a Text as it stands, a Flaw's text without
// its source place (the log has that), an allocation failure as "Out of memory while ...", a
// standard exception's text; empty for an exception of no known kind.
Text failure_text();

} // namespace CX
