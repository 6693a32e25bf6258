// File input with the scan conversions of the C library.
#include "core/file_input.h"

namespace CX
{

File_input::File_input(Text file_name) { file_.open(file_name.c_str(), "r"); }

std::FILE* File_input::open_file() const
{
    if (!file_.is_open())
        CX_FLAW("File " + file_.name() + " is not open.");
    return file_.file();
}

bool File_input::next_line(char* buffer, int size)
{
    std::FILE* file = open_file();
    CX_REQUIRE(size >= 2, "A line buffer needs room for a character and its end.");
    int stored = 0;
    // Leaves room for a two-character line end and the terminator: with size 10 the eighth
    // character goes to index 7, its partner to 8 and the terminator to 9.
    while (stored < size - 2) {
        const int c = std::fgetc(file);
        if (c == EOF) {
            if (std::ferror(file))
                CX_FLAW("Can not read line.");
            buffer[stored] = '\0';
            // A last line without a line end is still delivered; false means that nothing was left
            // to read.
            return stored > 0;
        }
        buffer[stored++] = static_cast<char>(c);
        if (c == '\n' || c == '\r') {
            // The pairs "\r\n" and "\n\r" are one line end; both characters are kept.
            const int next = std::fgetc(file);
            // A repeated character is not a pair: in "\n\n" the second one is put back and forms
            // an empty line of its own.
            if (next != EOF && next != c && (next == '\n' || next == '\r'))
                buffer[stored++] = static_cast<char>(next);
            else if (next != EOF)
                std::ungetc(next, file);
            break;
        }
    }
    buffer[stored] = '\0';
    return true;
}

bool File_input::read_word(char* buffer, int size)
{
    CX_REQUIRE(size >= 2, "A word buffer needs room for a character and its end.");
    // The width does not count the terminator that scanf adds: size 100 gives "%99s".
    const Text format = "%" + Text(size - 1) + "s";
    return scan(format.c_str(), buffer, "Can not read word.");
}

bool File_input::read_integer(int* value) { return scan("%i", value, "Can not read integer."); }

bool File_input::read_float(float* value) { return scan("%g", value, "Can not read float."); }

bool File_input::read_double(double* value) { return scan("%lg", value, "Can not read double."); }

bool File_input::scan(const char* format, void* value, const char* failure)
{
    std::FILE* file = open_file();
    const int result = std::fscanf(file, format, value);
    if (result == 1)
        return true;
    // A result of 0 means the text did not match; it goes on to the Flaw, as a read error does.
    if (result == EOF && !std::ferror(file))
        return false;
    CX_FLAW(failure);
}

} // namespace CX
