// The File, Help and Window menus and the processing of the command line: the file commands, a
// new model, the same-folder and with-comments switches, closing every model window, the help
// entries, the arrangement of the model windows, tool bars and side areas, and "Execute
// command line", which start-up triggers once the window runs.
#include "core/module.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "core/user.h"
#include "formats/file_front.h"
#include "model/model.h"
#include "runs/command_line_files.h"
#include "shell/failure_box.h"
#include "shell/feature_modules.h"
#include "shell/main_window.h"
#include "shell/model_commands.h"
#include "shell/qt_interface.h"
#include "shell/shell_commands.h"
#include "simulation/new_model.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPoint>
#include <QSize>
#include <QToolBar>

#include <algorithm>
#include <memory>

namespace CX
{

namespace
{

// Two modules fill the File, Help and Window menus when init() is called, each entry pairing a
// command object with its menu, tool bar and shortcut through calls chained on add_command. File
// and Help commands are largely clones of registered prototypes, while the window commands wrap
// plain functions that receive the main window when the entry is chosen. The module objects are
// made by add_base_modules(), which has to run before there is anything to initialise.
template <class Interface>
auto* registered_clone()
{
    return prototype<Interface>().clone();
}

class Write_files_with_comments : public Command_1<bool>
{
public:
    // The state of the menu's check mark arrives as the argument and is kept in a variable outside
    // this class, so it holds for later writes and not just for one file.
    void execute(bool on) override { write_with_comments = on; }
};

class Close_all : public Command
{
public:
    void execute() override { Main_window::instance()->close_all_windows(); }
};

// Reads the fine types and their names in each naming scheme from the installation; the model
// read is dropped at once.
void read_fine_types()
{
    const Text file = force_field_folder() + "FineType.cxm";
    // The clone serves only as something to load into; the unique_ptr deletes it on return,
    // whether or not loading worked.
    const std::unique_ptr<Model> model(prototype<Model>().clone());
    // A failed read gives a warning and nothing more, so start-up goes on without these types.
    if (!model->load(file, "auto detect"))
        user().warning("The fine atom types of " + file +
                       " could not be read: atom matching and naming will lack them.");
}

class Module_base : public Module
{
public:
    Module_base() : Module("Base", 90) {}

