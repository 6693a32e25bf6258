// For tests of what reaches the log: while an object of this class lives, log records are
// collected here instead of going to the log's output.
#pragma once

#include "core/own.h"
#include "core/text_output.h"

namespace CX
{

class Log_capture
{
public:
    Log_capture();
    Log_capture(const Log_capture&) = delete;
    Log_capture& operator=(const Log_capture&) = delete;
    ~Log_capture();

    // Every record since the capture began, joined.
    const Text& text() const;

private:
    class Recorder : public Text_output
    {
    public:
        Recorder& write(const Text& text) override;
        Recorder& write_line(const Text& text) override;
        Text records;
    };

    Recorder* recorder_;
    Own<Text_output> previous_;
};

} // namespace CX
