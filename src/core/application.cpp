// Console and consecutive run drivers.
#include "core/application.h"

#include "core/logger.h"
#include "core/type_name.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

namespace CX
{

namespace
{

// Drives the start-up queue for both run modes and reports how long the run took. Both run methods
// read the start ticks first, go through run_queue and finish with report_duration; the console
// one alternates the queue with reading words from standard input. The program path handed to the
// base class is empty when argc is 0.
Text program_path(int argc, char** argv) { return argc > 0 ? Text(argv[0]) : Text(); }

// Reports an exception raised while the console was read, on standard output and in the log.
void report_console_failure()
{
    Text shown;
    Text logged;
    try {
        // Rethrows the exception being handled to sort it by type, so this function must be called
        // from within a catch block; with no exception in flight the program would terminate.
        throw;
    } catch (const DbC::Contract_violation& violation) {
        shown = violation.message();
        logged = "\n";
    } catch (const Flaw& flaw) {
        shown = "Flaw: " + flaw.message();
        logged = "\n";
    } catch (const char* text) {
        shown = Text("Exception: ") + text;
        logged = "\n\n" + shown + "\n\n";
    } catch (const std::exception& exception) {
        shown = "std::exception: " + type_name(typeid(exception)) + "\n" + exception.what() + "\n";
        logged = "\n\n" + shown + "\n";
    } catch (...) {
        shown = "Console_application crash: Unknown exception\n";
        logged = "\n\n" + shown + "\n";
    }
    std::fputs(shown.c_str(), stdout);
    std::fflush(stdout);
    Logger::instance() << logged;
}

bool is_quit(const std::string& word) { return word == "q" || word == "Q" || word == "quit" || word == "exit"; }

} // namespace

void Application::run_queue()
{
    while (!queue_.empty()) {
        // Copying the Own takes the command out of the queue's front entry. It is popped before it
        // runs, so a command that throws is still deleted and is not run again.
        Own<Command> command(queue_.front());
        queue_.pop_front();
        command().execute();
    }
}

void Application::report_duration(Performance_counter::Ticks start) const
{
    // Both sides become double before the division to keep fractions: 2500 ticks at 1000 per
    // second give 2.5, not 2.
    const double elapsed = static_cast<double>(Performance_counter::read() - start) /
                           static_cast<double>(Performance_counter::ticks_per_second());
    const Text text = "Duration " + Text(elapsed) + " sec.";
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    Logger::instance() << text << "\n\n";
}

Console_application::Console_application(int argc, char** argv) : Application(program_path(argc, argv)) {}

int Console_application::run()
{
    const Performance_counter::Ticks start = Performance_counter::read();
    std::string word;
    for (;;) {
        // Stands outside the try block, so an exception from a command leaves run() without a
        // duration report.
        run_queue();
        try {
            if (!(std::cin >> word))
                break; // end of input
        } catch (...) {
            report_console_failure();
            continue;
        }
        if (is_quit(word))
            break;
    }
    report_duration(start);
    return 0;
}

Consecutive_application::Consecutive_application(int argc, char** argv) : Application(program_path(argc, argv)) {}

int Consecutive_application::run()
{
    const Performance_counter::Ticks start = Performance_counter::read();
    run_queue();
    report_duration(start);
    return 0;
}

} // namespace CX
