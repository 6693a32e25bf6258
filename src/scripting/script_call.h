// What every slot of a script object goes through: a failure of the program becomes a script
// error (which the script can catch, and which otherwise ends it with its line), and the window
// gets its events now and then, so that Stop works while a script calls the program.
#pragma once

#include "core/text.h"

#include <QString>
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

// Lets the window handle its events, at most every 0.1 s.
void pump_script_events();
// Raises the error in the evaluating engine; without one (a slot called from C++), tells the user.
void raise_script_error(const QString& message);
// The message of the exception in flight, for a script error.
QString failure_message();

// Runs the body of a slot: pumps events first, and turns any exception into a script error
// (the slot then returns a default value, which the script never sees).
template <class Body>
auto script_call(Body&& body) -> decltype(body())
{
    using Result = decltype(body());
    pump_script_events();
    try {
        return body();
    } catch (...) {
        raise_script_error(failure_message());
    }
    if constexpr (!std::is_void_v<Result>)
        return Result{};
}

// The path of a file name that a script gives relative to the folder; Script_error when the
// name is absolute or climbs out of the folder with "..".
Text path_inside(const Text& folder, const QString& name);

} // namespace CX

namespace CX
{
// True when the evaluating engine has been asked to stop.
bool script_interrupted();
} // namespace CX
