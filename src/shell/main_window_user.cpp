// The graphic message sink and the event pump.
#include "shell/main_window_user.h"

#include "core/logger.h"
#include "core/paths.h"
#include "core/stopwatch.h"
#include "shell/dialog_choose.h"
#include "shell/main_window.h"
#include "shell/main_window_log.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QThread>
#include <QTime>
#include <cstdio>

namespace CX
{

namespace
{

bool gui_busy = false;
bool in_process_events = false;
bool in_clock = false;
int clock_ticks = 0;

Text now() { return QTime::currentTime().toString("hh:mm:ss"); }

// Appends a fragment to a message pane; the first message while another page is shown marks
// the pane's tab and starts with a separator line.
void append_message(QTextBrowser* pane, QWidget* page, const QString& body)
{
    Main_window* window = Main_window::existing();
    QTabWidget* tabs = window->tabWidget_middle;
    const int index = tabs->indexOf(page);
    QString fragment;
    // The icon doubles as the record of unseen messages: a second message finds it set and adds no
    // separator. A page outside the tabs has index -1 and is not marked.
    if (tabs->currentWidget() != page && index >= 0 && tabs->tabIcon(index).isNull()) {
        tabs->setTabIcon(index, QIcon((icon_folder() + "!.png").to_QString()));
        fragment = "<font color=#eeeeee>____________________________________________________</font><br><br>";
    }
    // The closing font tag at the end matches the one that the callers open in body and leave
    // open.
    fragment += "<font color=#888888>" + now().to_QString() + "</font> " + body + "</font><br>";
    // insertHtml writes at the cursor and replaces a selection, and the user may have clicked or
    // selected text in the pane. The second move keeps the newest message in sight.
    pane->moveCursor(QTextCursor::End);
    pane->insertHtml(fragment);
    pane->moveCursor(QTextCursor::End);
    pane->repaint();
}

// The main window, made when missing; null while it is being made (a message of its own
// construction), when the message goes to standard error and the log.
Main_window* window_for(const char* kind, const Text& text)
{
    Main_window* window = Main_window::instance();
    if (window == nullptr)
        std::fprintf(stderr, "%s%s\n", kind, text.c_str());
    return window;
}

// Shared by both choose() overloads. The answer runs only after the dialog is accepted and while
// it still exists, so a cancelled dialog leaves the caller's variable as it was.
template <class Dialog_answer>
bool run_choice(const Text& prompt, const std::vector<Text>& texts, Dialog_answer answer)
{
    Dialog_choose dialog(prompt, texts, Main_window::instance());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    answer(dialog);
    return true;
}

} // namespace

void Main_window_user::status(const Text& text)
{
    if (Main_window* window = window_for("Status:  ", text)) {
        // status_text keeps the bare text; the label gets the time and markup in front. The text
        // stays last in the label because clock() reads the label back and spinner_status()
        // changes only its end.
        window->status_text = text.to_QString();
        window->status_label->setText("<font color=#888888>" + now().to_QString() + "</font>    " +
                                      text.to_QString());
        window->status_label->repaint();
    }
}

void Main_window_user::info(const Text& text)
{
    if (Main_window* window = window_for("Info:  ", text))
        append_message(window->info, window->tab_Info, "<font color=#316663>" + pane_html(text));
}

// Warnings and errors go to the log too, flushed at once: a run that is killed keeps them.
void Main_window_user::warning(const Text& text)
{
    // Logged before the window is asked for, so the warning is kept even when window_for() returns
    // null.
    Logger::instance() << "Warning:  " + text + "\n";
    if (Main_window* window = window_for("Warning:  ", text))
        append_message(window->warn, window->tab_Warn, "<font color=#316663>" + pane_html(text));
}

void Main_window_user::error(const Text& text)
{
    Logger::instance() << "Error:  " + text + "\n";
    if (Main_window* window = window_for("Error:  ", text))
        append_message(window->warn, window->tab_Warn, "<font color=\"#ac7620\"><u>" + pane_html(text) + "</u>");
}

void Main_window_user::fatal_error(const Text& text)
{
    // The try block spans the log and the box, so an exception from either ends in a line on
    // standard error. process_events() calls this from its own catch block.
    try {
        Logger::instance() << text;
        if (Main_window* window = window_for("Fatal error:  ", text)) {
            QMessageBox box(QMessageBox::Critical, "Error", text.to_QString(), QMessageBox::Ok, window);
            box.setDefaultButton(static_cast<QPushButton*>(nullptr));
            box.exec();
        }
    } catch (...) {
        std::fprintf(stderr, "Fatal error:  %s\n", text.c_str());
    }
}

bool Main_window_user::question(const Text& text)
{
    return QMessageBox::question(Main_window::instance(), "Question", text.to_QString(),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

bool Main_window_user::choose(const Text& prompt, const std::vector<Text>& texts, int& chosen)
{
    return run_choice(prompt, texts, [&](const Dialog_choose& dialog) { chosen = dialog.selected_row(); });
}

bool Main_window_user::choose(const Text& prompt, const std::vector<Text>& texts, Text& chosen)
{
    return run_choice(prompt, texts, [&](const Dialog_choose& dialog) { chosen = dialog.selected_text(); });
}

void process_events()
{
    if (in_process_events)
        return;
    in_process_events = true;
    try {
        static Stopwatch pump;
        if (pump.seconds() >= 0.05) {
            // Restarting before the events run counts the 0.05 s from the start of the pumping:
            // after handlers that took 0.2 s, the very next call pumps again.
            pump.restart();
            QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers, 2);
        }
    } catch (...) {
        // Cleared before the message box opens, whose own event loop would otherwise run with
        // process_events() blocked.
        in_process_events = false;
        user().fatal_error("in process_events()");
        return;
    }
    in_process_events = false;
}

Text spinner_status(const Text& status, int ticks)
{
    static const char markers[] = {' ', '.', ':', '.', ' '};
    const char marker = markers[ticks % 5];
    Text result = status;
    const int length = status.size();
    // A marker counts only after a blank: "Run ." has a blank at 3 and a dot at 4, so the dot is
    // replaced, while "a:" gets a blank and a marker appended. Two trailing blanks count as well,
    // because the marker itself can be a blank.
    const bool ends_in_marker = length >= 2 && status[length - 2] == ' ' &&
                                (status[length - 1] == ' ' || status[length - 1] == '.' || status[length - 1] == ':');
    if (ends_in_marker) {
        result[length - 1] = marker;
        return result;
    }
    return result + " " + Text(marker);
}

void Main_window_user::clock()
{
    // Widgets may be touched only from the GUI thread, and the flags below have no lock.
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    // Reached when an event handler run by process_events() below calls clock() again.
    if (in_clock) {
        Logger::instance() << "Main_window_user::  reinter\n";
        return;
    }
    in_clock = true;
    gui_busy = true;
    // The spinner has a try block of its own so that its failure does not skip the pumping below.
    try {
        static Stopwatch spinner;
        if (spinner.seconds() >= 0.3) {
            spinner.restart();
            ++clock_ticks;
            if (Main_window* window = Main_window::existing()) {
                window->status_label->setText(
                    spinner_status(Text(window->status_label->text()), clock_ticks).to_QString());
                window->status_label->repaint();
            }
        }
    } catch (...) {
        run_for_user([] { user().error("status->repaint in Main_window_user::clock()"); });
    }
    // The window repaints at least every 0.1 s while the work goes on, whatever the spinner.
    try {
        process_events();
    } catch (...) {
        run_for_user([] { user().error("qApp->processEvents in Main_window_user::clock()"); });
    }
    gui_busy = false;
    in_clock = false;
}

bool gui_events_processing() { return gui_busy; }
// A value set here lasts at most until the next full run of clock(), which clears the flag at its
// end.
void set_gui_events_processing(bool on) { gui_busy = on; }
bool pumping_events() { return gui_busy || in_process_events; }

} // namespace CX
