// Script: one JavaScript engine with the objects every script sees as global names ("window",
// "info", "random", "pause", "time", "out", "project"). The script panel and the script monitor
// are made of one. The engine keeps what a script defines for the next evaluation.
#pragma once

#include "core/text.h"
#include "scripting/global_scripts.h"
#include "scripting/model_scripts.h"

#include <QJSEngine>
#include <QJSValue>

namespace CX
{

class Script
{
public:
    Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // Installs the global names on the engine: window, info, random, pause, time, out and
    // project. The first call of the process registers the script monitor's kind.
    void set_globals(QJSEngine& engine);

    // Evaluates the text; the result of a script, or its error with the line where it stopped.
    struct Outcome {
        // The string form of the result, or of the error.
        Text text;
        bool error = false;
        bool stopped = false;
        // The line of an error, 0 when unknown.
        int line = 0;
        // A result that is a number, and the number.
        bool is_number = false;
        double number = 0;
        // "undefined": nothing to report.
        bool has_value() const { return text != Text("undefined"); }
    };
    // A stop asked for before the evaluation began ends it at once; the engine takes scripts
    // again afterwards.
    Outcome evaluate(QJSEngine& engine, const Text& program);
    // Asks the evaluation in progress on the engine, or the next one, to end; from any thread.
    static void stop(QJSEngine& engine) { engine.setInterrupted(true); }

    QJSEngine engine;
    Window_script window;
    Info_script info;
    Project_script project;
    Random_script random;
    Pause_script pause;
    Time_script time;
    Out_script out;
};

// Sets a global name of the engine to the object, which the engine never deletes.
void set_global(QJSEngine& engine, const char* name, QObject* object);

} // namespace CX
