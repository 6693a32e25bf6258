// The log pane and the report folder's clean-up.
#include "shell/main_window_log.h"

#include "core/paths.h"

#include <QString>
#include <QTextCursor>
#include <QTextEdit>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace CX
{

namespace
{

// The kinds of file the program writes into the report folder.
constexpr const char* report_extensions[] = {".txt", ".xls", ".log", ".png"};

// Writes each log record to the text output of the base class and to a text pane as a coloured
// HTML fragment, and clears old reports out of a folder. write and write_line both pass through
// insert, which skips the pane once it is null. Clean-up has to come before the log is opened in
// the same folder, because "_log.txt" itself counts as a report file.
bool is_report_file(const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    if (name.empty() || name[0] == '.')
        return false;
    // Only the last extension counts, and case matters: "a.b.txt" matches, "a.TXT" does not.
    for (const char* extension : report_extensions)
        if (path.extension() == extension)
            return true;
    return false;
}

} // namespace

Main_window_log::Main_window_log(QTextEdit* browser, bool with_file)
    : browser_(browser), prefix_(" <font color=#316663>"), file_name_(report_prefix() + "_log.txt")
{
    if (with_file)
        open(file_name_, "w");
}

Main_window_log::Main_window_log(QTextEdit* browser, const Text& file_name)
    : File_text_output(file_name, "w"), browser_(browser), prefix_(" <font color=#316663>"), file_name_(file_name)
{
}

// Without a file the records go to standard error as well, as the log of the console modes does.
Main_window_log& Main_window_log::write(const Text& text)
{
    File_text_output::write(text);
    if (!is_open())
        std::fputs(text.c_str(), stderr);
    insert(text, "</font>");
    return *this;
}

Main_window_log& Main_window_log::write_line(const Text& text)
{
    File_text_output::write_line(text);
    if (!is_open())
        std::fprintf(stderr, "%s\n", text.c_str());
    insert(text, "</font> <br> ");
    return *this;
}

Main_window_log& Main_window_log::flush()
{
    File_text_output::flush();
    if (browser_ == nullptr)
        return *this;
    // Moving the cursor scrolls to the newest record, and repaint draws it now, even if long work
    // keeps the event loop waiting.
    browser_->moveCursor(QTextCursor::End);
    browser_->repaint();
    return *this;
}

void Main_window_log::insert(const Text& text, const char* end)
{
    // The prefix opens the font tag and end closes it, so "a\nb" from write_line becomes " <font
    // color=#316663>a <br> b</font> <br> ".
    if (browser_ != nullptr)
        browser_->insertHtml(prefix_.to_QString() + pane_html(text) + end);
}

void replace_all(std::string& text, const std::string& pattern, const std::string& replacement)
{
    // An empty pattern is found at every position, so the loop would never end.
    if (pattern.empty())
        return;
    for (std::size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at)) {
        text.replace(at, pattern.size(), replacement);
        // Skipping the replacement keeps it from being matched again: "xx" with "x" to "xx" gives
        // "xxx", then "xxxx", and stops.
        at += replacement.size();
    }
}

QString pane_html(const Text& text)
{
    std::string html = text.c_str();
    replace_all(html, "\n", " <br> ");
    return QString::fromUtf8(html.c_str());
}

void remove_old_reports(const Text& report_folder)
{
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(report_folder.c_str(), error)) {
        std::error_code ignored;
        // is_regular_file follows links, hence the separate symlink test. A file that cannot be
        // removed is passed over.
        if (entry.is_regular_file(ignored) && !entry.is_symlink(ignored) && is_report_file(entry.path()))
            std::filesystem::remove(entry.path(), ignored);
    }
}

} // namespace CX
