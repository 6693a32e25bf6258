// The start-up of the graphic program: the installation commands, the installation root from
// the settings, the Qt application with its look, the configurations, the main window filled
// by the feature modules, the command line processed from the event loop, and the teardown.
#pragma once

#include <optional>

class QApplication;
class QSettings;

namespace CX
{

// Whether Qt has a platform to show windows on: one named in QT_QPA_PLATFORM, or a display
// (DISPLAY, WAYLAND_DISPLAY). Without one, Qt's default platform would abort the process.
bool has_display();

// The look of the window: its palette, style and the style sheet's bold controls (widget tests
// use it too, so that their panels are laid out in the fonts the user sees).
void apply_window_look(QApplication& application);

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
