/*
 * Reads text in two steps and writes it in one. Line_source pulls a file in through 64 kB blocks
 * and hands out one line at a time, and Words walks a cursor over such a line, using the free
 * conversion functions to turn words into numbers. Both work on views, so a Words object and the
 * words taken from it are good only until the next call of Line_source::next. In the other
 * direction Line_sink gathers lines in memory, and nothing reaches the disk until finish calls
 * write_file_atomically. Failures of files are thrown as Text, while failed conversions just
 * return false.
 */
#include "formats/text_lines.h"

#include "core/paths.h"
#include "core/text_bytes.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace CX
{

namespace
{

// The reason as a message may show it: no raw bytes of a damaged file.
Text printable(const Text& text) { return printable_text(text.c_str()).c_str(); }

} // namespace

namespace
{
// Far more than any model this program can hold in memory: a larger file is refused unread.
constexpr double largest_model_file = 1e9;
constexpr std::size_t block_size = 1 << 16;
// No line of a model file comes near: a longer one is no model file.
constexpr std::size_t longest_line = 1 << 20;
} // namespace

Line_source::Line_source(const Text& file_name) : file_name_(file_name), file_(nullptr, std::fclose)
{
    check_readable_file(file_name);
    check_file_size(file_name, largest_model_file, "a model file");
    // The pointer closes the file with fclose, also when the first read_block below throws out of
    // the constructor.
    file_.reset(std::fopen(file_name.c_str(), "rb"));
    if (!file_)
        throw Text("Cannot open file ") + file_name + ": " + std::strerror(errno) + ".";
    // Editors on Windows start a UTF-8 file with a byte-order mark: it belongs to no record.
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    // The first block is read here so that a binary file is refused at construction. A file
    // shorter than three bytes cannot match the mark and starts at position 0.
    if (read_block() && std::string_view(block_).substr(0, 3) == byte_order_mark)
        position_ = byte_order_mark.size();
}

// Overwrites block_ and so ends the life of every view into it. At the end of the file the block
// is left empty with position_ 0, so a further call of next comes here again and returns false
// again.
bool Line_source::read_block()
{
    block_.resize(block_size);
    const std::size_t read = std::fread(block_.data(), 1, block_size, file_.get());
    block_.resize(read);
    position_ = 0;
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    if (read == 0 && std::ferror(file_.get()))
        throw Text("Cannot read file ") + file_name_ + ".";
    if (has_binary_bytes(block_))
        throw Text("File ") + file_name_ + " is not a text file.";
    return read > 0;
}

// A line that ends inside the current block is returned as a view of block_ without copying. One
// that runs over a block's end is collected in line_ piece by piece, and the view then points
// there.
bool Line_source::next(std::string_view& line)
{
    line_.clear();
    bool started = false;
    // The position is tested first, so a new block is read only when the old one is used up.
    while (position_ < block_.size() || read_block()) {
        // A carriage return ends a line alone (old Mac files) or with the line feed after it.
        if (after_return_) {
            // The flag outlives the call because the two characters of "\r\n" may lie in different
            // blocks. Skipping the line feed before started is set also keeps a file that ends in
            // "\r\n" from giving an extra empty line.
            after_return_ = false;
            if (block_[position_] == '\n') {
                ++position_;
                continue;
            }
        }
        started = true;
        const std::size_t end = block_.find_first_of("\r\n", position_);
        const std::size_t stop = end == std::string::npos ? block_.size() : end;
        if (end != std::string::npos)
            after_return_ = block_[end] == '\r';
        // line_ is empty here only if no earlier block holds a part of this line, since each pass
        // that finds no line end appends at least one character.
        if (end != std::string::npos && line_.empty()) {
            // The whole line lies in the block: handed out where it is.
            line = std::string_view(block_).substr(position_, stop - position_);
            position_ = end + 1;
            return handed_out(line);
        }
        line_.append(block_, position_, stop - position_);
        position_ = stop;
        // Tested after each piece, so an endless line is dropped soon after 1 MB instead of
        // filling memory. The line is not counted yet, hence the + 1.
        if (line_.size() > longest_line)
            throw broken_at(line_number_ + 1, "A line longer than 1 MB: this is no model file.");
        if (end != std::string::npos) {
            ++position_;
            break;
        }
    }
    // Tells the end of the file from an unfinished last line: "a\nlast" still gives "last", while
    // "a\n" gives nothing after "a".
    if (!started)
        return false;
    line = line_;
    return handed_out(line);
}

bool Line_source::handed_out(std::string_view& line)
{
    ++line_number_;
    return true;
}

Text Line_source::broken_at(int line, const Text& reason) const
{
    return Text("File ") + file_name_ + " is broken at line " + Text(line) + ":\n" + printable(reason);
}

void Words::skip_blanks()
{
    while (position_ < line_.size() &&
           (line_[position_] == ' ' || line_[position_] == '\t' || line_[position_] == '\r'))
        ++position_;
}

bool Words::at_end()
{
    skip_blanks();
    return position_ >= line_.size();
}

bool Words::word(std::string_view& out)
{
    if (at_end())
        return false;
    std::size_t start = position_;
    while (position_ < line_.size() && line_[position_] != ' ' && line_[position_] != '\t' && line_[position_] != '\r')
        ++position_;
    out = line_.substr(start, position_ - start);
    return true;
}

bool Words::word(Text& out)
{
    std::string_view w;
    if (!word(w))
        return false;
    out = text_of(w);
    return true;
}

template <typename T>
bool Words::converted(T& out, bool (*convert)(std::string_view, T&))
{
    // Taken before the blanks are skipped, so a refused word can be read again by word or rest.
    // For "0.5 abc", number takes 0.5, then fails on "abc" and leaves it for the caller.
    const std::size_t start = position_;
    std::string_view w;
    if (word(w) && convert(w, out))
        return true;
    position_ = start;
    return false;
}

bool Words::number(double& out) { return converted(out, to_number); }

bool Words::integer(int& out) { return converted(out, to_integer); }

// Uses up the line: at_end is true afterwards. Blanks at the end of the text are kept.
std::string_view Words::rest()
{
    skip_blanks();
    std::string_view r = line_.substr(position_);
    position_ = line_.size();
    return r;
}

void Line_sink::line(const Text& text)
{
    content_ += text.c_str();
    content_ += '\n';
}

void Line_sink::finish() { write_file_atomically(file_name_, content_); }

namespace
{

// Writes all of the content to the descriptor; false on any failed or short write.
bool write_all(int descriptor, std::string_view content)
{
    while (!content.empty()) {
        // write may take only part of the content; the loop goes on with what remains. A call
        // interrupted by a signal is repeated.
        const ssize_t written = ::write(descriptor, content.data(), content.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        content.remove_prefix(std::size_t(written));
    }
    return true;
}

} // namespace

void write_file_atomically(const Text& file_name, std::string_view content)
{
    std::filesystem::path target(file_name.c_str());
    const auto failed = [&](const char* reason) {
        return Text("Can not save file ") + file_name + ": " + reason + ".";
    };
    std::error_code error;
    if (std::filesystem::is_directory(target, error))
        throw failed("it is a folder");
    // Saving through a link replaces the file it points to, not the link.
    if (std::filesystem::is_symlink(target, error))
        target = std::filesystem::weakly_canonical(target, error);
    // The temporary file must lie in the target's folder because rename cannot move a file across
    // file systems. Saving "water.xyz" makes ".water.xyz." plus six characters that mkstemp fills
    // in.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0)
        throw failed(std::strerror(errno));
    // The new file gets the permissions of the one it replaces, else those of a new file.
    struct stat existing;
    // mkstemp creates the file for its owner alone, so the mode has to be set by hand. The mask
    // 07777 drops the file type bits from st_mode.
    if (::stat(target.c_str(), &existing) == 0)
        ::fchmod(descriptor, existing.st_mode & 07777);
    else {
        // umask can be read only by setting it, so the old value is put back at once. With a mask
        // of 022 a new file gets 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(descriptor, 0666 & ~mask);
    }
    int failure = 0;
    // The content is forced to the disk before the rename, so the new name does not come to stand
    // for unwritten data. A write that takes nothing may leave errno at 0, and EIO then serves as
    // the reason.
    if (!write_all(descriptor, content) || ::fsync(descriptor) != 0)
        failure = errno != 0 ? errno : EIO;
    // The descriptor is closed in either case, but an earlier failure stays the one reported.
    if (::close(descriptor) != 0 && failure == 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(temporary.c_str());
        throw failed(std::strerror(failure));
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        // Kept before unlink, which may change errno.
        const int rename_errno = errno;
        ::unlink(temporary.c_str());
        throw failed(std::strerror(rename_errno));
    }
}

// A view has no terminating zero, so the text goes through a std::string to get one.
Text text_of(std::string_view text) { return Text(std::string(text).c_str()); }

bool is_blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

bool to_number(std::string_view text, double& out)
{
    // from_chars accepts a minus sign but no plus sign, so "+1.5" is read as "1.5".
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    double read = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
    // The end must be reached, so "1.5x" is refused; out is untouched on false.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(read))
        return false;
    out = read;
    return true;
}

bool is_unusable_number(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double read = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
    const bool whole = !text.empty() && end == text.data() + text.size();
    // from_chars reads "inf" without an error, hence the test for finite values, and reports
    // "1e999" as out of range. "1.5" and "abc" both give false.
    return whole && (error == std::errc::result_out_of_range || (error == std::errc() && !std::isfinite(read)));
}

bool to_integer(std::string_view text, int& out)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    // Writes straight into out: "12x" returns false with out already 12, so out counts only after
    // true.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

int leading_integer(std::string_view text)
{
    text = trimmed(text);
    int value = 0;
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    // The result is not tested: "12A" gives 12, and value stays 0 when there are no digits or the
    // number does not fit an int.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string_view columns(std::string_view line, int first, int last)
{
    if (int(line.size()) < first)
        return {};
    // first must be at least 1. Columns 2 to 4 of "ABCDEF" are substr(1, 3), "BCD"; columns 2 to 9
    // of "ABC" are "BC".
    return line.substr(first - 1, last - first + 1);
}

std::string_view trimmed(std::string_view text)
{
    std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos)
        return {};
    std::size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

Text fixed(double value, int digits)
{
    char buffer[64];
    // One byte of the buffer is held back for the terminating zero, here and in the two functions
    // below.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::fixed, digits);
    *end = '\0';
    return buffer;
}

Text general(double value, int digits)
{
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::general, digits);
    *end = '\0';
    return buffer;
}

Text shortest(double value)
{
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    *end = '\0';
    return buffer;
}

Text right(const Text& text, int width)
{
    Text padded;
    for (int i = text.size(); i < width; ++i)
        padded += " ";
    return padded + text;
}

Text left(const Text& text, int width)
{
    Text padded = text;
    for (int i = text.size(); i < width; ++i)
        padded += " ";
    return padded;
}

} // namespace CX
