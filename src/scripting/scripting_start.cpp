#include "scripting/scripting_start.h"

#include "scripting/panel_script.h"
#include "shell/model_commands.h"

namespace CX
{

namespace
{

// The shell runs script files (the command line's, the stored ones of its commands) in the
// shared panel, and opens a new panel for the Compute menu's entry.
bool run_in_shared_panel(const Text& file)
{
    Panel_script* panel = Panel_script::instance();
    panel->bring_to_front();
    if (!panel->load_file(file.to_QString()))
        return false;
    panel->run();
    return true;
}

} // namespace

void start_scripting()
{
    register_script_runner(run_in_shared_panel);
    register_panel_opener("Panel_script new", [] { (new Panel_script)->bring_to_front(); });
}

} // namespace CX
