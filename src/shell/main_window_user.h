// The User of the graphic program: status text in the status line, information in the Info
// pane, warnings and errors in the Warn pane, fatal errors and questions in message boxes,
// choices in the choice dialog; and the throttled event pumping that keeps the window alive
// while long work runs on the GUI thread.
#pragma once

#include "core/user.h"

namespace CX
{

class Main_window_user : public User
{
public:
    void status(const Text& text) override;
    void info(const Text& text) override;
    void warning(const Text& text) override;
    void error(const Text& text) override;
    // Logs the text, then shows it in a critical message box; never throws.
    void fatal_error(const Text& text) override;
    // A status-line spinner, a step at least 0.3 s apart, and event pumping (process_events).
    void clock() override;
    bool question(const Text& text) override;
    bool choose(const Text& prompt, const std::vector<Text>& texts, int& chosen) override;
    bool choose(const Text& prompt, const std::vector<Text>& texts, Text& chosen) override;
};

// Lets the application process pending events (not socket notifiers) for at most 2 ms, at
// most once every 0.05 s; a nested call returns at once.
void process_events();

// True while clock() runs, so that code run from its pumping knows that it interrupts work.
bool gui_events_processing();
void set_gui_events_processing(bool on);

// True while events are delivered from inside long work (clock or process_events): commands
// that would change or free the model must not run then.
bool pumping_events();

// The status text after one spinner step: the marker (".", ":", ".", " ", " " for ticks 1, 2,
// 3, 4, 0 modulo 5) replaces a trailing marker, or is appended after a blank.
Text spinner_status(const Text& status, int ticks);

} // namespace CX
