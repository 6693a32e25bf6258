// The log of the graphic program: the same records in "_log.txt" and in the Log pane, the
// pane's line breaks, and the clean-up of old reports at start-up.
#include "shell/main_window_log.h"

#include "core/logger.h"
#include "core/paths.h"
#include "shell/main_window.h"
#include "shell/test_support/widget_support.h"
#include "testing/test.h"

#include <QTextBrowser>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace CX
{

namespace
{

std::string read_file(const Text& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }

} // namespace

class Main_window_log_test : public Test
{
public:
    Main_window_log_test() : Test("correctness") {}

    void run() override
    {
        const struct {
            const char* text;
            const char* pattern;
            const char* replacement;
            const char* result;
        } cases[] = {{"a\nb", "\n", " <br> ", "a <br> b"},
                     {"a\n\nb", "\n", " <br> ", "a <br>  <br> b"},
                     {"none", "\n", " <br> ", "none"},
                     {"xx", "x", "xx", "xxxx"}};
        for (const auto& c : cases) {
            std::string text = c.text;
            replace_all(text, c.pattern, c.replacement);
            CX_CHECK_MSG(c.text, text == c.result);
        }
        end_sub_test();

        // The pane shows what the file holds: one fragment per record, breaks only at "\n".
        widget_test_application();
        QTextBrowser pane;
        const Text file = tests_rubbish_folder() + "pane_log.txt";
        {
            Main_window_log log(&pane, file);
            log.write("two\nwords").flush();
            log.write("same line").flush();
            log.write_line(" ended").flush();
        }
        CX_CHECK(read_file(file) == "two\nwordssame line ended\n");
        const QStringList lines = pane.toPlainText().split('\n');
        CX_CHECK(lines.size() == 3 && lines[0].trimmed() == "two" && lines[1].startsWith("wordssame line"));
        end_sub_test();

        // Start-up removes the reports of earlier runs and nothing else.
        const std::filesystem::path folder = (tests_rubbish_folder() + "Report_cleanup").c_str();
        std::filesystem::create_directories(folder / "sub");
        for (const char* name : {"_log.txt", "dyn_Energy.xls", "algorithm.log", ".hidden.txt", "notes.odt", "sub/x.xls"})
            touch(folder / name);
        remove_old_reports((Text(folder.c_str()) + "/"));
        CX_CHECK(!std::filesystem::exists(folder / "_log.txt") && !std::filesystem::exists(folder / "dyn_Energy.xls"));
        CX_CHECK(!std::filesystem::exists(folder / "algorithm.log"));
        CX_CHECK(std::filesystem::exists(folder / ".hidden.txt") && std::filesystem::exists(folder / "notes.odt"));
        CX_CHECK(std::filesystem::exists(folder / "sub/x.xls"));
        end_sub_test();

        // In the window, every record of the log reaches both "_log.txt" and the Log pane.
        Main_window& window = widget_test_main_window();
        Logger::instance() << "Record for both\n";
        CX_CHECK(window.log_browser->toPlainText().contains("Record for both"));
        CX_CHECK(read_file(report_prefix() + "_log.txt").find("Record for both\n") != std::string::npos);
        CX_CHECK(read_file(report_prefix() + "_log.txt").rfind("Start at ", 0) == 0);
        end_sub_test();
    }
};

static Main_window_log_test main_window_log_test;

} // namespace CX
