// Suites, their registry and their reports.
#include "testing/test_suite.h"

#include "core/logger.h"
#include "core/user.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>

namespace CX
{

namespace
{

// Keeps named lists of tests, runs them and reports their failures. Tests enter through add, which
// also points them at the suite's output; run then executes them in list order, with the header
// going to the log and the closing count to the output. No counts are stored here: they are summed
// from the tests whenever asked for. The registry is filled by the first get, and the other
// lookups only read what is there.
const char* const rule = "-----------------------------------------------------\n";

} // namespace

Test_suite::Default_output& Test_suite::Default_output::write(const Text& text)
{
    user().info(text);
    return *this;
}

Test_suite::Default_output& Test_suite::Default_output::write_line(const Text& text)
{
    user().info(text + "\n");
    return *this;
}

Test_suite::Test_suite(const Text& name, Text_output* output) : output_(output), name_(name) {}

Test_suite::Default_output& Test_suite::default_output()
{
    static Default_output output;
    return output;
}

namespace
{

// The offscreen and minimal platforms give no OpenGL surface to draw on.
bool can_draw_with_opengl()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    return !qEnvironmentVariableIsEmpty("DISPLAY") && !platform.startsWith("offscreen") && !platform.startsWith("minimal");
}

} // namespace

void Test_suite::add(Test& test)
{
    // A test has one output at a time: adding it to another suite redirects its reports there. The
    // list holds plain pointers, so the test must outlive its use by the suite.
    test.output_ = output_;
    tests_.push_back(&test);
}

void Test_suite::run()
{
    Logger::instance() << "\n"
                       << rule << "            Test suite "
                       << "\"" << name_ << "\"\n"
                       << rule;
    for (Test* test : tests_) {
        if (test->uses_opengl() && !can_draw_with_opengl()) {
            // A skipped test keeps the counters it already had, and passed() and failed() still
            // add them in.
            output_->write_line(test->name() + " is skipped: it draws with OpenGL and needs an X display.");
            continue;
        }
        test->execute();
    }
    Logger::instance() << "\n";
    output_->write_line("====>   " + Text(failed()) + " failures " + " (" + name_ + ")");
}

int Test_suite::passed() const
{
    int sum = 0;
    for (const Test* test : tests_)
        sum += test->passed();
    return sum;
}

int Test_suite::failed() const
{
    int sum = 0;
    for (const Test* test : tests_)
        sum += test->failed();
    return sum;
}

void Test_suite::sort()
{
    const auto by_class = [](const Test* a, const Test* b) { return a->class_name() < b->class_name(); };
    // Sorting must come first, because std::unique drops only neighbours that are equal: B, A, B
    // becomes A, B, B and then A, B. Which instance of a class remains is not defined, as
    // std::sort does not keep the order of equals.
    std::sort(tests_.begin(), tests_.end(), by_class);
    const auto same_class = [](const Test* a, const Test* b) { return a->class_name() == b->class_name(); };
    tests_.erase(std::unique(tests_.begin(), tests_.end(), same_class), tests_.end());
    Logger::instance() << "sorted\n";
}

std::vector<Own<Test_suite>>& Test_suite::registry()
{
    static std::vector<Own<Test_suite>> suites;
    return suites;
}

bool Test_suite::exists(const Text& name)
{
    return std::any_of(registry().begin(), registry().end(),
                       [&](const Own<Test_suite>& suite) { return suite().name() == name; });
}

void Test_suite::create(const Text& name) { registry().emplace_back(new Test_suite(name, &default_output())); }

Test_suite& Test_suite::get(const Text& name)
{
    // The four are made only while the registry is empty, so the first get has to come before any
    // other create.
    if (registry().empty())
        for (const char* suite : {"correctness", "performance", "demo", "temporary"})
            create(suite);
    for (Own<Test_suite>& suite : registry())
        if (suite().name() == name)
            return suite();
    CX_FLAW("\"" + name + "\" unit test suite does not exist.");
}

Test* Test_suite::find_test(const Text& name)
{
    for (Own<Test_suite>& suite : registry())
        for (Test* test : suite().tests())
            if (test->name() == name)
                return test;
    return nullptr;
}

} // namespace CX
