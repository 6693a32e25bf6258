// The test module, the test run modes and the one-class test run.
#include "testing/test_module.h"

#include "core/application.h"
#include "core/prototype_repository.h"
#include "testing/test_suite.h"

namespace CX
{

namespace
{

// Turns menu commands and command-line switches into runs of test suites. start_testing enters the
// switches in a table and creates the module; a chosen switch builds a configuration whose
// constructor queues one of the module's run functions on the application, while the menu commands
// call those functions directly. Every path ends in run_suite, which runs a suite and then adds
// its counts to totals shared by the whole process. A single test class takes the same path,
// wrapped in a short-lived suite.
void run_suite(Test_suite& suite)
{
    suite.run();
    test_totals().passed += suite.passed();
    test_totals().failed += suite.failed();
    ++test_totals().suites_run;
}

void queue(void (Test_module::*operation)())
{
    prototype<Application>().queue(new Command_template<Test_module>(&Test_module::instance(), operation));
}

// Runs one test class as a suite of its own, so that it is reported like a suite.
class Test_class_run : public Command
{
public:
    explicit Test_class_run(Test& test) : test_(test) {}
    void execute() override
    {
        // The suite dies with this call, but the test keeps the output pointer that add gave it.
        // That pointer stays valid because the default output is a static object.
        Test_suite suite(test_.name(), &Test_suite::default_output());
        suite.add(test_);
        run_suite(suite);
    }

private:
    // Referred to, not owned: the test must still exist when the queued command is executed.
    Test& test_;
};

template <class C>
Configuration* make()
{
    return new C;
}

} // namespace

Test_module::Test_module() : Module("Test", Module::last_place) {}

Test_module& Test_module::instance()
{
    static Test_module module;
    return module;
}

void start_testing()
{
    add_configuration_switch({"-tc", "-test_correctness", make<Test_correctness_configuration>});
    add_configuration_switch({"-tp", "-test_performance", make<Test_performance_configuration>});
    add_configuration_switch({"-d", "-demo", make<Demo_configuration>});
    add_configuration_switch({"-tt", "-test_temporary", make<Test_temporary_configuration>});
    add_configuration_switch({"-ta", "-test_all", make<Test_all_configuration>});
    Test_module::instance();
}

void Test_module::init()
{
    // The switches do not depend on this function, so they work without developer mode too.
    if (!developer_mode)
        return;
    add_command(new Command_template<Test_module>(this, &Test_module::run_correctness))
        .menu("&Test", "&Correctness")
        .shortcut("Ctrl+t");
    add_command(new Command_template<Test_module>(this, &Test_module::run_performance)).menu("&Test", "&Performance");
    add_command(new Command_template<Test_module>(this, &Test_module::run_demo)).menu("&Test", "&Demo");
    add_command(new Command_template<Test_module>(this, &Test_module::run_temporary)).menu("&Test", "&Temporary");
    add_separator("&Test");
    add_command(new Command_template<Test_module>(this, &Test_module::run_all)).menu("&Test", "&All");
}

void Test_module::run_correctness()
{
    Test_suite& suite = Test_suite::get("correctness");
    run_suite(suite);
    // The second run takes one test per class, in class-name order, so results that depend on the
    // order in which tests joined can differ between the runs. Both runs enter the totals, and
    // suites_run grows by 2. The suite stays sorted afterwards.
    suite.sort();
    run_suite(suite);
}

void Test_module::run_performance() { run_suite(Test_suite::get("performance")); }

void Test_module::run_demo() { run_suite(Test_suite::get("demo")); }

void Test_module::run_temporary() { run_suite(Test_suite::get("temporary")); }

void Test_module::run_all()
{
    // The size is read again on each round, so a suite that a test appends to the registry during
    // the loop is run as well.
    for (std::size_t i = 0; i < Test_suite::registry().size(); ++i)
        run_suite(Test_suite::registry()[i]());
}

Test_totals& test_totals()
{
    static Test_totals totals;
    return totals;
}

bool queue_test_class(const Text& name)
{
    Test* test = Test_suite::find_test(name);
    if (test == nullptr)
        return false;
    prototype<Application>().queue(new Test_class_run(*test));
    return true;
}

Test_correctness_configuration::Test_correctness_configuration() { queue(&Test_module::run_correctness); }
Test_performance_configuration::Test_performance_configuration() { queue(&Test_module::run_performance); }
Demo_configuration::Demo_configuration() { queue(&Test_module::run_demo); }
Test_temporary_configuration::Test_temporary_configuration() { queue(&Test_module::run_temporary); }
Test_all_configuration::Test_all_configuration() { queue(&Test_module::run_all); }

} // namespace CX
