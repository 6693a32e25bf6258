// Tests of the test framework itself: checks, tolerances, failure and crash reports, the
// summary line, suites with their closing count, sorting and the suite registry.
#include "testing/test.h"
#include "core/logger.h"
#include "core/paths.h"
#include "testing/expected_flaw.h"
#include "testing/log_capture.h"
#include "testing/test_suite.h"

#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

namespace CX
{

// Tests the framework with itself: small probe tests run inside a real one, and the real one
// checks what they leave behind. A case gives a Probe a lambda as its body, executes it, and
// compares the probe's counters, the text its Recorder collected and the captured log with what is
// expected. Failures made on purpose are counted in the probe, not in the enclosing test. The
// probe keeps a pointer to its output, so the Recorder is declared first and outlives it.
class Test_suite_test : public Test
{
public:
    Test_suite_test() : Test("correctness") {}

    // A test that joins no suite; its body is given by the case that runs it.
    class Probe : public Test
    {
    public:
        // The body receives the probe itself, so that a lambda written inside a case makes its
        // checks on the probe and not on the enclosing test.
        Probe(Text_output* output, std::function<void(Probe&)> body) : Test(output), body_(std::move(body)) {}
        void run() override { body_(*this); }

    private:
        std::function<void(Probe&)> body_;
    };

    // A second class with the same behaviour, which gives the sorting in suites() two class names
    // to order.
    class Other_probe : public Probe
    {
    public:
        using Probe::Probe;
    };

    // Collects what tests send to their suite's output.
    struct Recorder : Text_output {
        Recorder& write(const Text& text) override
        {
            records += text;
            return *this;
        }
        Recorder& write_line(const Text& text) override
        {
            records += text + "\n";
            return *this;
        }
        Text records;
    };

    void run() override
    {
        tolerances();
        end_sub_test();
        failure_reports();
        end_sub_test();
        crash_reports();
        end_sub_test();
        summary_lines();
        end_sub_test();
        folders_set_back();
        end_sub_test();
        suites();
        end_sub_test();
        registry();
        end_sub_test();
    }

private:
    // Executes a test; the log records it wrote.
    static Text execute(Test& test)
    {
        // The capture has to be in place before the test starts, and its text is read while it
        // still exists.
        Log_capture capture;
        test.execute();
        return capture.text();
    }

    // The summary line of a test with its time column read as zero: even an empty test can take
    // more than the 0.01 s the column rounds away on a loaded machine.
    static Text summary(Test& test)
    {
        std::string line = execute(test).c_str();
        // Everything from the time column up to " sec" is replaced, so "0.02 sec" and "0.   "
        // followed by " sec" compare alike. The position is counted from the start of the log, so
        // this suits only tests that log nothing before their summary line. An earlier " sec"
        // leaves the line as it is.
        const auto seconds = line.find(" sec");
        if (seconds != std::string::npos && seconds > time_column)
            line = line.substr(0, time_column) + "0.   " + line.substr(seconds);
        return line.c_str();
    }
    // Counted from zero: "Failed 0  Passed 0    " takes 22 characters, "class
    // CX::Test_suite_test::Probe" 32 more, and five spaces fill up to 59.
    static constexpr std::size_t time_column = 59;

    static bool contains(const Text& text, const char* part) { return std::strstr(text.c_str(), part) != nullptr; }

    void tolerances()
    {
        struct Case {
            double a, b, tolerance;
            bool holds;
        };
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // The squares decide. Equal values with tolerance 0 fail, as 0 > 0 is false, and a
        // difference of 0.5 fails against 0.5, as 0.25 > 0.25 is false. A difference of 0.4 holds,
        // as 0.25 > 0.16, and the sign of the tolerance is lost in squaring. A comparison with NaN
        // is false, so it counts as a failure.
        for (const Case& c : {Case{1, 1, 0, false}, Case{1, 1.5, 0.5, false}, Case{1, 1.4, 0.5, true},
                              Case{1, 1.4, -0.5, true}, Case{nan, 1, 1, false}}) {
            Recorder output;
            Probe probe(&output, [&](Probe& p) { p.check_equal(c.a, c.b, c.tolerance, "file", 1); });
            execute(probe);
            CX_CHECK_MSG("check_equal(" + Text(c.a) + ", " + Text(c.b) + ", " + Text(c.tolerance) + ")",
                         probe.passed() == (c.holds ? 1 : 0) && probe.failed() == (c.holds ? 0 : 1));
        }
    }

