// What every slot of a script object goes through: the program is called on the window's
// thread (a script evaluated on a thread of its own waits for the call there), a failure of the
// program becomes a script error (which the script can catch, and which otherwise ends it with
// its line), and a script on the window's thread lets the window have its events now and then.
#pragma once

#include "core/text.h"

#include <QString>

#include <functional>
#include <optional>
#include <type_traits>

class QJSEngine;

namespace CX
{

// A failure to be told to the script as an error with this message.
struct Script_error {
    Text message;
};

// The engine that evaluates on this thread (the innermost one); slots raise their errors there.
class Script_engine_scope
{
public:
    explicit Script_engine_scope(QJSEngine& engine);
    Script_engine_scope(const Script_engine_scope&) = delete;
    Script_engine_scope& operator=(const Script_engine_scope&) = delete;
    ~Script_engine_scope();

private:
    QJSEngine* previous_;
};

// Whether this is the thread of the window (of the application object).
bool on_window_thread();
// Lets the window handle its events, at most every 0.1 s.
void pump_script_events();
// Raises the error in the evaluating engine; without one (a slot called from C++), tells the user.
void raise_script_error(const QString& message);
// The message of the exception in flight, for a script error.
QString failure_message();
// True when the evaluating engine (on the window's thread: the engine whose call it serves) has
// been asked to stop.
bool script_interrupted();

// Runs the call on the window's thread for the script evaluating on this thread, and waits
// for it. While the window's thread is inside other long work the call waits for its end, so
// that no script acts in the middle of a run. False, with the call not made, when the script
// is stopped before the call began.
bool call_on_window_thread(const std::function<void()>& call);

// Runs the body of a slot on the window's thread, and turns any exception into a script error
// (the slot then returns a default value, which the script never sees).
template <class Body>
auto script_call(Body&& body) -> decltype(body())
{
    using Result = decltype(body());
    std::optional<QString> failure;
    std::conditional_t<std::is_void_v<Result>, bool, Result> result{};
    auto guarded = [&] {
        try {
            if constexpr (std::is_void_v<Result>)
                body();
            else
                result = body();
        } catch (...) {
            failure = failure_message();
        }
    };
    if (on_window_thread()) {
        pump_script_events();
        guarded();
    } else if (!call_on_window_thread(guarded))
        failure = "The script was stopped.";
    if (failure)
        raise_script_error(*failure);
    if constexpr (!std::is_void_v<Result>)
        return result;
}

// The path of a file name that a script gives relative to the folder; Script_error when the
// name is absolute or climbs out of the folder with "..".
Text path_inside(const Text& folder, const QString& name);

} // namespace CX
