// Configurations, the argument list and the core registrar.
#include "core/configuration.h"

#include "core/console.h"
#include "core/dbc.h"
#include "core/own.h"
#include "core/registrations.h"

#include <clocale>
#include <cstring>

namespace CX
{

namespace
{

// Grows with each Configuration made from argc and argv and is never cleared here, whereas count()
// keeps only the latest argc. After two such configurations of 7 words each, the list has 14
// entries and the count is 7.
std::vector<Text>& argument_list()
{
    static std::vector<Text> list;
    return list;
}

int& count()
{
    static int argc = 0;
    return argc;
}

Own<Core_prototypes>& core_registrar()
{
    static Own<Core_prototypes> registrar;
    return registrar;
}

// The registrar becomes valid only once the Core_prototypes constructor has returned, so a core
// registration step must not make a Configuration: it would start the registrations again.
void make_core_registrar()
{
    if (!core_registrar().is_valid())
        core_registrar() = Own<Core_prototypes>(new Core_prototypes);
}

// Made at the first call, so switches can be registered during static initialisation, whatever the
// order of the source files.
std::vector<Configuration_switch>& switches()
{
    static std::vector<Configuration_switch> list;
    return list;
}

// Returns a reference to the stored function pointer, so the same function serves to read and to
// set it. It is null until set_graphic_configuration is called.
Configuration* (*&graphic_configuration())(int, char**)
{
    static Configuration* (*make)(int, char**) = nullptr;
    return make;
}

bool is(const char* argument, const char* short_name, const char* long_name)
{
    return std::strcmp(argument, short_name) == 0 || std::strcmp(argument, long_name) == 0;
}

// The first registered match wins when names repeat. The result points into the vector, so a later
// add_configuration_switch can invalidate it.
const Configuration_switch* switch_of(const char* argument)
{
    for (const Configuration_switch& candidate : switches())
        if (is(argument, candidate.short_name, candidate.long_name))
            return &candidate;
    return nullptr;
}

} // namespace

Configuration::Configuration(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i)
        argument_list().push_back(argv[i]);
    count() = argc;
    make_core_registrar();
}

Configuration::Configuration() { make_core_registrar(); }

const std::vector<Text>& arguments() { return argument_list(); }

int argument_count() { return count(); }

void use_c_numeric_locale() { std::setlocale(LC_NUMERIC, "C"); }

Core_prototypes::Core_prototypes()
{
    std::setlocale(LC_ALL, "");
    // Must follow the LC_ALL call, which also sets the numeric category; in a locale with a
    // decimal comma, 1.5 would otherwise print as "1,5".
    use_c_numeric_locale();
    core_prototype_registrations().run();
}

void add_configuration_switch(const Configuration_switch& configuration_switch)
{
    switches().push_back(configuration_switch);
}

bool is_known_switch(const char* argument)
{
    return is(argument, "-cs", "-console") || is(argument, "-ct", "-consecutive") || is(argument, "-g", "-graphic") ||
           switch_of(argument) != nullptr;
}

int switch_value_count(const char* argument)
{
    const Configuration_switch* known = switch_of(argument);
    return known != nullptr ? known->value_count : 0;
}

Text known_switches()
{
    Text names = "-cs (-console), -ct (-consecutive), -g (-graphic)";
    for (const Configuration_switch& known : switches())
        names += Text(", ") + known.short_name + " (" + known.long_name + ")";
    return names;
}

void set_graphic_configuration(Configuration* (*make)(int argc, char** argv)) { graphic_configuration() = make; }

bool has_graphic_configuration() { return graphic_configuration() != nullptr; }

Run_mode run_mode_of(int argc, char** argv)
{
    bool asks_for_added_configurations = false;
    for (int i = 0; i < argc; ++i) {
        if (is(argv[i], "-cs", "-console"))
            return Run_mode::console;
        if (is(argv[i], "-ct", "-consecutive"))
            return Run_mode::consecutive;
        if (is(argv[i], "-g", "-graphic"))
            return Run_mode::graphic;
        // Only remembered, not returned, because a run-mode switch further on still decides: a
        // registered switch followed by "-g" gives the graphic mode.
        asks_for_added_configurations = asks_for_added_configurations || switch_of(argv[i]) != nullptr;
    }
    return asks_for_added_configurations ? Run_mode::consecutive : Run_mode::graphic;
}

Configurations::Configurations(int argc, char** argv) : run_mode_(run_mode_of(argc, argv))
{
    switch (run_mode_) {
    case Run_mode::console:
        add(new Console_configuration(argc, argv));
        break;
    case Run_mode::consecutive:
        add(new Consecutive_configuration(argc, argv));
        break;
    case Run_mode::graphic:
        // Checked before the call, since the stored pointer may still be null.
        if (!has_graphic_configuration())
            throw Text("This program was built without the graphic mode: start it with -cs or -ct.");
        add(graphic_configuration()(argc, argv));
        break;
    }
    // Runs after the mode's configuration is made, so added configurations find its services
    // registered. A repeated switch makes one configuration per occurrence.
    for (int i = 0; i < argc; ++i)
        if (const Configuration_switch* found = switch_of(argv[i]))
            add(found->make());
}

} // namespace CX