    void failure_reports()
    {
        Recorder output;
        Probe probe(&output, [](Probe& p) {
            p.check("", false, "2 == 3", "src/x_test.cpp", 17);
            p.check_equal(1.0, 2.5, 0.1, "src/x_test.cpp", 18);
        });
        const Text log = execute(probe);
        // The first check has an empty message, which leaves the blank line before its expression;
        // check_equal supplies a message of its own.
        const char* expected = "class CX::Test_suite_test::Probe failure: \n\n(2 == 3),\nsrc/x_test.cpp (line 17)\n"
                               "class CX::Test_suite_test::Probe failure: \nTwo double values must be equal\n"
                               "(1 == 2.5),\nsrc/x_test.cpp (line 18)\n";
        CX_CHECK_MSG("Reports go to the output", output.records == expected);
        // Only the beginning is compared: the log's copy starts with an extra line break, and the
        // second report and the summary follow it.
        CX_CHECK_MSG("and to the log", starts_with(log, "\nclass CX::Test_suite_test::Probe failure: \n\n(2 == 3)"));
        CX_CHECK(probe.failed() == 2 && probe.passed() == 0);
    }

    void crash_reports()
    {
        struct Case {
            std::function<void()> raise;
            const char* logged;
        };
        // Remembered here and put back after each case, before the enclosing test makes its
        // checks, so that a change made while a probe runs affects neither those checks nor the
        // next case.
        const bool logging = Logger::instance().enabled;
        // One case for each kind of thing thrown: a flaw, a plain string, a standard exception, a
        // value of some other type and a contract violation. The flaw's text is cut after "in ",
        // where the place of the flaw follows.
        const Case cases[] = {
            {[] { CX_FLAW("broken"); }, "\n\nTest crash:\nflaw - broken in "},
            {[] { throw "plain text"; }, "\n\nTest crash:\nplain text\n\n"},
            {[] { throw std::runtime_error("bad"); },
             "\n\nTest crash:\nstandart exception - std::runtime_error\nbad\n\n"},
            {[] { throw 1; }, "\n\nTest crash:\nUnknown exception\n\n"},
            {[] { throw DbC::Contract_violation("violated"); }, "\n\nclass CX::Test_suite_test::Probe crash! \n"},
        };
        for (const Case& c : cases) {
            Recorder output;
            Probe probe(&output, [&](Probe& p) {
                for (int i = 0; i < 3; ++i)
                    p.check("", true, "true", "file", 1);
                // Three checks pass before the throw and one would pass after it. A count of 3
                // therefore shows that the body stopped here; 4 would mean that it went on.
                c.raise();
                p.check("", true, "true", "file", 2);
            });
            Text log;
            {
                Log_capture capture;
                probe.execute();
                log = capture.text();
            }
            Logger::instance().enabled = logging;
            CX_CHECK_MSG(Text("Crash logged: ") + c.logged, contains(log, c.logged));
            // The single failure is the crash itself, since no check of the probe fails. The
            // output gets just the crash line, while the details of the exception are looked for
            // in the log.
            CX_CHECK_MSG("The crash ends the run and counts as one failure",
                         probe.passed() == 3 && probe.failed() == 1 &&
                             output.records == "class CX::Test_suite_test::Probe crash! \n\n" &&
                             contains(log, "Failed 1  Passed 3 "));
        }
    }

    void summary_lines()
    {
        Recorder output;
        Probe checks_nothing(&output, [](Probe& p) { p.end_sub_test(); });
        // The mark is set by end_sub_test, so a body that never calls it gives an unmarked line
        // even though it checked nothing.
        Probe does_nothing(&output, [](Probe&) {});
        // The empty sub-test comes first, to show that a later one with a check does not take the
        // mark away.
        Probe first_empty(&output, [](Probe& p) {
            p.end_sub_test();
            p.check("", true, "true", "file", 1);
            p.end_sub_test();
        });
        CX_CHECK(summary(checks_nothing) ==
                 "Failed 0  Passed 0    class CX::Test_suite_test::Probe     0.    sec NO TESTING!\n");
        CX_CHECK(summary(does_nothing) == "Failed 0  Passed 0    class CX::Test_suite_test::Probe     0.    sec\n");
        CX_CHECK_MSG("One sub-test without checks marks the run", contains(execute(first_empty), " NO TESTING!"));
        Probe slow(&output, [](Probe& p) {
            p.check("", true, "true", "file", 1);
            p.check("", true, "true", "file", 1);
        });
        Text line = summary(slow);
        CX_CHECK_MSG("Columns 22 and 59",
                     line == "Failed 0  Passed 2    class CX::Test_suite_test::Probe     0.    sec\n");
        // A sub-test that skips its case says why, each reason once, and is no sub-test without checks.
        Recorder told;
        Probe skipping(&told, [](Probe& p) {
            p.skip("no such device here");
            p.end_sub_test();
            p.skip("no such device here");
            p.end_sub_test();
        });
        const Text logged = execute(skipping);
        // The notice stands before the summary line. The number at the end counts reasons, not
        // calls: two skips for the same reason give "1 skipped".
        CX_CHECK_MSG(logged, starts_with(logged, "Probe skipped a case: no such device here\nFailed 0  Passed 0 ") &&
                                 contains(logged, " sec 1 skipped\n") && !contains(logged, "NO TESTING"));
        CX_CHECK_MSG(told.records, told.records == "Probe skipped a case: no such device here\n");
    }

