// For tests of console output: while an object of this class lives, what the program writes
// to standard output goes to a temporary file instead, and text() reads it back.
#pragma once

#include "core/text.h"

#include <cstdio>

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

} // namespace CX
