// The files named on the program's command line, as the window opens them once it has started:
// native model files and the other model files the program reads (by their extension, compared
// exactly), scripts (".js"), and the switch "-noGL", after which models get no window.
#pragma once

#include "core/text.h"

#include <functional>
#include <vector>

namespace CX
{

struct Command_line_handlers {
    // A model file and the format to read it with: "Corvex" for ".cxm", else "auto detect".
    std::function<void(const Text& file, const Text& format)> open_model;
    // A script; false when it cannot be opened, which ends the walk.
    std::function<bool(const Text& file)> run_script;
    // "-noGL".
    std::function<void()> no_windows;
};

// Walks the arguments after the program name in order; anything else (run-mode and test
// switches, "install", a protocol file) is passed over.
void open_command_line_files(const std::vector<Text>& arguments, const Command_line_handlers& handlers);

} // namespace CX
