// The process-wide log (records to "_log.txt" in the report folder, or to the output the
// graphic shell installs) and Information, the process-wide text every record is added to.
#pragma once

#include "core/command.h"
#include "core/dbc.h"
#include "core/own.h"
#include "core/text_output.h"

namespace CX
{

class Logger : public Text_output, public DbC
{
public:
    static Logger& instance();

    // One record: written and flushed at once, then appended to the information text.
    // Records carry their own line breaks. Dropped while enabled is false. Inside a
    // Worker_context the record waits there for the main thread.
    Logger& operator<<(const Text& text);
    // A record for developers alone (the teardown of the program's registries): kept where the
    // log goes to a file or an installed output, dropped where it falls back to standard error,
    // which the user reads.
    Logger& detail(const Text& text);
    Logger& write(const Text& text) override;
    Logger& write_line(const Text& text) override;
    Logger& flush() override;

    // Installs a new output and hands the previous one back to the caller.
    Own<Text_output> exchange_output(Text_output* new_output);

    // Cleared by tests while they provoke expected failures.
    bool enabled;

private:
    Logger();
    Text_output& output();

    Own<Text_output> output_;
    // Writes to the output; a log file that fails is left for standard error, which takes the
    // record and the reason: logging never stops the work it records.
    void write_guarded(const Text& text, bool line);
    bool opening_;
};

// Records a place in the program that a failure passed through (for its developers; the user
// reads the failure itself from the operation that started the work). Never throws.
void log_failure_place(const Text& place) noexcept;

// The feature module kept for the standard streams; the core's start-up table makes it.
void add_std_streams_module();

class Information
{
public:
    static Information& instance();
    // Appends the text, then runs every listener in order.
    void append(const Text& text);
    const Text& text() const { return text_; }
    Array_of_own<Command>& listeners() { return listeners_; }

private:
    Information() = default;

    Text text_;
    Array_of_own<Command> listeners_;
};

} // namespace CX
