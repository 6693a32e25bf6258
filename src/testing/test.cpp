// Running one test: timing, crash reports, checks and the summary line.
#include "testing/test.h"

#include "core/logger.h"
#include "core/paths.h"
#include "core/performance_counter.h"
#include "core/type_name.h"
#include "testing/test_suite.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

namespace CX
{

// While this constructor runs, typeid(*this) is still Test; name() and class_name() give the
// derived class only once the object is complete.
Test::Test(const Text& category) : Test(static_cast<Text_output*>(nullptr)) { Test_suite::get(category).add(*this); }

// Builds a test that reports failures to the given output, or to the log alone when it is null,
// and joins no suite.
Test::Test(Text_output* output)
    : output_(output), passed_(0), failed_(0), checks_at_sub_test_end_(0), skips_(0), skips_at_sub_test_end_(0),
      no_testing_(false), seconds_(0.0)
{
}

Test::~Test()
{
    output_ = nullptr;
    passed_ = failed_ = checks_at_sub_test_end_ = skips_ = skips_at_sub_test_end_ = 0;
    skip_reasons_.clear();
    no_testing_ = false;
    seconds_ = 0.0;
}

namespace
{

// The folders a test may point elsewhere; each test starts from those of the run.
class Folders
{
public:
    // Takes the snapshot that the destructor puts back, so a test that changes the folders does
    // not affect the next one.
    Folders() : root_(root_folder()), start_(start_folder()), report_name_prefix_(report_name_prefix()) {}
    ~Folders()
    {
        set_root_folder(root_);
        set_start_folder(start_);
        set_report_prefix(report_name_prefix_);
    }

private:
    Text root_;
    Text start_;
    Text report_name_prefix_;
};

} // namespace

namespace
{

// A local static is built on first use, so steps can be added during static initialization of
// other translation units.
std::vector<void (*)()>& after_each_test()
{
    static std::vector<void (*)()> steps;
    return steps;
}

// Tests that run a suite of their own (the Test menu's) nest; only the outermost test ends a test.
int running_tests = 0;

} // namespace

// A step added again is ignored, so it runs once after a test; steps run in the order they were
// first added.
void add_after_each_test(void (*step)())
{
    if (std::find(after_each_test().begin(), after_each_test().end(), step) == after_each_test().end())
        after_each_test().push_back(step);
}

void Test::execute()
{
    // Restored when execute() returns, so the steps after the test and the summary still see the
    // folders the test set.
    const Folders folders;
    ++running_tests;
    // Counting starts afresh, so the same object can be executed repeatedly.
    passed_ = failed_ = checks_at_sub_test_end_ = skips_ = skips_at_sub_test_end_ = 0;
    skip_reasons_.clear();
    no_testing_ = false;
    Logger& log = Logger::instance();
    try {
        const Performance_counter::Ticks start = Performance_counter::read();
        run();
        seconds_ = static_cast<double>(Performance_counter::read() - start) /
                   static_cast<double>(Performance_counter::ticks_per_second());
    } catch (const DbC::Contract_violation&) {
        log << "\n";
        report_crash();
    } catch (const Flaw& flaw) {
        log << "\n\n"
            << "Test crash:\n"
            << "flaw - " << flaw.message() << "\n\n";
        report_crash();
    } catch (const char* text) {
        log << "\n\n"
            << "Test crash:\n"
            << text << "\n\n";
        report_crash();
    } catch (const std::exception& exception) {
        log << "\n\n"
            << "Test crash:\n"
            << "standart exception - " << type_name(typeid(exception)) << "\n"
            << exception.what() << "\n\n";
        report_crash();
    } catch (...) {
        log << "\n\n"
            << "Test crash:\nUnknown exception\n\n";
        report_crash();
    }
    // Reached after a crash too, since every handler above returns here. If a test runs a suite
    // inside run(), the count goes 1, 2, 1 for each inner test and the steps wait until the outer
    // one brings it to 0.
    if (--running_tests == 0)
        for (void (*step)() : after_each_test())
            step();
    report_summary();
}

// Compares the totals with those at the previous end. With 3 checks then and 3 now and no new
// skip, the test is marked as untested; the mark stays for the whole run, even if later sub-tests
// check something.
void Test::end_sub_test()
{
    const int total = passed_ + failed_;
    if (total == checks_at_sub_test_end_ && skips_ == skips_at_sub_test_end_)
        no_testing_ = true;
    checks_at_sub_test_end_ = total;
    skips_at_sub_test_end_ = skips_;
}

void Test::skip(const Text& why)
{
    ++skips_;
    // Each skip counts, but a reason is reported once: three skips for two reasons give a count of
    // 3 and two report lines.
    if (std::find(skip_reasons_.begin(), skip_reasons_.end(), why) != skip_reasons_.end())
        return;
    skip_reasons_.push_back(why);
    const Text report = name() + " skipped a case: " + why;
    Logger::instance() << report << "\n";
    if (output_ != nullptr)
        output_->write_line(report);
}

void Test::check(const Text& message, bool condition, const Text& expression, const char* file, int line)
{
    if (condition)
        ++passed_;
    else
        report_failure(message + "\n(" + expression + ")", file, line);
}

void Test::check_equal(double a, double b, double tolerance, const char* file, int line)
{
    // Comparing squares avoids an absolute value: for 1.0 and 1.05 with tolerance 0.1, 0.01 >
    // 0.0025 passes. The comparison is strict, so a zero tolerance fails even for equal values,
    // and a NaN fails as well.
    if (tolerance * tolerance > (a - b) * (a - b))
        ++passed_;
    else
        report_failure("Two double values must be equal\n(" + Text(a) + " == " + Text(b) + ")", file, line);
}

void Test::report_failure(const Text& text, const char* file, int line)
{
    ++failed_;
    const Text report = class_name() + " failure: \n" + text + ",\n" + file + " (line " + Text(line) + ")";
    Logger::instance() << "\n" << report << "\n\n";
    if (output_ != nullptr)
        output_->write_line(report);
}

void Test::report_crash()
{
    // A crash counts as one failure, so the test fails even if its checks up to then passed.
    ++failed_;
    const Text report = class_name() + " crash! \n";
    Logger::instance() << "\n" << report << "\n\n";
    if (output_ != nullptr)
        output_->write_line(report);
}

namespace
{

void pad(Text& line, int column)
{
    // Text already at or past the column is left as it is, never cut.
    while (line.size() < column)
        line += " ";
}

} // namespace

void Test::report_summary()
{
    Text line = "Failed " + Text(failed_) + "  " + "Passed " + Text(passed_) + " ";
    // Fixed columns align the lines of successive tests: "Failed 0  Passed 12 " has 20 characters
    // and gets two spaces before the class name.
    pad(line, 22);
    line += class_name() + " ";
    pad(line, 59);
    line += seconds_ > 0.01 ? Text(seconds_, 2) + " sec" : Text("0.    sec");
    if (!skip_reasons_.empty())
        line += " " + Text(skipped()) + " skipped";
    if (no_testing_)
        line += " NO TESTING!";
    Logger::instance() << line << "\n";
}

Text Test::class_name() const { return "class " + type_name(typeid(*this)); }

Text Test::name() const
{
    const Text full = type_name(typeid(*this));
    const char* last_colon = std::strrchr(full.c_str(), ':');
    // Keeps what follows the last colon, so CX::Box_test becomes Box_test; a name without a colon
    // is returned whole.
    return last_colon != nullptr ? Text(last_colon + 1) : full;
}

} // namespace CX
