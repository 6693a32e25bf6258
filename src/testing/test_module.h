// Starting the test suites: the feature module "Test" with its five run operations (and the
// "&Test" menu in developer mode), the command-line configurations that queue them on the
// application, and the test tooling that runs one test class.
#pragma once

#include "core/configuration.h"
#include "core/module.h"

namespace CX
{

class Test_module : public Module
{
public:
    Test_module();
    // In developer mode, the "&Test" menu.
    void init() override;

    void run_correctness();
    void run_performance();
    void run_demo();
    void run_temporary();
    void run_all();

    static Test_module& instance();
};

// Checks passed and failed in every suite run of this process.
struct Test_totals {
    long passed = 0;
    long failed = 0;
    int suites_run = 0;
};
Test_totals& test_totals();

// Queues the run of the one registered test class of that name on the application; false
// when no test has that name.
bool queue_test_class(const Text& name);

class Test_correctness_configuration : public Configuration
{
public:
    Test_correctness_configuration();
};

class Test_performance_configuration : public Configuration
{
public:
    Test_performance_configuration();
};

class Demo_configuration : public Configuration
{
public:
    Demo_configuration();
};

class Test_temporary_configuration : public Configuration
{
public:
    Test_temporary_configuration();
};

class Test_all_configuration : public Configuration
{
public:
    Test_all_configuration();
};

// The testing's start-up table: the test switches of the command line and the module "Test";
// main calls it after start_core().
void start_testing();

} // namespace CX
