// Reading a text file: whole lines (line ends kept), words, and numbers written with a "."
// decimal point.
#pragma once

#include "core/dbc.h"
#include "core/text_output.h"

namespace CX
{

class Input
{
public:
    virtual ~Input() = default;
    // The next line with its line end ("\n", "\r", "\r\n" or "\n\r"), at most size - 2
    // characters of it (the rest is left for the next call); false at the end of the input.
    virtual bool next_line(char* buffer, int size) = 0;
    // The next white-space-delimited word, at most size - 1 characters (the rest is left for
    // the next read); false at the end of the input.
    virtual bool read_word(char* buffer, int size) = 0;
    // The next number ("%i": decimal, 0x hexadecimal, leading-0 octal); false at the end.
    virtual bool read_integer(int* value) = 0;
    virtual bool read_float(float* value) = 0;
    virtual bool read_double(double* value) = 0;
};

// Text that does not match what is read raises a Flaw ("Can not read word." ...), as does
// reading a file that could not be opened.
class File_input : public Input, public DbC
{
public:
    explicit File_input(Text file_name);
    bool next_line(char* buffer, int size) override;
    bool read_word(char* buffer, int size) override;
    bool read_integer(int* value) override;
    bool read_float(float* value) override;
    bool read_double(double* value) override;
    bool is_open() const { return file_.is_open(); }

private:
    std::FILE* open_file() const;
    bool scan(const char* format, void* value, const char* failure);

    File_handle file_;
};

} // namespace CX
