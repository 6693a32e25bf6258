/*
 * Publishes a script's objects as global names of an engine and runs program text there, reducing
 * the result, error or stop to one Outcome. evaluate() marks the engine as the one evaluating on
 * this thread for as long as the program runs, so that slots the program calls raise their errors
 * in it.
 */
#include "scripting/script.h"

#include "scripting/script_call.h"
#include "scripting/script_monitor.h"

#include <QStringList>

namespace CX
{

Script::Script() = default;

void set_global(QJSEngine& engine, const char* name, QObject* object)
{
    // A QObject without a parent that is wrapped by newQObject() otherwise belongs to the engine,
    // whose garbage collector would then delete a member of Script.
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    engine.globalObject().setProperty(name, engine.newQObject(object));
}

void Script::set_globals(QJSEngine& target)
{
    register_script_monitor_kind();
    set_global(target, "window", &window);
    set_global(target, "info", &info);
    set_global(target, "random", &random);
    set_global(target, "pause", &pause);
    set_global(target, "time", &time);
    set_global(target, "out", &out);
    set_global(target, "project", &project);
}

Script::Outcome Script::evaluate(QJSEngine& target, const Text& program)
{
    Outcome outcome;
    const Script_engine_scope scope(target);
    QStringList trace;
    const QJSValue result = target.evaluate(program.to_QString(), QString(), 1, &trace);
    // Read before the flag is cleared on the next line; left set, it would end the next evaluation
    // too.
    outcome.stopped = target.isInterrupted();
    target.setInterrupted(false);
    // A script may throw a plain value, as in throw 'x': isError() is then false, and only the
    // trace tells it from a returned string.
    outcome.error = result.isError() || !trace.isEmpty();
    if (outcome.error) {
        outcome.line = result.property("lineNumber").toInt();
        // Entries "function:line:column:file", innermost first.
        if (outcome.line <= 0 && !trace.isEmpty())
            outcome.line = trace.front().section(':', 1, 1).toInt();
        outcome.text = Text(result.toString());
        if (outcome.stopped)
            outcome.text = outcome.line > 0 ? "The script was stopped at line " + Text(outcome.line) + "."
                                            : Text("The script was stopped.");
        else if (outcome.line > 0)
            outcome.text = outcome.text + " (line " + Text(outcome.line) + ")";
    } else {
        outcome.text = Text(result.toString());
        outcome.is_number = result.isNumber();
        outcome.number = result.toNumber();
    }
    return outcome;
}

} // namespace CX
