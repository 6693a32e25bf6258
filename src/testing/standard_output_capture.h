// For tests of console output: while an object of this class lives, what the program writes
// to standard output goes to a temporary file instead, and text() reads it back.
#pragma once

#include "core/text.h"

#include <cstdio>
#include <functional>

namespace CX
{

class Standard_output_capture
{
public:
    Standard_output_capture();
    Standard_output_capture(const Standard_output_capture&) = delete;
    Standard_output_capture& operator=(const Standard_output_capture&) = delete;
    ~Standard_output_capture();

    // Everything written to standard output so far.
    Text text() const;

private:
    std::FILE* file_;
    int saved_descriptor_;
};

// What an operation started for the user told the console user; a failure ends the operation as
// run_for_user ends it.
Text told_by(const std::function<void()>& operation);
// Whether the text holds the part.
bool has_text(const Text& text, const Text& part);

} // namespace CX