    void folders_set_back()
    {
        const Text root = root_folder();
        Recorder output;
        // The body throws after moving the folders, so the check covers the harder way out, where
        // the run ends in a crash.
        Probe moving(&output, [](Probe&) {
            set_root_folder("/elsewhere");
            set_report_prefix("r1_");
            throw 1;
        });
        execute(moving);
        CX_CHECK_MSG("A test that points the folders elsewhere leaves them as they were",
                     root_folder() == root && report_name_prefix() == "");
    }

    void suites()
    {
        Recorder output;
        Test_suite suite("local", &output);
        Other_probe crashing(&output, [](Probe&) { throw 1; });
        Probe failing(&output, [](Probe& p) {
            p.check("", false, "a", "file", 1);
            p.check("", false, "b", "file", 2);
        });
        Probe passing(&output, [](Probe& p) { p.check("", true, "c", "file", 3); });
        suite.add(crashing);
        suite.add(failing);
        suite.add(passing);
        Text log;
        int passed = 0, failed = 0;
        {
            Log_capture capture;
            suite.run();
            // The counts are read before sorting, which drops either failing or passing, as both
            // are of class Probe. Afterwards the sums would be 3 failed and 0 passed, or 1 and 1,
            // but not the 3 and 1 expected below.
            passed = suite.passed();
            failed = suite.failed();
            suite.sort();
            log = capture.text();
        }
        CX_CHECK_MSG("Closing line", contains(output.records, "====>   3 failures  (local)\n"));
        CX_CHECK_MSG("Framed header", starts_with(log, "\n-----------------------------------------------------\n"
                                                       "            Test suite \"local\"\n"
                                                       "-----------------------------------------------------\n"));
        // The crash counts as one failure and the two failed checks as two more.
        CX_CHECK(failed == 3 && passed == 1);
        // Three tests of two classes leave two entries. The class names differ first at
        // "Other_probe" and "Probe", and O sorts before P.
        CX_CHECK_MSG("Sorting keeps one test per class, by class name", suite.tests().size() == 2 &&
                                                                            suite.tests()[0]->name() == "Other_probe" &&
                                                                            contains(log, "sorted\n"));
        // This suite shares the recorder with the one above, so its closing line is told apart by
        // the name. With no tests the sum stays 0.
        Test_suite empty("empty", &output);
        empty.run();
        CX_CHECK_MSG("An empty suite closes with 0 failures",
                     contains(output.records, "====>   0 failures  (empty)\n"));
    }

    void registry()
    {
        const auto& suites = Test_suite::registry();
        // More suites may follow, since create appends them, but the first four must keep the
        // order in which get makes them.
        CX_CHECK_MSG("Four suites in order", suites.size() >= 4 && suites[0]().name() == "correctness" &&
                                                 suites[1]().name() == "performance" && suites[2]().name() == "demo" &&
                                                 suites[3]().name() == "temporary");
        CX_CHECK(Test_suite::exists("demo") && !Test_suite::exists("Demo"));
        // This check fails as long as any test class is in the "temporary" suite.
        CX_CHECK(Test_suite::get("temporary").tests().empty());
        // Suite names are compared with their case, so the capital letter makes this an unknown
        // name.
        CX_CHECK(starts_with(flaw_message([] { Test_suite::get("Correctness"); }),
                             "\"Correctness\" unit test suite does not exist. in "));
        // The whole name has to match; the beginning of a test's name finds nothing.
        CX_CHECK(Test_suite::find_test("Example") == nullptr);
        Test* example = Test_suite::find_test("Example_test");
        // The null test comes first because summary executes the test it is given. The expected
        // text fixes the number of checks in Example_test at two, so a check added there must be
        // counted here too.
        CX_CHECK_MSG("The demo test's summary line",
                     example != nullptr && summary(*example) ==
                                               "Failed 0  Passed 2    class CX::Example_test               "
                                               "0.    sec\n");
    }
};

namespace
{
// Constructing this object is what brings the class into its suite; without it the class would
// compile but never be run.
Test_suite_test test_suite_test;
}

} // namespace CX
