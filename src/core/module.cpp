// Module registry and handles.
#include "core/module.h"

#include "core/prototype_repository.h"
#include "core/user.h"

#include <algorithm>

namespace CX
{

bool developer_mode = false;

Module::Module(const Text& module_name, int module_place) : name(module_name), place(module_place)
{
    std::vector<Module*>& modules = registry();
    // The search finds the first module with a greater place, so a newcomer goes behind its
    // equals: place 5 added to 0, 5, 1000 lands at index 2.
    const auto after = std::upper_bound(modules.begin(), modules.end(), place,
                                        [](int value, const Module* module) { return value < module->place; });
    // The derived object is still under construction here, so only its address may be used; init
    // must wait until construction is over.
    modules.insert(after, this);
}

std::vector<Module*>& Module::registry()
{
    // Built on the first call, so static modules in any source file find it ready whatever their
    // order of initialisation.
    static std::vector<Module*> modules;
    return modules;
}

void Module::init_all()
{
    // An init must not construct a Module: the insertion could invalidate this loop's iterators.
    for (Module* module : registry())
        module->init();
}

Module_void_handle Module::add_command(Command* command) { return Module_void_handle(this, command); }

Module_bool_handle Module::add_command(Command_1<bool>* toggle) { return Module_bool_handle(this, toggle); }

void Module::add_separator(const Text& menu) { register_separator(menu); }

// A pure virtual destructor still needs a body, because the destructors of derived handles call
// it.
Module_handle::~Module_handle() = default;

namespace
{

// Installs an entry from a handle's destructor: a failure is reported to the user and goes
// no further.
template <class Install>
void install_entry(Install install) noexcept
{
    try {
        run_for_user(install);
    } catch (...) {
        // Reported already as a fatal error.
    }
}

} // namespace

Module_void_handle::~Module_void_handle()
{
    // The handle's own members are still alive in the destructor body, so the interface can read
    // the texts and take the command. A null result leaves the module's list unchanged.
    install_entry([this] {
        Command* installed = register_command(*this);
        if (installed != nullptr)
            module->commands.add(installed);
    });
}

Module_bool_handle::~Module_bool_handle()
{
    install_entry([this] {
        Command_1<bool>* installed = register_command(*this);
        if (installed != nullptr)
            module->toggles.add(installed);
    });
}

Command* register_command(Module_void_handle& handle) { return prototype<User_interface>().add_command(handle); }

Command_1<bool>* register_command(Module_bool_handle& handle)
{
    return prototype<User_interface>().add_bool_command(handle);
}

void register_separator(const Text& menu) { prototype<User_interface>().add_separator(menu); }

} // namespace CX
