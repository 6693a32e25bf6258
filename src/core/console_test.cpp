// Tests of the console run mode: the console user's lines, the unimplemented console
// operations, and the console and consecutive applications with their start-up queues.
#include "core/console.h"
#include "testing/expected_flaw.h"
#include "testing/log_capture.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"

#include <cstring>
#include <functional>
#include <iostream>
#include <sstream>

namespace CX
{

class Console_test : public Test
{
public:
    Console_test() : Test("correctness") {}

    void run() override
    {
        console_user_lines();
        end_sub_test();
        unimplemented_operations();
        end_sub_test();
        fatal_errors();
        end_sub_test();
        console_loop();
        end_sub_test();
        start_up_queue();
        end_sub_test();
    }

private:
    // Each message is a line of its own, and a record of the log, which a killed run keeps.
    void console_user_lines()
    {
        Console_user console;
        Standard_output_capture output;
        // Both captures start before the first call, and each text is compared with the same four
        // lines. There is no line for clock(), so it must neither print nor log anything.
        Log_capture log;
        console.status("s");
        console.info("done");
        console.warning("w");
        console.error("e");
        console.clock();
        const Text lines = "Status:  s\nInfo:  done\nWarning:  w\nError:  e\n";
        CX_CHECK(output.text() == lines);
        CX_CHECK_MSG(log.text(), log.text() == lines);
    }

    void unimplemented_operations()
    {
        Console_user console;
        Console_interface interface;
        // Each call sits in a lambda of its own so that its exception ends only that call. The int
        // and the Text variable select the two overloads of choose.
        const std::function<void()> operations[] = {
            [&] { console.question("Continue?"); },
            [&] {
                int chosen = 0;
                console.choose("title", {"a"}, chosen);
            },
            [&] {
                Text chosen;
                console.choose("title", {"a"}, chosen);
            },
        };
        // A Flaw writes its log record as soon as it is constructed, caught or not, so the capture
        // must exist before the first operation runs.
        Log_capture quiet;
        int refused = 0;
        for (const auto& operation : operations)
            try {
                operation();
            } catch (const Flaw& flaw) {
                // The bool adds 1 or 0, so the count reaches 3 only if all three operations throw
                // a Flaw with this beginning; one that returns normally adds nothing.
                refused += starts_with(flaw.message(), "Fix me in ");
            }
        interface.add_separator("&Test");
        CX_CHECK_MSG("Each fails with \"Fix me\"", refused == 3);
    }

    void fatal_errors()
    {
        Console_user console;
        Standard_output_capture output;
        Text thrown;
        try {
            console.fatal_error("Can not open file x");
        } catch (const Text& text) {
            thrown = text;
        }
        CX_CHECK_MSG("With no exception being handled the text is thrown",
                     thrown == "Can not open file x" && output.text() == "Fatal error:  Can not open file x\n");
        int rethrown = 0;
        try {
            try {
                throw 7;
            } catch (...) {
                // Called within a handler, fatal_error has to raise the int 7 again. A Text thrown
                // in its place would pass the catch (int) below and leave the function.
                console.fatal_error("Unknown error.");
            }
        } catch (int value) {
            rethrown = value;
        }
        CX_CHECK_MSG("Inside a handler the exception being handled travels on", rethrown == 7);
    }

    // Runs the console application on the given standard input; its output.
    Text run_console(const char* input, int* queued_runs, int* status)
    {
        char program[] = "tidewell";
        char* argv[] = {program};
        Console_application application(1, argv);
        application.queue(new Counting_command(*queued_runs));
        std::istringstream words(input);
        // rdbuf returns the previous buffer of std::cin, which is put back below. Setting a buffer
        // also clears the error state of the stream, so an end of input met in one case does not
        // carry over to the next.
        std::streambuf* standard_input = std::cin.rdbuf(words.rdbuf());
        Standard_output_capture output;
        Log_capture log;
        *status = application.run();
        // Must come before words is destroyed at the end of the function; std::cin would otherwise
        // keep a pointer to a dead buffer.
        std::cin.rdbuf(standard_input);
        return output.text();
    }

    struct Counting_command : Command {
        explicit Counting_command(int& runs_) : runs(runs_) {}
        void execute() override { ++runs; }
        int& runs;
    };

    void console_loop()
    {
        struct Case {
            const char* input;
            const char* what;
        };
        for (const Case& c : {Case{"exit", "exit"}, Case{"quit", "quit"}, Case{"Q", "Q"}, Case{"q more", "q"},
                              Case{"Exit help", "end of input"}, Case{"", "empty input"}}) {
            int runs = 0;
            int status = -1;
            const Text shown = run_console(c.input, &runs, &status);
            double seconds = -1;
            // sscanf returns 1 as soon as the number is converted, even if " sec." does not
            // follow, so strstr looks for that part separately.
            const bool duration = std::sscanf(shown.c_str(), "Duration %lg sec.", &seconds) == 1 && seconds >= 0 &&
                                  std::strstr(shown.c_str(), " sec.") != nullptr;
            CX_CHECK_MSG(Text("The loop ends at ") + c.what, duration && status == 0 && runs == 1);
        }
    }

    // Appends a second command to the queue of its application while it runs.
    struct Queueing_command : Command {
        // Has no destructor mark, unlike Recording_command, so its own deletion leaves no trace in
        // the order text.
        Queueing_command(Application& application_, Text& order_) : application(application_), order(order_) {}
        void execute() override
        {
            order += "a";
            application.queue(new Recording_command(order, "b"));
        }
        Application& application;
        Text& order;
    };

    struct Recording_command : Command {
        Recording_command(Text& order_, const char* mark_) : order(order_), mark(mark_) {}
        // Adds a mark at the moment of deletion, which lets a test see whether a command is
        // deleted before the next one runs.
        ~Recording_command() override { order += "~"; }
        void execute() override
        {
            order += mark;
            // The mark is recorded before the throw, so a command marked "!" leaves "!" in the
            // order text even though its execute() fails.
            if (mark == Text("!"))
                throw Text("stop");
        }
        Text& order;
        Text mark;
    };

    void start_up_queue()
    {
        Text order; // outlives the application, whose queued commands write to it when deleted
        char program[] = "/opt/tidewell/bin/tidewell";
        char* argv[] = {program};
        Consecutive_application application(1, argv);
        CX_CHECK(application.name() == "/opt/tidewell/bin/tidewell");
        application.queue(new Queueing_command(application, order));
        application.queue(new Recording_command(order, "c"));
        {
            Standard_output_capture output;
            Log_capture log;
            CX_CHECK(application.run() == 0);
        }
        // Traced: the first command writes "a" and queues "b" behind "c"; then "c" runs and is
        // deleted ("c~"), and "b" likewise ("b~").
        CX_CHECK_MSG("In queue order, each deleted after it ran; queued meanwhile runs in the same pass",
                     order == "ac~b~" && application.queued() == 0);
        order.clear();
        application.queue(new Recording_command(order, "!"));
        application.queue(new Recording_command(order, "never"));
        Text stopped;
        try {
            Log_capture log;
            application.run();
        } catch (const Text& text) {
            stopped = text;
        }
        // The failing command is deleted too, hence "!~", while the one marked "never" stays in
        // the queue and is counted by queued().
        CX_CHECK_MSG("An exception ends the run and reaches the caller",
                     stopped == "stop" && order == "!~" && application.queued() == 1);
    }
};

namespace
{
Console_test console_test;
}

} // namespace CX