    void init() override
    {
        const Text menu = "&File";
        add_command(registered_clone<Open>())
            .toolbar("File", "open.png")
            .tip("Load model from file.")
            .shortcut("Ctrl+O")
            .menu(menu, "&Open");
        // New_model is constructed here and not cloned, because it needs the name "New.cxm" for
        // the model it makes.
        add_command(new New_model("New.cxm"))
            .toolbar("File", "new.png")
            .tip("Create new model.")
            .shortcut("Ctrl+N")
            .menu(menu, "&New");
        add_command(registered_clone<Add>()).tip("Merge models.").menu(menu, "&Add");
        add_command(registered_clone<Pull_on>()).tip("Pull on current model.").menu(menu, "&Pull on");
        add_separator(menu);
        add_command(registered_clone<Synchonize_folders>()).menu(menu, "The same &folder", true);
        add_separator(menu);
        add_command(registered_clone<Save_as>()).menu(menu, "Sa&ve as...");
        add_command(registered_clone<Save>()).toolbar("File", "save.png").shortcut("Ctrl+S").menu(menu, "&Save");
        add_command(registered_clone<Save_all>()).toolbar("File", "save_all.png").menu(menu, "Save A&ll");
        // The last argument is the check mark's first state. It starts clear, in step with files
        // being written without comments until the user asks for them, and the first click passes
        // true.
        add_command(new Write_files_with_comments).menu(menu, "With &comments", false);
        add_separator(menu);
        add_command(new Close_all).menu(menu, "&Close All");
        add_command(registered_clone<Exit>()).menu(menu, "E&xit");
        add_command(registered_clone<Contents>()).menu("&Help", "&Contents");
        add_command(registered_clone<Graphic_shortcuts>()).menu("&Help", "&Graphic shortcuts");
        add_command(registered_clone<About>()).menu("&Help", "&About");
        // Comes after the entries have been added, so a missing file costs a warning but no menu
        // entry.
        read_fine_types();
    }
};

// A window command: arranges the model windows, the tool bars or the side areas.
class Window_command : public Command, public Usable_during_work
{
public:
    // Takes a plain function pointer: named functions and lambdas without captures fit, while a
    // lambda that captures something would not compile.
    explicit Window_command(void (*arrange)(Main_window&)) : arrange_(arrange) {}
    // The window is looked up at each execution, so the command holds no pointer that could
    // outlive it.
    void execute() override { arrange_(*Main_window::instance()); }

private:
    void (*arrange_)(Main_window&);
};

// Qt returns the list by value, so the loop runs over a snapshot even if act changes the order of
// the windows.
void for_each_model_window(Main_window& window, void (*act)(QMdiSubWindow*))
{
    for (QMdiSubWindow* sub_window : window.mdi_area->subWindowList())
        act(sub_window);
}

// Qt's cascade gives each model window its size hint, about 180 by 200 pixels: they get the area
// less the cascade's offsets instead, and at least half of it.
void cascade(Main_window& window)
{
    // Qt places the windows first, because their positions are needed to work out the size. With
    // no model windows both loops do nothing.
    QMdiArea& area = *window.mdi_area;
    area.cascadeSubWindows();
    QPoint last;
    // Collects the largest x and the largest y separately, which is the offset of the window
    // furthest along the cascade.
    for (QMdiSubWindow* sub_window : area.subWindowList())
        last = QPoint(std::max(last.x(), sub_window->x()), std::max(last.y(), sub_window->y()));
    const QSize room = area.viewport()->size();
    // The room left beside the furthest window, but in each direction at least half the area. In
    // an area of 1000 by 700 with the largest offset at (90, 400), the remainder of 910 by 300
    // becomes 910 by 350.
    const QSize size = QSize(room.width() - last.x(), room.height() - last.y()).expandedTo(room / 2);
    for (QMdiSubWindow* sub_window : area.subWindowList())
        sub_window->resize(size);
}

// Brings back what full_screen() takes away, acting on the same four panels. Tool bars without
// actions are left alone, as they would show only an empty strip.
void standard_window(Main_window& window)
{
    for (QToolBar* bar : window.tool_bars)
        if (!bar->actions().isEmpty())
            bar->show();
    window.min_left_panel();
    window.min_right_panel();
    window.min_middle_panel();
    window.min_bottom_panel();
}

void full_screen(Main_window& window)
{
    for (QToolBar* bar : window.tool_bars)
        bar->hide();
    window.close_left_panel();
    window.close_right_panel();
    window.close_middle_panel();
    window.close_bottom_panel();
}

// Starts from the standard layout so that the result does not depend on the layout before. The
// hiding has to follow, since standard_window() shows these bars again; bars not in the list, such
// as "Compute", stay visible.
void small_window(Main_window& window)
{
    standard_window(window);
    for (const char* name : {"File", "Select", "Edit", "Analyse", "Build"})
        window.tool_bar(name)->hide();
    window.min_middle_panel();
    window.close_bottom_panel();
}

// Opens the model files and runs the scripts named on the command line; "-noGL" makes the
// models after it windowless.
class Execute_command_line : public Command
{
public:
    void execute() override
    {
        // Qt puts the program's own name first in this list, and it is passed on with the rest.
        std::vector<Text> arguments;
        for (const QString& argument : QCoreApplication::arguments())
            arguments.push_back(Text(argument));
        // Three callbacks in a fixed order: open a model file, run a script, and switch to
        // windowless models. The last only sets a flag, so models opened before the switch keep
        // their windows.
        open_command_line_files(arguments, {[](const Text& file, const Text& format) {
                                                run_file_operation("Open file", [&] { open_model_file(file, format); });
                                            },
                                            run_script_file, [] { no_GL_mode = true; }});
    }
};

class Module_Qt : public Module
{
public:
    Module_Qt() : Module("Qt", 60) {}

    void init() override
    {
        const Text menu = "&Window";
        add_command(new Window_command([](Main_window& w) { w.mdi_area->tileSubWindows(); }))
            .tip("Tile windows.")
            .menu(menu, "&Tile");
        add_command(new Window_command(cascade)).tip("Cascade windows.").menu(menu, "&Cascade");
        // Tiles before minimising, so that a window restored later returns to its tile and not to
        // an older place.
        add_command(new Window_command([](Main_window& w) {
            w.mdi_area->tileSubWindows();
            for_each_model_window(w, [](QMdiSubWindow* s) { s->showMinimized(); });
        }))
            .tip("Minimize windows.")
            .menu(menu, "&Minimize");
        add_command(new Window_command(
                        [](Main_window& w) { for_each_model_window(w, [](QMdiSubWindow* s) { s->showMaximized(); }); }))
            .tip("Maximize windows.")
            .menu(menu, "&Maximize");
        add_command(new Window_command(
                        [](Main_window& w) { for_each_model_window(w, [](QMdiSubWindow* s) { s->showNormal(); }); }))
            .tip("Normal windows.")
            .menu(menu, "&Normal");
        add_separator(menu);
        add_command(new Window_command(standard_window)).tip("Normal layout.").menu(menu, "&Standard window");
        add_command(new Window_command(full_screen)).tip("As much as possible free space.").menu(menu, "&Full screen");
        add_command(new Window_command(small_window))
            .tip("Maximum of vertical free space.")
            .menu(menu, "Sm&all window");
        // The arguments are read afresh at each execution, so choosing the entry by hand opens the
        // files and runs the scripts again.
        add_command(new Execute_command_line).menu("&Compute", "&Execute command line");
    }
};

} // namespace

void add_base_modules()
{
    // Static, because Module::registry() hands out pointers to the modules and they must outlive
    // this call. A second call creates nothing new.
    static Module_Qt module_qt;
    static Module_base module_base;
}

} // namespace CX
