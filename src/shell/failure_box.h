// Load and save failures told in a message box as well as in the Warn pane, so that they are
// not missed: while a Failures_in_box lives, the errors told to the user are kept besides, and
// when it ends a message box shows them.
#pragma once

#include "core/user.h"

#include <QString>

#include <functional>
#include <vector>

class QMessageBox;

namespace CX
{

class Failures_in_box : public User
{
public:
    // The box's title names the operation ("Open file").
    explicit Failures_in_box(const QString& title);
    // Shows the box when errors were told; one inside another leaves that to the outer one.
    ~Failures_in_box() override;
    Failures_in_box(const Failures_in_box&) = delete;
    Failures_in_box& operator=(const Failures_in_box&) = delete;

    void status(const Text& text) override { previous_.status(text); }
    void info(const Text& text) override { previous_.info(text); }
    void warning(const Text& text) override { previous_.warning(text); }
    void error(const Text& text) override;
    void fatal_error(const Text& text) override { previous_.fatal_error(text); }
    void clock() override { previous_.clock(); }
    bool question(const Text& text) override { return previous_.question(text); }
    bool choose(const Text& title, const std::vector<Text>& choices, int& chosen) override
    {
        return previous_.choose(title, choices, chosen);
    }
    bool choose(const Text& title, const std::vector<Text>& choices, Text& chosen) override
    {
        return previous_.choose(title, choices, chosen);
    }

    bool failed() const { return !errors_.empty(); }

private:
    User& previous_;
    QString title_;
    std::vector<Text> errors_;
    bool outermost_;
};

// Runs a file operation for the user (run_for_user); its failures go to a message box as well.
void run_file_operation(const QString& title, const std::function<void()>& operation);

// The box that shows failures, or null while none is up. It does not block the window; a
// failure while it is up adds its text to it.
QMessageBox* failure_box();

} // namespace CX
