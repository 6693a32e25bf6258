// What the feature modules' commands share: a command on the current model, the openers of the
// panels that the subsystems above the shell build, the runner of script files, opening a model
// file in a new model, and the switch that opens models without a window.
#pragma once

#include "core/command.h"
#include "core/own.h"
#include "core/prototype_repository.h"
#include "core/text.h"

#include <functional>
#include <vector>

namespace CX
{

class Model;

// Set by "-noGL" on the command line: models made afterwards get no model window.
extern bool no_GL_mode;

// Runs the operation on the model of the current model window (else the project's current model).
class Model_command : public Command
{
public:
    explicit Model_command(std::function<void(Model&)> operation) : operation_(std::move(operation)) {}
    void execute() override;

private:
    std::function<void(Model&)> operation_;
};

inline Command* on_model(std::function<void(Model&)> operation) { return new Model_command(std::move(operation)); }

// Runs a clone of the command registered under Interface, looked up when it runs: the
// subsystems that build such commands may register them after the menus are made.
template <class Interface>
class Registered_command : public Command
{
public:
    void execute() override
    {
        Own<Cloneable_command> command(prototype<Interface>().clone());
        command().execute();
    }
};

// Panels are opened by the name of their class through openers that their subsystems register,
// so that the modules offering them need not know them; a panel that is not in the program is
// named in a message instead.
void register_panel_opener(const Text& panel_class, std::function<void()> open);
void open_panel(const Text& panel_class, const Text& title);
// The panel classes that openers are registered for, in name order.
std::vector<Text> registered_panels();
Command* panel_command(const Text& panel_class, const Text& title);

// The index (0 or 1) of the model window's 3-D view that has the keyboard focus, by the rule
// the 3-D view subsystem registers; 0 until it does.
void register_view_index(std::function<int(Model&)> index);
int focused_view(Model& model);

// The script subsystem's runner: loads the file into the script panel and runs it; false when
// the file cannot be opened.
void register_script_runner(std::function<bool(const Text& file)> run);
// Runs the script file; without a runner, or when the file cannot be opened, says so and
// returns false.
bool run_script_file(const Text& file);

// A new model named by the file, made current (with a window unless no_GL_mode), then the file
// read into it with the format ("auto detect" or a format name) and the views fitted. A file
// that cannot be read is reported by the reader, and the new model and its window close again:
// false.
bool open_model_file(const Text& file, const Text& format);

} // namespace CX
