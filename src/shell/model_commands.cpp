/*
 * Connects commands to functions that other subsystems supply at run time. Panel openers, the
 * script runner and the view rule are stored when registered and looked up again at each use, so
 * registration may come after the commands are made. Until then a panel or script request ends in
 * a warning, and the view index is 0. Opening a model file makes the model first, then loads into
 * it, and closes it again on failure.
 */
#include "shell/model_commands.h"

#include "core/user.h"
#include "model/model.h"
#include "model/project.h"
#include "shell/panel.h"
#include "simulation/new_model.h"

#include <QFile>
#include <map>
#include <string>

namespace CX
{

bool no_GL_mode = false;

namespace
{

// A static inside the function is built on first use, so registering works even from the
// constructors of other files' static objects.
std::map<std::string, std::function<void()>>& panel_openers()
{
    static std::map<std::string, std::function<void()>> openers;
    return openers;
}

std::function<bool(const Text&)>& script_runner()
{
    static std::function<bool(const Text&)> runner;
    return runner;
}

std::function<int(Model&)>& view_index()
{
    static std::function<int(Model&)> index;
    return index;
}

} // namespace

void register_view_index(std::function<int(Model&)> index) { view_index() = std::move(index); }

int focused_view(Model& model) { return view_index() ? view_index()(model) : 0; }

void Model_command::execute() { operation_(current_model()); }

void register_panel_opener(const Text& panel_class, std::function<void()> open)
{
    // A second registration under the same name replaces the first.
    panel_openers()[panel_class.c_str()] = std::move(open);
}

void open_panel(const Text& panel_class, const Text& title)
{
    const auto opener = panel_openers().find(panel_class.c_str());
    if (opener == panel_openers().end()) {
        user().warning("The " + title + " panel is not part of this version of the program.");
        return;
    }
    opener->second();
}

std::vector<Text> registered_panels()
{
    std::vector<Text> names;
    for (const auto& opener : panel_openers())
        names.emplace_back(opener.first.c_str());
    return names;
}

Command* panel_command(const Text& panel_class, const Text& title)
{
    class Open_panel : public Command
    {
    public:
        Open_panel(const Text& panel_class, const Text& title) : panel_class_(panel_class), title_(title) {}
        void execute() override { open_panel(panel_class_, title_); }

    private:
        Text panel_class_, title_;
    };
    // Nothing here deletes the command; whoever receives it has to own it.
    return new Open_panel(panel_class, title);
}

void register_script_runner(std::function<bool(const Text& file)> run) { script_runner() = std::move(run); }

bool run_script_file(const Text& file)
{
    if (!script_runner()) {
        user().warning("Scripting is not available in this version of the program: " + file + " was not run.");
        return false;
    }
    QFile script(file.to_QString());
    // Opened only to find out early whether it can be read and why not; the runner gets the name,
    // not this handle.
    if (!script.open(QIODevice::ReadOnly)) {
        user().warning("Failed to open " + file + "\n" + Text(script.errorString()));
        return false;
    }
    return script_runner()(file);
}

bool open_model_file(const Text& file, const Text& format)
{
    New_model(file).execute();
    // The new model is the project's current one, whichever model window has the focus.
    Model& model = prototype<Project>().current_model();
    bool loaded = false;
    try {
        loaded = model.load(file, format);
    } catch (...) {
        // Closes the partly loaded model before the exception goes on to the caller.
        model.close();
        throw;
    }
    // An empty window named after the file would look like an empty molecule.
    if (!loaded) {
        model.close();
        return false;
    }
    model.kit().views().fit_to_screen();
    return true;
}

} // namespace CX
