#include "scripting/script_call.h"

#include "core/dbc.h"
#include "core/stopwatch.h"
#include "core/user.h"
#include "shell/main_window_user.h"

#include <QJSEngine>
#include <QStringList>
#include <exception>

namespace CX
{

namespace
{

thread_local QJSEngine* evaluating = nullptr;

} // namespace

Script_engine_scope::Script_engine_scope(QJSEngine& engine) : previous_(evaluating) { evaluating = &engine; }

Script_engine_scope::~Script_engine_scope() { evaluating = previous_; }

void pump_script_events()
{
    static Stopwatch since;
    if (since.seconds() < 0.1)
        return;
    since.restart();
    process_events();
}

void raise_script_error(const QString& message)
{
    if (evaluating != nullptr)
        evaluating->throwError(message);
    else
        user().error(Text(message));
}

QString failure_message()
{
    try {
        throw;
    } catch (const Script_error& error) {
        return error.message.to_QString();
    } catch (const Text& text) {
        return text.to_QString();
    } catch (const Flaw& flaw) {
        return flaw.message().to_QString();
    } catch (const DbC::Contract_violation& violation) {
        return violation.message().to_QString();
    } catch (const std::exception& error) {
        return QString("The program failed: ") + error.what();
    } catch (const char* text) {
        return QString::fromLocal8Bit(text);
    } catch (...) {
        return "The program failed on an unknown error.";
    }
}

Text path_inside(const Text& folder, const QString& name)
{
    const QString slashed = QString(name).replace('\\', '/');
    if (slashed.startsWith('/'))
        throw Script_error{"The file name " + Text(name) + " is absolute; give it relative to " + folder + "."};
    if (slashed.split('/').contains(".."))
        throw Script_error{"The file name " + Text(name) + " leaves the folder " + folder + "."};
    return folder + Text(name);
}

} // namespace CX

namespace CX
{
bool script_interrupted() { return evaluating != nullptr && evaluating->isInterrupted(); }
} // namespace CX
