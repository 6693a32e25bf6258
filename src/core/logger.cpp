// The log and the information text.
#include "core/logger.h"

#include "core/module.h"
#include "core/paths.h"
#include "core/report_folder.h"
#include "core/worker_context.h"

#include <cstdio>

namespace CX
{

namespace
{

// Where records go when the log file cannot be opened, and while it is being opened.
class Standard_error_output : public Text_output
{
public:
    Standard_error_output& write(const Text& text) override
    {
        std::fputs(text.c_str(), stderr);
        return *this;
    }
    Standard_error_output& write_line(const Text& text) override
    {
        std::fprintf(stderr, "%s\n", text.c_str());
        return *this;
    }
};

// A feature module without commands, kept for the standard streams.
class Std_streams_module : public Module
{
public:
    Std_streams_module() : Module("Std_streams", Module::last_place - 1) {}
    void init() override {}
};

} // namespace

void add_std_streams_module() { static Std_streams_module module; }

Logger::Logger() : enabled(true), opening_(false) {}

// The log and the information text are never destroyed, so that destructors of other statics can
// still log at exit; every record is flushed as it is written.
Logger& Logger::instance()
{
    static Logger& logger = *new Logger;
    return logger;
}

Text_output& Logger::output()
{
    if (output_.is_valid())
        return output_();
    if (opening_) {
        static Standard_error_output standard_error;
        return standard_error;
    }
    // The log file is opened on the first record, so that the report folder is known; a report
    // folder that cannot be written has been told already, once.
    opening_ = true;
    Text_output* file = nullptr;
    if (report_folder_writable()) {
        try {
            auto log_file = new File_text_output(report_prefix() + "_log.txt", "w");
            if (log_file->is_open())
                file = log_file;
            else
                delete log_file;
        } catch (...) {
            // The failure has been reported through the user already.
        }
    }
    opening_ = false;
    output_ = Own<Text_output>(file ? file : new Standard_error_output);
    return output_();
}

void Logger::write_guarded(const Text& text, bool line)
{
    try {
        line ? output().write_line(text) : output().write(text);
        output().flush();
    } catch (const Text& failure) {
        output_ = Own<Text_output>(new Standard_error_output);
        output_().write_line(failure + " The log goes on here.");
        line ? output_().write_line(text) : output_().write(text);
    }
}

Logger& Logger::operator<<(const Text& text)
{
    if (!enabled)
        return *this;
    // The log belongs to the main thread: records of parallel work wait for it.
    if (Worker_context* worker = worker_context()) {
        worker->hold_record(text);
        return *this;
    }
    write_guarded(text, false);
    if (!opening_)
        Information::instance().append(text);
    return *this;
}

Logger& Logger::detail(const Text& text)
{
    if (!enabled || opening_ || dynamic_cast<Standard_error_output*>(&output()) != nullptr)
        return *this;
    return *this << text;
}

Logger& Logger::write(const Text& text)
{
    write_guarded(text, false);
    return *this;
}

Logger& Logger::write_line(const Text& text)
{
    write_guarded(text, true);
    return *this;
}

Logger& Logger::flush()
{
    write_guarded("", false);
    return *this;
}

Own<Text_output> Logger::exchange_output(Text_output* new_output)
{
    output();
    Own<Text_output> previous(output_);
    output_ = Own<Text_output>(new_output);
    return previous;
}

void log_failure_place(const Text& place) noexcept
{
    try {
        Logger::instance() << "Failed in " + place + "\n";
    } catch (...) {
        // The log goes to standard error when it fails; nothing is left to tell.
    }
}

Information& Information::instance()
{
    static Information& information = *new Information;
    return information;
}

void Information::append(const Text& text)
{
    // The text grows for the whole run: grow its room geometrically, not per record.
    const int needed = text_.size() + text.size();
    if (text_.capacity() < needed)
        text_.reserve(needed * 2);
    text_ += text;
    execute_all(listeners_);
}

} // namespace CX
