// Reader of the data lines of force-field files: two header lines, then one record of
// white-space separated fields per line. Lines that cannot be used are reported with file and
// line to the force-field error log and skipped by the caller.
#pragma once

#include "core/text.h"
#include "core/text_output.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <vector>

namespace CX
{

class Parameter_file
{
public:
    // What a file that cannot be opened does.
    enum class Unopened {
        text,  // throws the Text "Can not open file <path>"
        flaw,  // throws the Flaw "Cannot open file <path>"
        retry, // logs "Can not open file <path>", tries once more 300 ms later, then reports a fatal
               // error to the user (which ends the operation in the console) and reads as empty
    };

    // Opens the file and skips its two header lines.
    explicit Parameter_file(const Text& path, Unopened unopened = Unopened::text);

    // Moves to the next data line, passing over blank lines and lines that start with "#";
    // false at the end of the file.
    bool next();

    // Reads the line by a layout with one letter per field: 'T' a force-field type name of the
    // atom-type table, 'N' any name of at most four characters, 'F' a plain file name (no folder,
    // no ".."), 'S' any word, 'W' any word that is passed over, 'R' a real number, 'I' an
    // integer, '_' a real number that is read and discarded. Further words are remarks and are
    // ignored. False, after reporting what is wrong, when the line does not fit the layout.
    bool scan(const char* layout);

    // The fields of the last successful scan, counted per kind from 0 in line order; names
    // holds the 'T', 'N', 'F' and 'S' fields.
    int type(int i) const { return types_[i]; }
    Text name(int i) const { return names_[i]; }
    double real(int i) const { return reals_[i]; }
    int integer(int i) const { return integers_[i]; }

    // Appends "<path>, line <n>: <problem>: <line>" to the error log.
    void report(const Text& problem);

    // The words of the current line.
    int word_count() const { return static_cast<int>(words_.size()); }
    Text word(int i) const { return Text(words_[i].constData()); }
    Text line() const { return Text(line_.constData()); }

    const Text& path() const { return path_; }
    int line_number() const { return line_number_; }
    int problems() const { return problems_; }

    // A force-field type name has at most this many characters.
    static constexpr int max_name_length = 4;

private:
    bool open(Unopened unopened);
    bool field(char kind, const QByteArray& word);
    bool name_field(const QByteArray& word, bool must_be_type);
    bool number_field(const QByteArray& word, char kind);

    Text path_;
    // Holds the file while file_ reads it, when it was opened with a retry.
    File_handle handle_;
    QFile file_;
    QByteArray line_;
    QList<QByteArray> words_;
    int line_number_ = 0;
    int problems_ = 0;
    std::vector<int> types_;
    std::vector<Text> names_;
    std::vector<double> reals_;
    std::vector<int> integers_;
};

// The white-space separated words of a text.
QList<QByteArray> words_of(const QByteArray& text);

// True for a name that stays inside the force-field folder: not empty, no folder separator, no
// "..". Names of force fields and files that come from model or definition files must pass it.
bool is_plain_name(const Text& name);

} // namespace CX
