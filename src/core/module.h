// Feature modules: static objects that register themselves before main and, at start-up,
// describe their menu and toolbar entries on handles that the registered User_interface
// turns into entries when the handle goes out of scope.
#pragma once

#include "core/command.h"
#include "core/own.h"
#include "core/text.h"

#include <vector>

namespace CX
{

// On when the file "develop" lies in the bin folder; set at start-up.
extern bool developer_mode;

class Module_void_handle;
class Module_bool_handle;

class Module
{
public:
    // Modules are kept in the order of their places, and in the order of registration
    // within one place.
    static constexpr int last_place = 1000;
    explicit Module(const Text& name, int place = 0);
    virtual ~Module() = default;
    virtual void init() = 0;

    // Calls init of every registered module, in order.
    static void init_all();
    static std::vector<Module*>& registry();

    // A handle for a plain entry that owns the command.
    Module_void_handle add_command(Command* command);
    // A handle for a checkable entry that owns the toggle.
    Module_bool_handle add_command(Command_1<bool>* toggle);
    void add_separator(const Text& menu);

    const Text name;
    const int place;
    Array_of_own<Command> commands;
    Array_of_own<Command_1<bool>> toggles;
};

class Module_handle
{
public:
    Module_handle(const Module_handle&) = delete;
    Module_handle& operator=(const Module_handle&) = delete;
    virtual ~Module_handle() = 0;

    Module* module;
    Text menu_title;
    Text item;
    Text shortcut_text;
    Text toolbar_name;
    Text icon;
    Text tip_text;

protected:
    explicit Module_handle(Module* owner) : module(owner) {}
};

// The setters shared by both kinds of handle; each returns the handle so that calls chain.
template <class Handle>
class Module_handle_setters : public Module_handle
{
public:
    Handle& shortcut(const Text& text)
    {
        shortcut_text = text;
        return self();
    }
    Handle& toolbar(const Text& name, const Text& icon_file)
    {
        toolbar_name = name;
        icon = icon_file;
        return self();
    }
    Handle& tip(const Text& text)
    {
        tip_text = text;
        return self();
    }

protected:
    using Module_handle::Module_handle;
    Handle& set_menu(const Text& menu, const Text& item_text)
    {
        menu_title = menu;
        item = item_text;
        return self();
    }

private:
    Handle& self() { return static_cast<Handle&>(*this); }
};

class Module_void_handle : public Module_handle_setters<Module_void_handle>
{
public:
    Module_void_handle(Module* owner, Command* command) : Module_handle_setters(owner), command(command) {}
    // Hands the entry to the User_interface; the module keeps the command it returns.
    ~Module_void_handle() override;

    Module_void_handle& menu(const Text& menu, const Text& item_text, const char* /*ignored*/ = nullptr)
    {
        return set_menu(menu, item_text);
    }

    Own<Command> command;
};

class Module_bool_handle : public Module_handle_setters<Module_bool_handle>
{
public:
    Module_bool_handle(Module* owner, Command_1<bool>* toggle)
        : Module_handle_setters(owner), toggle(toggle), initial_state(false)
    {
    }
    // Hands the entry to the User_interface; the module keeps the toggle it returns.
    ~Module_bool_handle() override;

    Module_bool_handle& menu(const Text& menu, const Text& item_text, bool initial)
    {
        initial_state = initial;
        return set_menu(menu, item_text);
    }

    Own<Command_1<bool>> toggle;
    bool initial_state;
};

// The registered User_interface, looked up on every call.
Command* register_command(Module_void_handle& handle);
Command_1<bool>* register_command(Module_bool_handle& handle);
void register_separator(const Text& menu);

} // namespace CX
