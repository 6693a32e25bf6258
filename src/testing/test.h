// The base of every unit test: one static instance per test class joins the suite named by
// its category; its run is a fixed sequence of sub-tests with checks. Failed checks are
// counted and reported at once with the file and line of the check.
#pragma once

#include "core/dbc.h"
#include "core/text.h"
#include "core/text_output.h"

#include <vector>

namespace CX
{

class Test_suite;

// Steps that put shared state back after every test (the shell's window, say), so that a suite run
// in one process gives each test what a run of that test alone would.
void add_after_each_test(void (*step)());

class Test : public DbC
{
public:
    // Joins the suite named by the category: "correctness", "performance", "demo" or
    // "temporary".
    explicit Test(const Text& category);
    ~Test() override;

    // The test body: the sub-tests, each followed by end_sub_test.
    virtual void run() = 0;
    // True for tests that draw with OpenGL and need an X server.
    virtual bool uses_opengl() const { return false; }

    // Runs the test once, timed, with every exception reported as a crash; then writes the
    // summary line to the log. The installation, start and report folders are set back
    // afterwards, so that no test sees where another pointed them.
    void execute();
    // Marks the run when the sub-test that just ended made no check and skipped nothing.
    void end_sub_test();
    // Says in the log and on the suite's output that a case cannot run here, and why (each reason
    // once a run): the sub-test under way then counts as tested.
    void skip(const Text& why);
    void check(const Text& message, bool condition, const Text& expression, const char* file, int line);
    // Holds when tolerance² > (a - b)², strictly.
    void check_equal(double a, double b, double tolerance, const char* file, int line);
    void report_failure(const Text& text, const char* file, int line);
    void report_crash();
    void report_summary();

    // "class CX::<Name>", as reports and sorting spell it.
    Text class_name() const;
    // The class name alone ("Example_test").
    Text name() const;

    int passed() const { return passed_; }
    int failed() const { return failed_; }
    int skipped() const { return static_cast<int>(skip_reasons_.size()); }
    bool no_testing() const { return no_testing_; }
    double seconds() const { return seconds_; }

protected:
    // A test of the framework itself that joins no suite; its reports go to the output.
    explicit Test(Text_output* output);

private:
    friend class Test_suite;

    Text_output* output_;
    int passed_;
    int failed_;
    int checks_at_sub_test_end_;
    std::vector<Text> skip_reasons_;
    int skips_;
    int skips_at_sub_test_end_;
    bool no_testing_;
    double seconds_;
};

} // namespace CX

#define CX_CHECK(condition) check("", (condition), #condition, __FILE__, __LINE__)
#define CX_CHECK_MSG(message, condition) check((message), (condition), #condition, __FILE__, __LINE__)
#define CX_CHECK_EQUAL(a, b, tolerance) check_equal((a), (b), (tolerance), __FILE__, __LINE__)
