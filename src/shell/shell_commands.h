// The shell's commands that feature modules clone into menu entries. The graphic configuration
// registers one implementation of each in the prototype repository (the window subsystems add
// theirs through graphic_registrations()); a module installs clone() of the registered one.
#pragma once

#include "core/command.h"

#include <QString>

namespace CX
{

// File commands (with a file dialog); each remembers the folder it last used.
class Open : public Cloneable_command
{
};
class Add : public Cloneable_command
{
};
class Pull_on : public Cloneable_command
{
};
class Save_as : public Cloneable_command
{
};
class Save : public Cloneable_command
{
};
class Save_all : public Cloneable_command
{
};
// The toggle of the same-folder mode.
class Synchonize_folders : public Command_1<bool>
{
public:
    virtual Synchonize_folders* clone() const = 0;
};

// Ends the event loop.
class Exit : public Cloneable_command
{
};
// Opens the user manual, "Documents.html" of the documents folder.
class Contents : public Cloneable_command
{
};
// Shows the keys and mouse actions of the 3-D views.
class Graphic_shortcuts : public Cloneable_command
{
};
// Opens the project's discussion page.
class Discuss : public Cloneable_command
{
};
// Runs the about box.
class About : public Cloneable_command
{
};
// Shows the information about the current model in the Info pane.
class Show_information : public Cloneable_command
{
};
// Bring panels to front.
class Select : public Cloneable_command
{
};
class Show_protocol : public Cloneable_command
{
};
class Show_monitor : public Cloneable_command
{
};
class Show_geometry : public Cloneable_command
{
};
class Show_model_movement : public Cloneable_command
{
};
// Turns the focused 3-D view of the current model window to look along the Z axis.
class Set_Z_viewpoint : public Cloneable_command
{
};

// While on, every file dialog starts in, and updates, default_work_folder(); on from start-up.
extern bool same_folder_mode;
// The absolute work folder as it was when the program started: the first folder of every file
// command.
QString& default_work_folder();

// The keys and mouse actions of the 3-D views, as Help > Graphic shortcuts shows them.
extern const char* const graphic_shortcuts_text;

// Registers the shell's own commands (exit, manual, shortcuts, discussion page, about,
// information, the same-folder toggle) and the default component.
void register_shell_commands();

} // namespace CX
