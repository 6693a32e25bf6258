// The script engine and its global objects: results and errors with their lines, state kept
// between runs, a stop from outside, failures of the program inside slots as script errors that
// a script can catch, the ranges of the random numbers, the lap timer, pauses, and report files
// written by "out" (never outside the report folder).
#include "core/paths.h"
#include "scripting/test_support/script_support.h"
#include "shell/test_support/widget_support.h"
#include "testing/test.h"

#include <QFile>
#include <chrono>
#include <thread>

namespace CX
{

using script_test::contains;
using script_test::evaluate_in;

// Each part makes Script objects of its own, so variables such as n or b do not pass from one part
// to another.
class Script_test : public Test
{
public:
    Script_test() : Test("correctness") {}

    void run() override
    {
        // Must come before the first Script, whose QJSEngine member needs an application object.
        widget_test_application();
        results_and_errors();
        end_sub_test();
        stopping();
        end_sub_test();
        program_failures();
        end_sub_test();
        random_numbers();
        end_sub_test();
        time_and_pause();
        end_sub_test();
        report_files();
        end_sub_test();
    }

private:
    void results_and_errors()
    {
        Script script;
        script.set_globals(script.engine);
        CX_CHECK(evaluate_in(script, "1+1").text == "2");
        // A var statement completes with undefined, which has_value() takes as nothing to report.
        CX_CHECK_MSG("A declaration has no value to report", !evaluate_in(script, "var q = 3").has_value());
        CX_CHECK_MSG("State stays for the next run", evaluate_in(script, "q * 2").text == "6");
        const Script::Outcome syntax = evaluate_in(script, "var = ;");
        CX_CHECK_MSG(syntax.text, syntax.error && contains(syntax.text, "SyntaxError"));
        const Script::Outcome reference = evaluate_in(script, "var a = 1;\nvar b = 2;\nundefined_name + 1;\n");
        CX_CHECK_MSG(reference.text, reference.error && reference.line == 3 &&
                                         contains(reference.text, "ReferenceError") &&
                                         contains(reference.text, "(line 3)"));
        // Takes one method from each of five global objects. A missing method would put
        // "undefined" into the joined text, and a missing object would make the whole script an
        // error.
        CX_CHECK_MSG("The global objects are there",
                     evaluate_in(script, "typeof random.inc + typeof pause.millisecond + typeof time.second + typeof "
                                         "out.string + typeof project.model_count")
                             .text == "functionfunctionfunctionfunctionfunction");
        // deleteLater is a slot of QObject; a script able to call it could have a member of Script
        // deleted.
        CX_CHECK_MSG("QObject's own methods are hidden",
                     evaluate_in(script, "typeof random.deleteLater").text == "undefined");
    }

