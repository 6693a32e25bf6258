// The graphic message sink: the panes and their tab markers, the status line and its spinner,
// the message boxes, the choice dialog, and the throttled event pump.
#include "shell/main_window_user.h"

#include "core/logger.h"
#include "shell/dialog_choose.h"
#include "shell/main_window.h"
#include "shell/test_support/widget_support.h"
#include "testing/log_capture.h"
#include "testing/test.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QWidget>
#include <QElapsedTimer>
#include <functional>
#include <string>

namespace CX
{

namespace
{

// Runs the action on the modal dialog that the operation opens next.
void on_next_dialog(const std::function<void(QWidget&)>& action)
{
    // The zero timer waits in the queue until the dialog's own event loop runs, when the dialog is
    // the active modal widget. The action is captured by value because this function has returned
    // by then.
    QTimer::singleShot(0, [action] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            action(*dialog);
    });
}

} // namespace

// Drives the sink against a real main window. Modal calls block, so message_boxes() and choices()
// queue the user's click with on_next_dialog() before each of them.
class Main_window_user_test : public Test
{
public:
    Main_window_user_test() : Test("correctness") {}

    void run() override
    {
        Main_window& window = widget_test_main_window();
        Main_window_user sink;
        panes(window, sink);
        end_sub_test();
        status_and_spinner(window, sink);
        end_sub_test();
        message_boxes(sink);
        end_sub_test();
        choices(sink);
        end_sub_test();
        event_pump();
        end_sub_test();
    }

private:
    void panes(Main_window& window, Main_window_user& sink)
    {
        QTabWidget* tabs = window.tabWidget_middle;
        const int info_tab = tabs->indexOf(window.tab_Info);
        tabs->setCurrentWidget(window.tab_Info);
        window.info->clear();
        sink.info("first\nsecond");
        CX_CHECK(tabs->tabIcon(info_tab).isNull());
        CX_CHECK(window.info->toPlainText().contains("first") && window.info->toPlainText().contains("second"));
        CX_CHECK(window.info->toHtml().contains("#316663"));

        // Messages while another page is shown mark the tab and start with a separator once.
        tabs->setCurrentWidget(window.tab_Log);
        // The first of these sets the icon and writes the separator; the second finds the icon set
        // and writes only itself.
        sink.info("while away");
        sink.info("again");
        CX_CHECK(!tabs->tabIcon(info_tab).isNull());
        CX_CHECK_EQUAL(window.info->toPlainText().count(QString(52, QChar('_'))), 1, 0.5);
        tabs->setCurrentWidget(window.tab_Info);
        CX_CHECK(tabs->tabIcon(info_tab).isNull());

        window.warn->clear();
        sink.warning("a warning");
        sink.error("an error");
        CX_CHECK(window.warn->toPlainText().contains("a warning") && window.warn->toPlainText().contains("an error"));
        // Qt writes the underline back as a style named underline, not as the tag that error()
        // inserted.
        CX_CHECK(window.warn->toHtml().contains("#ac7620") && window.warn->toHtml().contains("underline"));
        CX_CHECK(!tabs->tabIcon(tabs->indexOf(window.tab_Warn)).isNull());
    }

    void status_and_spinner(Main_window& window, Main_window_user& sink)
    {
        sink.status("Computing");
        CX_CHECK(window.status_label->text().endsWith("</font>    Computing"));
        // Ten steps from a text ending in a letter end in one blank and one marker.
        Text status = "Computing";
        // Tick 1 appends a blank and a dot, and later ticks replace only the last character. Tick
        // 10 selects marker 0, a blank, so the text ends in two blanks.
        for (int tick = 1; tick <= 10; ++tick)
            status = spinner_status(status, tick);
        CX_CHECK(status == "Computing  ");
        // A text without a marker gets one appended, a trailing marker is replaced, and the colon
        // of "a:" stays because no blank precedes it.
        const struct {
            const char* before;
            int tick;
            const char* after;
        } cases[] = {{"x", 1, "x ."}, {"Run .", 2, "Run :"}, {"Run :", 3, "Run ."}, {"Run .", 4, "Run  "},
                     {"a:", 1, "a: ."}};
        for (const auto& c : cases)
            CX_CHECK_MSG(c.before, spinner_status(c.before, c.tick) == c.after);
    }

