// Reader of the data lines of force-field files.
#include "forcefield/parameter_file.h"

#include "core/dbc.h"

#include "forcefield/force_field_errors.h"
#include "forcefield/micro_object_type.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace CX
{

namespace
{

// The whole word as one finite number; a leading "+" is allowed.
template <class Number>
bool parse_whole(const QByteArray& word, Number* value)
{
    // from_chars takes a minus but refuses a leading plus, so one plus is stepped over here; an
    // empty word fails with an error code.
    const char* begin = word.constData();
    const char* end = begin + word.size();
    if (begin != end && *begin == '+')
        ++begin;
    const auto [stop, error] = std::from_chars(begin, end, *value);
    // Requiring stop == end rejects a word with a tail, such as "1.5x" or, for an int, "3.0". The
    // finite test is needed because from_chars reads "inf" and "nan" as doubles.
    return error == std::errc() && stop == end && std::isfinite(static_cast<double>(*value));
}

} // namespace

Parameter_file::Parameter_file(const Text& path, Unopened unopened) : path_(path), file_(path.to_QString())
{
    if (!open(unopened))
        return;
    // The header lines are counted too, so the first line next() reads is number 3 and reports
    // agree with the file. A shorter file ends the loop early.
    for (int i = 0; i < 2 && !file_.atEnd(); ++i) {
        file_.readLine();
        ++line_number_;
    }
}

bool Parameter_file::open(Unopened unopened)
{
    const QIODevice::OpenMode mode = QIODevice::ReadOnly | QIODevice::Text;
    if (unopened == Unopened::retry) {
        handle_.open(path_.c_str(), "r");
        // file_ only borrows the stream and does not close it, so handle_ has to stay open as long
        // as file_ is read. On failure file_ stays closed and atEnd() is true, which makes next()
        // return false at once.
        return handle_.is_open() && file_.open(handle_.file(), mode);
    }
    if (file_.open(mode))
        return true;
    if (unopened == Unopened::flaw)
        CX_FLAW("Cannot open file " + path_);
    throw Text("Can not open file ") + path_;
}

bool Parameter_file::next()
{
    while (!file_.atEnd()) {
        line_ = file_.readLine();
        ++line_number_;
        while (line_.endsWith('\n') || line_.endsWith('\r'))
            line_.chop(1);
        words_ = words_of(line_);
        // The words are already stripped of white space, so an indented "#" also marks a remark.
        if (!words_.isEmpty() && !words_.front().startsWith('#'))
            return true;
    }
    return false;
}

bool Parameter_file::scan(const char* layout)
{
    // Cleared before any check, so a failed scan never leaves values of an earlier line, though
    // fields read before the failing one remain.
    types_.clear();
    names_.clear();
    reals_.clear();
    integers_.clear();
    const int needed = static_cast<int>(std::strlen(layout));
    if (words_.size() < needed) {
        report(Text("expected ") + needed + " fields, found " + static_cast<int>(words_.size()));
        return false;
    }
    // Stops at the first bad field, so a line yields at most one report per scan.
    for (int i = 0; i < needed; ++i)
        if (!field(layout[i], words_[i]))
            return false;
    return true;
}

bool Parameter_file::field(char kind, const QByteArray& word)
{
    switch (kind) {
    case 'T':
    case 'N':
        return name_field(word, kind == 'T');
    case 'F':
        if (!is_plain_name(Text(word.constData()))) {
            report(Text("'") + word.constData() + "' is not a plain file name of the force-field folder");
            return false;
        }
        [[fallthrough]];
    case 'S':
        names_.push_back(Text(word.constData()));
        return true;
    case 'W':
        return true;
    // 'R', 'I' and '_' come here; any other letter is treated like '_'.
    default:
        return number_field(word, kind);
    }
}

QList<QByteArray> words_of(const QByteArray& text)
{
    const QByteArray simple = text.simplified();
    // Splitting an empty array would give one empty word, and next() would take a blank line for
    // data.
    return simple.isEmpty() ? QList<QByteArray>() : simple.split(' ');
}

bool is_plain_name(const Text& name)
{
    const QByteArray bytes(name.c_str());
    return !bytes.isEmpty() && !bytes.contains('/') && !bytes.contains('\\') && !bytes.contains("..");
}

bool Parameter_file::name_field(const QByteArray& word, bool must_be_type)
{
    if (word.size() > max_name_length) {
        report(Text("type name '") + word.constData() + "' is longer than " + max_name_length + " characters");
        return false;
    }
    if (must_be_type) {
        const int index = Micro_object_type::instance().index(word.constData());
        if (index == 0) {
            report(Text("type name '") + word.constData() + "' is not in the atom-type table");
            return false;
        }
        // A 'T' field is stored twice, as index and as name, so the two counts can differ: with
        // layout "ST" the type is type(0) but name(1).
        types_.push_back(index);
    }
    names_.push_back(Text(word.constData()));
    return true;
}

bool Parameter_file::number_field(const QByteArray& word, char kind)
{
    if (kind == 'I') {
        int value = 0;
        if (parse_whole(word, &value)) {
            integers_.push_back(value);
            return true;
        }
        report(Text("'") + word.constData() + "' is not an integer");
        return false;
    }
    double value = 0.0;
    if (parse_whole(word, &value)) {
        // A '_' field must still parse but takes no place: "R_R" on "1 2 3" gives real(0) = 1 and
        // real(1) = 3.
        if (kind == 'R')
            reals_.push_back(value);
        return true;
    }
    report(Text("'") + word.constData() + "' is not a number");
    return false;
}

void Parameter_file::report(const Text& problem)
{
    ++problems_;
    Force_field_errors::append(path_ + ", line " + line_number_ + ": " + problem + ": " + line_.constData());
}

} // namespace CX