    // A stop from another thread ends a loop that never calls the program, whether it comes
    // while the script runs or before the evaluation has begun.
    void stopping()
    {
        Script script;
        // The 200 ms let the loop get under way first. Should the stop come earlier on a slow
        // machine, the engine keeps the flag and the outcome is the same, so the check does not
        // depend on timing.
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            Script::stop(script.engine);
        });
        const Script::Outcome stopped = evaluate_in(script, "var n = 0;\nwhile (true) { ++n; }\n");
        // The thread holds a reference to script, so it must have ended before script goes away.
        stopper.join();
        CX_CHECK_MSG(stopped.text, stopped.stopped && stopped.error && contains(stopped.text, "stopped"));
        // n is still there with its count: a stop ends the evaluation but keeps the engine's
        // globals.
        CX_CHECK_MSG("The engine runs again after a stop", evaluate_in(script, "n > 0").text == "true");
        Script::stop(script.engine);
        const Script::Outcome early = evaluate_in(script, "var m = 0;\nwhile (true) { ++m; }\n");
        CX_CHECK_MSG("A stop before the start is kept: " + early.text, early.stopped && early.error);
        // evaluate() clears the flag after reading it, so one request ends one script.
        CX_CHECK_MSG("and is used up by that script", evaluate_in(script, "1 + 1").text == "2");
    }

    void program_failures()
    {
        script_test::Project_model model;
        Script script;
        script.set_globals(script.engine);
        // The failure is raised by the call on the third line; had it been lost, the script would
        // have gone on to return 'not reached' without an error.
        const Script::Outcome uncaught = evaluate_in(
            script, "var m = project.current_model();\nvar b = m.build();\nb.new_atom('Qq');\n'not reached'");
        CX_CHECK_MSG(uncaught.text, uncaught.error && uncaught.line == 3 && contains(uncaught.text, "Qq"));
        CX_CHECK_MSG("Nothing was added", model->atom_count() == 0);
        // b comes from the script that failed above: its second line had completed, so the
        // variable stayed in the engine. 'no' would be the result if new_atom() did not throw.
        CX_CHECK_MSG("A script catches the failure",
                     evaluate_in(script, "try { b.new_atom('Qq'); 'no' } catch (e) { 'caught' }").text == "caught");
        // The builder must still work after two refused atoms, and only this atom may count.
        CX_CHECK(evaluate_in(script, "b.new_atom('C').element()").text == "C" && model->atom_count() == 1);
    }

    void random_numbers()
    {
        Script script;
        script.set_globals(script.engine);
        // An open end is a bound that must not itself be drawn. The bounds are in rising order, so
        // random.inc(-2) is listed as -2 to 0.
        struct Range {
            const char* call;
            double low, high;
            bool low_open, high_open;
        };
        const Range ranges[] = {{"random.inc()", 0, 1, false, false},   {"random.exc()", 0, 1, false, true},
                                {"random.dbl_exc()", 0, 1, true, true}, {"random.inc(-2)", -2, 0, false, false},
                                {"random.exc(5)", 0, 5, false, true},   {"random.dbl_exc(3)", 0, 3, true, true}};
        for (const Range& range : ranges) {
            // The starting values lie outside every range in the table, so the first draw replaces
            // both. The final array turns into text as "low,high", which is split at the comma
            // below.
            const Text program = Text("var low = 1e9, high = -1e9; for (var i = 0; i < 4000; ++i) { var x = ") +
                                 range.call + "; low = Math.min(low, x); high = Math.max(high, x); } [low, high]";
            const QStringList found = evaluate_in(script, program.c_str()).text.to_QString().split(',');
            // A missing or unreadable piece reads as 0. Two zeros then fail the check at one end
            // of each range, so a script error does not pass unnoticed.
            const double low = found.value(0).toDouble(), high = found.value(1).toDouble();
            const double span = range.high - range.low;
            // Besides staying within the bounds, the draws must come within 1% of the span at both
            // ends: for random.inc(-2) below -1.98 and above -0.02. With 4000 even draws the
            // chance of missing one end is 0.99 to the power 4000, about 3e-18, so the check does
            // not fail by chance.
            CX_CHECK_MSG(Text(range.call) + " from " + Text(low) + " to " + Text(high),
                         low >= range.low && high <= range.high && (!range.low_open || low > range.low) &&
                             (!range.high_open || high < range.high) && low < range.low + 0.01 * span &&
                             high > range.high - 0.01 * span);
        }
        Script other;
        other.set_globals(other.engine);
        CX_CHECK_MSG("Each script draws a stream of its own",
                     evaluate_in(script, "random.exc()").text != evaluate_in(other, "random.exc()").text);
    }

    void time_and_pause()
    {
        Script script, other;
        script.set_globals(script.engine);
        other.set_globals(other.engine);
        // Begins a new lap, since second() gives the time since it was last read; the result
        // itself is not needed.
        evaluate_in(script, "time.second()");
        const Script::Outcome lap = evaluate_in(script, "pause.millisecond(300); time.second()");
        // The lower bound is the 300 ms pause; the upper one is wide, to allow for a slow machine.
        CX_CHECK_MSG(lap.text, lap.is_number && lap.number >= 0.3 && lap.number < 5);
        const Script::Outcome shared = evaluate_in(other, "time.second()");
        // The lap was read just before, so little time has passed. A timer begun when other was
        // made would include the pause and read at least 0.3.
        CX_CHECK_MSG("Another script continues the same lap: " + shared.text, shared.number < 0.3);
        const auto start = std::chrono::steady_clock::now();
        // Taken without its sign the pause would last 1000 s, so the limit of 1 s tells the two
        // apart clearly.
        const Script::Outcome negative = evaluate_in(script, "pause.millisecond(-1000000); 'done'");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        CX_CHECK_MSG("A negative pause does not wait", negative.text == "done" && seconds < 1);
    }

    void report_files()
    {
        Script script;
        script.set_globals(script.engine);
        const Text path = report_prefix() + "script_out.txt";
        // out.string() adds to an existing file, so lines left by an earlier run would spoil the
        // comparison.
        QFile::remove(path.to_QString());
        // Two calls with one name must give two lines, which shows that the second call does not
        // replace the first and that each text is ended with a newline.
        evaluate_in(script, "out.string('script_out.txt', 'x'); out.string('script_out.txt', 'x')");
        QFile file(path.to_QString());
        CX_CHECK(file.open(QIODevice::ReadOnly) && file.readAll() == "x\nx\n");
        // The first and third names contain a ".." piece and the second starts with a slash.
        // path_inside() does not work out where a path ends up: any ".." piece is refused, even in
        // "a/../b", which would stay in the folder.
        for (const char* escape : {"out.string('../escaped.txt', 'x')", "out.string('/tmp/escaped.txt', 'x')",
                                   "out.string('a/../../escaped.txt', 'x')"}) {
            const Script::Outcome refused = evaluate_in(script, escape);
            CX_CHECK_MSG(refused.text, refused.error && (contains(refused.text, "leaves the folder") ||
                                                         contains(refused.text, "is absolute")));
        }
        // This is where the first name would have led if simply joined to the prefix, so the
        // refusal must come before anything is written.
        CX_CHECK(!QFile::exists((report_prefix() + "../escaped.txt").to_QString()));
    }
};

namespace
{
Script_test script_test_instance;
}

} // namespace CX