    void message_boxes(Main_window_user& sink)
    {
        on_next_dialog([](QWidget& box) { static_cast<QMessageBox&>(box).button(QMessageBox::Yes)->click(); });
        CX_CHECK(sink.question("Go on?"));
        on_next_dialog([](QWidget& box) { box.close(); });
        CX_CHECK(!sink.question("Go on?"));

        // A fatal error is in the log before its box shows.
        bool logged_first = false;
        {
            Log_capture log;
            on_next_dialog([&](QWidget& box) {
                // The log is read while the box is still open, so finding the text proves that it
                // was written before.
                logged_first = std::string(log.text().c_str()).find("disk full") != std::string::npos;
                box.close();
            });
            sink.fatal_error("disk full");
        }
        CX_CHECK(logged_first);
    }

    void choices(Main_window_user& sink)
    {
        // 7 is no row of the list, so the 2 checked below must come from the dialog. Row 2 is the
        // second of two equal entries, which only the index overload can tell apart.
        int index = 7;
        on_next_dialog([](QWidget& dialog) {
            auto& choose = static_cast<Dialog_choose&>(dialog);
            choose.listWidget->setCurrentRow(2);
            choose.pushButton_OK->click();
        });
        CX_CHECK(sink.choose("Which?", {"a", "b", "b"}, index) && index == 2);
        // The list now has one entry, so index still being 2 shows that a cancelled dialog wrote
        // nothing.
        on_next_dialog([](QWidget& dialog) { static_cast<Dialog_choose&>(dialog).pushButton_Cancel->click(); });
        CX_CHECK(!sink.choose("Which?", {"a"}, index) && index == 2);
        on_next_dialog([](QWidget& dialog) { dialog.close(); });
        CX_CHECK(!sink.choose("Which?", {"a"}, index) && index == 2);
        // OK on an empty list: the row -1 and an empty text.
        on_next_dialog([](QWidget& dialog) { static_cast<Dialog_choose&>(dialog).pushButton_OK->click(); });
        // Accepted does not mean that a row was chosen: callers of choose() must expect true
        // together with -1.
        CX_CHECK(sink.choose("Which?", {}, index) && index == -1);
        Text chosen = "kept";
        on_next_dialog([](QWidget& dialog) {
            auto& choose = static_cast<Dialog_choose&>(dialog);
            choose.listWidget->setCurrentRow(1);
            choose.pushButton_OK->click();
        });
        CX_CHECK(sink.choose("Which?", {"Match pdb", "Match xyz"}, chosen) && chosen == "Match xyz");
        Dialog_choose dialog("Pick one", {"x", "y"}, nullptr);
        CX_CHECK(dialog.label->text() == "Pick one" && dialog.listWidget->count() == 2 && dialog.selected_row() == -1);
    }

    void event_pump()
    {
        // Events pass at most once in 0.05 s: of two calls 10 ms apart, only one lets a timer run.
        int fired = 0;
        // Whether or not this call pumps, the 60 ms wait then passes the 0.05 s limit. The loop
        // spins without running events, so nothing is delivered before the next call.
        process_events();
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 60) {
        }
        QTimer::singleShot(0, [&] { ++fired; });
        process_events();
        QTimer::singleShot(0, [&] { ++fired; });
        // Comes right after a pumping, so it returns without delivering the second timer.
        process_events();
        CX_CHECK_EQUAL(fired, 1, 0.5);
        // Delivers the timer still pending, whose lambda refers to the local fired and must not
        // run after this function returns.
        QApplication::processEvents();
        CX_CHECK(!pumping_events() && !gui_events_processing());
    }
};

static Main_window_user_test main_window_user_test;

} // namespace CX
