// The program entry: records the start folder, then starts the graphic program (the default)
// or builds the configurations of a console run mode from the command line and runs the
// registered application.
#include "builders_panels/building_panels.h"
#include "core/allocation.h"
#include "core/application.h"
#include "core/configuration.h"
#include "core/logger.h"
#include "core/module.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "core/report_folder.h"
#include "core/user.h"
#include "panels/panels_start.h"
#include "quantum/quantum_start.h"
#include "scripting/scripting_start.h"
#include "shell/shell_start.h"
#include "shell/start_up.h"
#include "shell/test_support/widget_support.h"
#include "testing/test_module.h"
#include "testing/test_suite.h"
#include "view/view_start.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

namespace
{

using namespace CX;

// Freed by an allocation failure: room for its message and the orderly end.
constexpr std::size_t allocation_reserve = 16 << 20;

// Test tooling: TIDEWELL_TEST_MEMORY_CAP (megabytes) makes allocations fail beyond it, where the
// sanitizers' own reservations leave no room for a limit of the address space.
void apply_test_memory_cap()
{
    if (const char* megabytes = std::getenv("TIDEWELL_TEST_MEMORY_CAP"))
        set_allocation_cap(static_cast<std::size_t>(std::atof(megabytes) * 1e6));
}

Text usage()
{
    return Text("Usage: tidewell [-g | -cs | -ct] [switch ...] [--run-test <test class>] [--list-tests]\n"
                "Switches: ") +
           known_switches() + ".";
}

// Test tooling: "--list-tests" prints every registered test class, one a line; a class that
// draws with OpenGL is followed by a note that it needs an X display (ctest runs the others on
// the offscreen platform).
int list_tests()
{
    for (const Own<Test_suite>& suite : Test_suite::registry())
        for (const Test* test : suite().tests())
            std::printf("%s%s\n", test->name().c_str(),
                        test->uses_opengl() ? "  (draws with OpenGL: needs an X display)" : "");
    return 0;
}

// The value after "--run-test", or null.
const char* test_class_argument(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--run-test") == 0)
            return argv[i + 1];
    return nullptr;
}

bool has_argument(int argc, char** argv, const char* argument)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], argument) == 0)
            return true;
    return false;
}

// The console modes refuse a switch they do not know, one without its value, or a word that no
// switch takes, with the usage: a mistyped command line must not do nothing and end as a success.
void check_console_arguments(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--run-test") == 0 && (i + 1 >= argc || argv[i + 1][0] == '-'))
            throw Text("The switch --run-test needs the name of a test class.\n") + usage();
        if (std::strcmp(argument, "--run-test") == 0)
            ++i;
        else if (argument[0] == '-' && !is_known_switch(argument))
            throw Text("Unknown switch ") + argument + ".\n" + usage();
        else if (argument[0] != '-')
            throw Text("No switch takes the word '") + argument + "'.\n" + usage();
        else
            i += std::min(switch_value_count(argument), argc - 1 - i);
    }
}

void record_start_folder()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    set_start_folder(error ? "" : folder.c_str());
    std::printf("Start at %s\n", start_folder().c_str());
    developer_mode = std::filesystem::exists((bin_folder() + "develop").c_str(), error);
}

// Every subsystem's start-up table, in layer order, before any run mode runs its lists.
void start_subsystems()
{
    start_up_to_shell();
    start_view();
    start_panels();
    start_builders_panels();
    start_quantum();
    start_scripting();
}

// Runs the console application; tests that ran report their counts, and any failure makes
// the exit status non-zero.
int run_console(int argc, char** argv)
{
    if (const char* name = test_class_argument(argc, argv))
        if (!queue_test_class(name)) {
            user().error(Text("No test class is named ") + name + ".");
            return 2;
        }
    int status = 1;
    if (!run_for_user([&] { status = prototype<Application>().run(); }))
        return 1;
    const Test_totals& totals = test_totals();
    if (totals.suites_run > 0) {
        std::printf("\n%ld passed, %ld failed\n", totals.passed, totals.failed);
        if (totals.failed > 0)
            return 1;
    }
    return status;
}

// Runs the program in the mode its command line asks for, with the configurations of a console
// mode; every failure ends here, reported, so that the teardown that follows is the same on
// every way out.
int run_program(int argc, char** argv, std::unique_ptr<Configurations>& configurations)
{
    try {
        record_start_folder();
        // Before the first record opens the log in it.
        const Report_claim& report = claim_report_folder();
        if (run_mode_of(argc, argv) == Run_mode::graphic)
            return run_graphic(argc, argv);
        check_console_arguments(argc, argv);
        configurations.reset(new Configurations(argc, argv));
        // The first record opens the log file, once the user to tell about a failure exists.
        Logger::instance() << "Start at " << start_folder() << "\n";
        if (report.message().size() > 0)
            user().warning(report.message());
        if (configurations->run_mode() != Run_mode::graphic)
            return run_console(argc, argv);
        return 0;
    } catch (...) {
        const Text text = failure_text();
        std::fprintf(stderr, "%s\n", text.size() > 0 ? text.c_str() : "The program stopped on an unknown failure.");
        Logger::instance() << "Stopped: " + text + "\n";
        return 2;
    }
}

// The window, the services, then the configurations go in this order at every end, normal or
// not: the services hold models whose monitors still use the program's table of claimed files
// while they go, which is gone once the program's statics are destroyed.
void tear_down(std::unique_ptr<Configurations>& configurations) noexcept
{
    try {
        release_widget_test_application();
        destroy_prototype_repository();
        configurations.reset();
    } catch (...) {
        std::fprintf(stderr, "%s\n", failure_text().c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    keep_allocation_reserve(allocation_reserve);
    apply_test_memory_cap();
    if (has_argument(argc, argv, "--list-tests"))
        return list_tests();
    start_subsystems();
    std::unique_ptr<Configurations> configurations;
    const int status = run_program(argc, argv, configurations);
    tear_down(configurations);
    std::fflush(stdout);
    return status;
}
