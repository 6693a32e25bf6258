// The graphic run mode (the default, or "-g"/"-graphic"): registers the window's services (the
// message sink, the user interface, the application that runs queued test suites), then the
// graphic registrations of every subsystem (project, kit parts, new-model strategy, the shell's
// commands ...).
#pragma once

#include "core/application.h"
#include "core/configuration.h"

namespace CX
{

class Graphic_configuration : public Configuration
{
public:
    Graphic_configuration(int argc, char** argv);
};

// The graphic mode's configuration, which the shell's start-up table offers to the run modes.
Configuration* make_graphic_configuration(int argc, char** argv);

// The application of the graphic mode: its start-up queue (test suites asked for on the
// command line) runs once the event loop has started.
class Graphic_application : public Application
{
public:
    explicit Graphic_application(const Text& name) : Application(name) {}
    int run() override;
};

} // namespace CX
