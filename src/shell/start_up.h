// The start-up of the graphic program: the installation commands, the installation root from
// the settings, the Qt application with its look, the configurations, the main window filled
// by the feature modules, the command line processed from the event loop, and the teardown.
#pragma once

#include <optional>

class QSettings;

namespace CX
{

// Runs the graphic program; the exit status of its event loop, 0 after "install" or
// "uninstall", 1 when the stored installation folder is not a "bin" folder.
int run_graphic(int argc, char** argv);

// "install" or "uninstall" as the only argument: stores the start folder as the installation's
// bin folder, or forgets it; the exit status, or nothing for any other command line.
std::optional<int> run_installation_command(int argc, char** argv, QSettings& settings);
// Takes the installation root from the stored bin folder (its parent); a stored folder whose
// last component is not "bin" is reported and gives the exit status 1.
std::optional<int> use_installed_root(QSettings& settings);

} // namespace CX
