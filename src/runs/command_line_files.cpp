/*
 * Sorts each argument by its suffix, or failing that by its text, and passes it to one of the
 * caller's handlers. It opens nothing itself and asks the registered file types which other
 * suffixes count as models.
 */
#include "runs/command_line_files.h"

#include "formats/model_file.h"

#include <string>

namespace CX
{

namespace
{

// The text after the last dot of the file name, "" when it has none.
std::string suffix_of(const Text& argument)
{
    const std::string path = argument.c_str();
    // Without a slash, npos + 1 wraps to 0 and the whole path is kept. Cutting the folders first
    // gives "m.v1/file" no suffix instead of "v1/file".
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos ? "" : name.substr(dot + 1);
}

bool is_readable_model_suffix(const std::string& suffix)
{
    for (int i = 0; i < file_type_count(); ++i) {
        const Model_file& format = file_type(i);
        // Formats that cannot read are skipped here.
        for (int e = 0; format.can_read() && e < format.extension_count(); ++e)
            if (suffix == format.extension(e).c_str())
                return true;
    }
    return false;
}

} // namespace

void open_command_line_files(const std::vector<Text>& arguments, const Command_line_handlers& handlers)
{
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const Text& argument = arguments[i];
        const std::string suffix = suffix_of(argument);
        if (suffix == "cxm")
            handlers.open_model(argument, "Corvex");
        else if (suffix == "js") {
            if (!handlers.run_script(argument))
                return;
        } else if (argument == Text("-noGL"))
            handlers.no_windows();
        else if (argument.c_str()[0] != '-' && is_readable_model_suffix(suffix))
            handlers.open_model(argument, "auto detect");
    }
}

} // namespace CX
