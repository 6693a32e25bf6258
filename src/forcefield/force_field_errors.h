// The force-field error log "FF_error.txt" in the report folder: missing parameters and force-field
// file lines that could not be used, collected over one run of the program.
#pragma once

#include "core/text.h"

namespace CX
{

class Force_field_errors
{
public:
    // Report prefix + "FF_error.txt".
    static Text path();

    // Empties the log the first time it is called for a report prefix in this run; later calls
    // keep what earlier force fields wrote.
    static void start_run();

    // Appends one line (a newline is added). A log that cannot be written is noted in the
    // program log; the caller goes on.
    static void append(const Text& line);
};

} // namespace CX
