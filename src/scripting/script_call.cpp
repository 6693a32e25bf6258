/*
 * Carries calls from a script to the window's thread and failures of the program back to the
 * script. A script on a thread of its own queues a Window_call, which serve() runs on the window's
 * thread while the caller waits and watches for a stop. Two thread-local pointers tell which
 * engine evaluates on a thread and which one the window's thread is serving; errors and stop
 * requests are matched to engines through them.
 */
#include "scripting/script_call.h"

#include "core/dbc.h"
#include "core/stopwatch.h"
#include "core/user.h"
#include "shell/main_window_user.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace CX
{

namespace
{

thread_local QJSEngine* evaluating = nullptr;
// On the window's thread, the engine of the script whose call runs there.
thread_local QJSEngine* serving = nullptr;

// A call of a script's thread, waiting for the window's thread or made there.
struct Window_call {
    // Goes from waiting to running to done, or from waiting to dropped. The steps out of waiting
    // are taken under the lock, so a call is either made or dropped, not both.
    enum class State { waiting, running, done, dropped };
    std::function<void()> call;
    QJSEngine* engine;
    std::mutex lock;
    std::condition_variable changed;
    State state = State::waiting;
};

void serve(const std::shared_ptr<Window_call>& pending)
{
    {
        const std::lock_guard<std::mutex> held(pending->lock);
        if (pending->state == Window_call::State::dropped)
            return;
        // Inside a run that keeps the window alive by pumping its events: after the run.
        if (pumping_events()) {
            // The state stays waiting during these 10 ms retries, so the script can still be
            // stopped meanwhile.
            QTimer::singleShot(10, QCoreApplication::instance(), [pending] { serve(pending); });
            return;
        }
        pending->state = Window_call::State::running;
    }
    QJSEngine* const outer = serving;
    serving = pending->engine;
    // Runs unlocked, so that the waiting thread can go on checking the state. The call must not
    // throw, or done would not be set and the script's thread would wait on; script_call() passes
    // one that catches everything.
    pending->call();
    serving = outer;
    const std::lock_guard<std::mutex> held(pending->lock);
    pending->state = Window_call::State::done;
    pending->changed.notify_all();
}

} // namespace

Script_engine_scope::Script_engine_scope(QJSEngine& engine) : previous_(evaluating) { evaluating = &engine; }

Script_engine_scope::~Script_engine_scope() { evaluating = previous_; }

bool on_window_thread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application == nullptr || QThread::currentThread() == application->thread();
}

void pump_script_events()
{
    static Stopwatch since;
    if (since.seconds() < 0.1)
        return;
    since.restart();
    process_events();
}

bool call_on_window_thread(const std::function<void()>& call)
{
    // Shared, because after a drop the queued lambda still holds the record when this function has
    // returned.
    auto pending = std::make_shared<Window_call>();
    pending->call = call;
    pending->engine = evaluating;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [pending] { serve(pending); }, Qt::QueuedConnection);
    std::unique_lock<std::mutex> held(pending->lock);
    while (pending->state != Window_call::State::done) {
        // A stop only sets the engine's flag and notifies nobody, hence the wait in steps of 20
        // ms. Once the call is running the wait goes on to its end, since the call may use
        // variables on this thread's stack.
        pending->changed.wait_for(held, std::chrono::milliseconds(20));
        if (pending->state == Window_call::State::waiting && script_interrupted()) {
            pending->state = Window_call::State::dropped;
            return false;
        }
    }
    return true;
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
        // Rethrows the exception in flight to sort it by type, so this must be called from within
        // a catch block; elsewhere it would end the program.
        throw;
    } catch (const Script_error& error) {
        return error.message.to_QString();
    } catch (const Text& text) {
        return text.to_QString();
    } catch (const Flaw& flaw) {
        return flaw.text().to_QString();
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

bool script_interrupted()
{
    const QJSEngine* engine = evaluating != nullptr ? evaluating : serving;
    return engine != nullptr && engine->isInterrupted();
}

Text path_inside(const Text& folder, const QString& name)
{
    // Backslashes are turned only for the checks: "a\..\b" splits into "a", ".." and "b" and is
    // refused, while "a..b" is one piece and passes.
    const QString slashed = QString(name).replace('\\', '/');
    if (slashed.startsWith('/'))
        throw Script_error{"The file name " + Text(name) + " is absolute; give it relative to " + folder + "."};
    if (slashed.split('/').contains(".."))
        throw Script_error{"The file name " + Text(name) + " leaves the folder " + folder + "."};
    return folder + Text(name);
}

} // namespace CX
