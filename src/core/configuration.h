// Run modes. A configuration does its work in its constructor: it registers the services of
// its mode in the prototype repository or queues start-up commands. The first one ever made
// installs the process locale and registers the core prototypes.
#pragma once

#include "core/array.h"
#include "core/text.h"

#include <vector>

namespace CX
{

class Configuration
{
public:
    // Appends every argument (the program path included) to the argument list.
    Configuration(int argc, char** argv);
    Configuration();
    virtual ~Configuration() = default;
};

// The command-line arguments recorded by the configurations.
const std::vector<Text>& arguments();
int argument_count();

// Sets the numeric conventions back to "C" (a "." decimal point, no grouping); to be called
// again after anything (a Qt application object) that installs the environment's locale.
void use_c_numeric_locale();

// Installs the locale (the environment's, with "C" numbers) and runs the core prototype
// registrations; made once per process by the first configuration.
class Core_prototypes
{
public:
    Core_prototypes();
};

enum class Run_mode { console, consecutive, graphic };

// A command-line switch that adds a configuration (the test suites, for example).
struct Configuration_switch {
    const char* short_name;
    const char* long_name;
    Configuration* (*make)();
    // The words after the switch that are its values ("--protocol <protocol> <model>": 2).
    int value_count = 0;
};

// Registers a switch; the configuration is made once for each argument equal to it.
void add_configuration_switch(const Configuration_switch& configuration_switch);
// The argument is a run-mode switch or a registered one.
bool is_known_switch(const char* argument);
// The number of values that follow a registered switch; 0 for any other argument.
int switch_value_count(const char* argument);
// The run-mode switches and the registered ones, for a usage text.
Text known_switches();
// The graphic mode, provided by the application shell.
void set_graphic_configuration(Configuration* (*make)(int argc, char** argv));
bool has_graphic_configuration();

// The run mode the arguments ask for: the first argument that is a run-mode switch
// ("-cs"/"-console", "-ct"/"-consecutive", "-g"/"-graphic"); without one, the graphic mode,
// or the consecutive mode when the arguments name only switches of added configurations
// (test suites run without the window).
Run_mode run_mode_of(int argc, char** argv);

// The configurations of this run: the run mode first, then one per added switch, in the
// order of the arguments. Deleting the list deletes them.
class Configurations : public Array_of_own<Configuration>
{
public:
    Configurations(int argc, char** argv);
    Run_mode run_mode() const { return run_mode_; }

private:
    Run_mode run_mode_;
};

} // namespace CX
