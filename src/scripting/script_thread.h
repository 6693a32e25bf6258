// A script engine with its global names on a thread of its own: the script panel evaluates
// there, so that a script which never calls the program leaves the window alive and Stop, from
// the window, ends it. The program's objects are still called on the window's thread only
// (script_call), and the engine keeps what a script defines for the next evaluation.
#pragma once

#include "scripting/script.h"

#include <memory>

namespace CX
{

class Script_thread
{
public:
    // Starts the thread; the engine and its global names are made there.
    Script_thread();
    // Stops a script in progress and ends the thread.
    ~Script_thread();
    Script_thread(const Script_thread&) = delete;
    Script_thread& operator=(const Script_thread&) = delete;

    // Evaluates the program on the thread while the window goes on handling its events, and
    // returns when it has ended. A stop asked for from the call on is never lost; one asked for
    // before the call (with no script running) is forgotten.
    Script::Outcome run(const Text& program);
    // Asks the script in progress to end; from any thread.
    void stop();
    bool is_running() const { return running_; }

private:
    class Thread;
    std::unique_ptr<Thread> thread_;
    bool running_ = false;
};

} // namespace CX
