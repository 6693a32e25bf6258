// Collecting log records.
#include "testing/log_capture.h"

#include "core/logger.h"

namespace CX
{

Log_capture::Log_capture() : recorder_(new Recorder), previous_(Logger::instance().exchange_output(recorder_)) {}

Log_capture::~Log_capture()
{
    // Hands the recorder back to be deleted here, and the log its own output.
    Own<Text_output> recorder = Logger::instance().exchange_output(previous_.take());
}

const Text& Log_capture::text() const { return recorder_->records; }

Log_capture::Recorder& Log_capture::Recorder::write(const Text& text)
{
    records += text;
    return *this;
}

Log_capture::Recorder& Log_capture::Recorder::write_line(const Text& text)
{
    records += text + "\n";
    return *this;
}

} // namespace CX
