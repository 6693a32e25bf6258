/*
 * Evaluates scripts on a thread with its own event loop while the caller waits in a nested one.
 * The constructor blocks until the engine is ready, run posts one evaluation there and waits for
 * its outcome, and the destructor stops the script, then ends the loop, then joins the thread.
 */
#include "scripting/script_thread.h"

#include <QEventLoop>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>

namespace CX
{

class Script_thread::Thread : public QThread
{
public:
    // While the thread runs its event loop: the script made on it.
    Script* script = nullptr;
    QSemaphore ready;

protected:
    void run() override
    {
        Script made;
        made.set_globals(made.engine);
        script = &made;
        ready.release();
        exec();
        script = nullptr;
    }
};

Script_thread::Script_thread() : thread_(std::make_unique<Thread>())
{
    thread_->setObjectName("script");
    thread_->start();
    thread_->ready.acquire();
}

Script_thread::~Script_thread()
{
    stop();
    thread_->quit();
    thread_->wait();
}

void Script_thread::stop() { Script::stop(thread_->script->engine); }

Script::Outcome Script_thread::run(const Text& program)
{
    Script& script = *thread_->script;
    // Cleared before the evaluation is queued, so a stop that comes later still counts.
    script.engine.setInterrupted(false);
    running_ = true;
    Script::Outcome outcome;
    std::atomic<bool> done = false;
    QEventLoop loop;
    QMetaObject::invokeMethod(
        &script.engine,
        [&] {
            outcome = script.evaluate(script.engine, program);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            // Set last: from here run may return, which ends the life of loop and outcome, both
            // captured by reference.
            done = true;
        },
        Qt::QueuedConnection);
    loop.exec();
    // The loop also ends when the application quits: the script is stopped then.
    if (!done) {
        stop();
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    running_ = false;
    return outcome;
}

} // namespace CX
