// Reading model files: a file checked first and then read as a stream, handed out line by line
// with its number, and Words, which takes blank-separated words and numbers off one line.
#pragma once

#include "core/text.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace CX
{

class Line_source
{
public:
    // Before anything else is read, throws the Text "Cannot open file <name>..." when the file is
    // no regular file or cannot be read (check_readable_file), "File <name> holds <size>; a model
    // file holds at most 1 GB." for a larger one, and "File <name> is not a text file." when its
    // first block holds control characters other than line ends and tabs; a later block that
    // holds them is refused when it is reached.
    explicit Line_source(const Text& file_name);
    // The next line without its line end ("\n", "\r\n" or "\r"); a byte-order mark at the start of
    // the file is passed over. False at the end of the file. The view
    // lasts until the next call.
    bool next(std::string_view& line);
    // Number of lines handed out so far: the number of the last line.
    int line_number() const { return line_number_; }
    const Text& file_name() const { return file_name_; }
    // "File <name> is broken at line <n>:\n<reason>", the one form of every read error.
    Text broken(const Text& reason) const { return broken_at(line_number_, reason); }
    Text broken_at(int line, const Text& reason) const;

private:
    // The next block of the file; false at its end.
    bool read_block();
    bool handed_out(std::string_view& line);

    Text file_name_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
    std::string block_;
    std::size_t position_ = 0;
    // A line that runs over the end of a block.
    std::string line_;
    int line_number_ = 0;
    // The last line ended with a carriage return: a line feed right after it ends no other line.
    bool after_return_ = false;
};

class Words
{
public:
    explicit Words(std::string_view line) : line_(line) {}
    // False when no word is left; blanks, tabs and carriage returns separate words.
    bool word(std::string_view& out);
    bool word(Text& out);
    // A whole word that reads as a number; the word is not taken when it does not.
    bool number(double& out);
    bool integer(int& out);
    // The rest of the line after the blanks that follow the last word taken.
    std::string_view rest();
    bool at_end();

private:
    void skip_blanks();
    // Takes the next word when the conversion accepts it whole; else leaves the position.
    template <typename T>
    bool converted(T& out, bool (*convert)(std::string_view, T&));
    std::string_view line_;
    std::size_t position_ = 0;
};

// Replaces the file by the content, or leaves it as it was: the content goes to a temporary file
// in the same folder, every write and the close are checked, and only then is it renamed over
// the file. Throws the Text "Can not save file <name>: <reason>." on failure.
void write_file_atomically(const Text& file_name, std::string_view content);

// A model file being written: lines are collected and go to the file at finish, which throws
// the Text "Can not save file <name>: <reason>." when the file cannot be written whole; a
// failed finish leaves the file that was there untouched.
class Line_sink
{
public:
    explicit Line_sink(const Text& file_name) : file_name_(file_name) {}
    void line(const Text& text);
    void finish();

private:
    Text file_name_;
    std::string content_;
};

Text text_of(std::string_view text);
bool is_blank(std::string_view text);
// Whole-text conversions; false when the text is not one number (a finite one for doubles).
bool to_number(std::string_view text, double& out);
bool to_integer(std::string_view text, int& out);
// A whole number that to_number refuses all the same: "nan", "inf", or out of the range of doubles.
bool is_unusable_number(std::string_view text);
// The leading integer of a text after blanks, as the C conversion "%d" reads it; 0 when none.
int leading_integer(std::string_view text);
// Columns first to last (1-based, inclusive) of a fixed-column line, cut at the line's end.
std::string_view columns(std::string_view line, int first, int last);
std::string_view trimmed(std::string_view text);
// "%.<digits>f" and "%.<digits>lg" of a number, with "." whatever the locale.
Text fixed(double value, int digits);
Text general(double value, int digits);
// The shortest text that reads back as the same double.
Text shortest(double value);
// Right- or left-aligned in a field of the width, never cut.
Text right(const Text& text, int width);
Text left(const Text& text, int width);

} // namespace CX
