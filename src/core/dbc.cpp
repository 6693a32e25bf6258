// Flaw construction: time stamp and log record.
#include "core/dbc.h"

#include "core/logger.h"

#include <ctime>

namespace CX
{

namespace
{

// asctime_r ends its text with a newline, so the message of every Flaw ends with one too. The _r
// functions fill the local variables here instead of static storage shared between threads.
Text local_time_stamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[64];
    return Text(asctime_r(&local, buffer));
}

} // namespace

Flaw::Flaw(const Text& text, const char* file, int line)
    : text_(text), message_((file ? located(text, file, line) : text) + ", " + local_time_stamp())
{
    Logger::instance() << "\n\n!!! Flaw:\n" << message_ << "\n\n";
}


Text located(const Text& text, const char* file, int line) { return text + " in " + file + ", line " + Text(line); }

} // namespace CX
