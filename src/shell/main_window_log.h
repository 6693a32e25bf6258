// The log of the graphic program: every record goes to "_log.txt" in the report folder and, as
// coloured HTML, to the main window's Log pane, which is repainted at once.
#pragma once

#include "core/text.h"
#include "core/text_output.h"

#include <string>

class QTextEdit;

namespace CX
{

class Main_window_log : public File_text_output
{
public:
    // Opens report_prefix() + "_log.txt" anew (or the given file); without a file, the records go
    // to the pane alone.
    Main_window_log(QTextEdit* browser, bool with_file);
    Main_window_log(QTextEdit* browser, const Text& file_name);

    // The text unchanged to the file; to the pane, each "\n" as " <br> ", in the log colour.
    Main_window_log& write(const Text& text) override;
    // The same with a line end.
    Main_window_log& write_line(const Text& text) override;
    // Flushes the file and shows the end of the pane at once.
    Main_window_log& flush() override;

    const Text& file_name() const { return file_name_; }
    // From now on the records go to the file only (the pane is going away).
    void detach_pane() { browser_ = nullptr; }

private:
    void insert(const Text& text, const char* end);

    QTextEdit* browser_;
    Text prefix_;
    Text file_name_;
};

// Replaces every occurrence of pattern in place, searching on behind each replacement.
void replace_all(std::string& text, const std::string& pattern, const std::string& replacement);
// The text as HTML for the panes: each "\n" as " <br> ".
QString pane_html(const Text& text);

// Removes the report files that earlier runs of the program left in the report folder (logs,
// tables, reports), leaving hidden files, sub-folders and files of other kinds alone.
void remove_old_reports(const Text& report_folder);

} // namespace CX
