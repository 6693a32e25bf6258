// Tests of the run modes: which mode the arguments choose, the configurations added by
// switches in argument order, the argument list, the ordered registrations and the numeric
// locale.
#include "core/application.h"
#include "core/configuration.h"
#include "core/prototype_repository.h"
#include "core/registrations.h"
#include "core/user.h"
#include "testing/expected_flaw.h"
#include "testing/log_capture.h"
#include "testing/test.h"

#include <clocale>
#include <cstring>
#include <vector>

namespace CX
{

// Works on process-wide state: the switches, the argument list, the prototype repository and the
// core registrations. Checks therefore compare with values noted beforehand, and the application
// replaced during the test is put back.
class Configuration_test : public Test
{
public:
    Configuration_test() : Test("correctness") {}

    // Records the order in which the switch configurations are made.
    template <char mark>
    struct Marking_configuration : Configuration {
        // The base constructor without arguments runs first; it records no words, so these
        // configurations leave the argument list and its count unchanged.
        Marking_configuration() { made() += Text(mark); }
    };
    static Text& made()
    {
        static Text marks;
        return marks;
    }

    void run() override
    {
        run_modes();
        end_sub_test();
        added_configurations();
        end_sub_test();
        ordered_registrations();
        end_sub_test();
        numeric_locale();
        end_sub_test();
    }

private:
    // Imitates the argc and argv of main with writable copies of the words. The pointers refer to
    // this object's own storage, so a copy of it would still point into the original. There is no
    // closing null pointer; readers must stop at argc.
    struct Arguments {
        explicit Arguments(std::vector<const char*> words)
        {
            for (const char* word : words)
                storage.push_back(Text(word));
            // A second loop, because growing storage in the first one could move the strings and
            // leave earlier pointers dangling.
            for (Text& word : storage)
                pointers.push_back(&word[0]);
        }
        int argc() const { return static_cast<int>(pointers.size()); }
        char** argv() { return pointers.data(); }
        std::vector<Text> storage;
        std::vector<char*> pointers;
    };

    void run_modes()
    {
        struct Case {
            std::vector<const char*> words;
            Run_mode mode;
        };
        // The cases cover the first mode switch winning, near misses in spelling and case, and the
        // fallback. The "-tc", "-d" case expects the consecutive mode, which needs at least one of
        // them to be a registered switch when the test runs.
        const Case cases[] = {
            {{"tidewell"}, Run_mode::graphic},
            {{"tidewell", "-ct", "-cs"}, Run_mode::consecutive},
            {{"tidewell", "-console", "-tc"}, Run_mode::console},
            {{"tidewell", "model.cxm", "-g", "-ct"}, Run_mode::graphic},
            {{"tidewell", "-cs1", "-CT", "-consecutiv"}, Run_mode::graphic},
            {{"tidewell", "-tc", "-d"}, Run_mode::consecutive},
            {{"tidewell", "-TC"}, Run_mode::graphic},
        };
        for (const Case& c : cases) {
            Arguments arguments(c.words);
            Text joined;
            for (const char* word : c.words)
                joined += Text(" ") + word;
            CX_CHECK_MSG("Run mode of" + joined, run_mode_of(arguments.argc(), arguments.argv()) == c.mode);
        }
    }

    void added_configurations()
    {
        // A lambda without captures converts to the plain function pointer in make; the cast gives
        // it the exact return type Configuration*. The switch stays registered after the test.
        add_configuration_switch(
            {"--mark-a", "--mark-alpha", [] { return static_cast<Configuration*>(new Marking_configuration<'a'>); }});
        add_configuration_switch(
            {"--mark-b", "--mark-beta", [] { return static_cast<Configuration*>(new Marking_configuration<'b'>); }});
        // The test's run mode replaces the registered application for a while: keep the real one.
        Application& running = prototype<Application>();
        User& messages = user();
        // Earlier configurations have already recorded words, so the new ones are located relative
        // to this size.
        const int recorded = static_cast<int>(arguments().size());
        made().clear();
        {
            Arguments words({"tidewell", "-cs", "--mark-b", "--mark-a", "--mark-b", "--Mark-a", "--mark-alph"});
            Log_capture quiet;
            Configurations configurations(words.argc(), words.argv());
            // Four are the console configuration plus "--mark-b", "--mark-a" and "--mark-b" again,
            // hence "bab". "--Mark-a" and "--mark-alph" match nothing, as names are compared
            // exactly.
            CX_CHECK_MSG("One run mode, then the switches in argument order",
                         configurations.size() == 4 && configurations.run_mode() == Run_mode::console &&
                             made() == "bab");
            CX_CHECK_MSG("The console mode registers its application",
                         &prototype<Application>() != &running && prototype<Application>().name() == "tidewell");
            // Offset 0 is the program name and 1 is "-cs", so offset 2 is the first "--mark-b".
            CX_CHECK_MSG("Every argument is recorded", static_cast<int>(arguments().size()) == recorded + 7 &&
                                                           argument_count() == 7 &&
                                                           arguments()[recorded + 2] == "--mark-b");
        }
        // The block has ended and deleted the configurations, and with them the console
        // application they owned, so the earlier application must be registered again.
        hold_prototype<Application>(&running);
        CX_CHECK_MSG("The user stays the first one registered", &user() == &messages);
    }

    void ordered_registrations()
    {
        // Static, so that the lambdas can use it without a capture; it keeps its text between runs
        // and has to be cleared.
        static Text steps;
        steps.clear();
        Ordered_registrations list;
        list.add(3, "third", [] { steps += "3"; });
        list.add(1, "first", [] { steps += "1"; });
        list.add(2, "second", [] { steps += "2"; });
        list.run();
        CX_CHECK_MSG("Steps run in the order of their places", steps == "123");
        list.add(2, "another second", [] { steps += "x"; });
        const Text refused = flaw_message([&] { list.run(); });
        // Had the first step run before the refusal, steps would read "1231".
        CX_CHECK_MSG("Two steps at one place are refused before any step runs",
                     starts_with(refused, "Registrations ") && std::strstr(refused.c_str(), " share place 2.") &&
                         steps == "123");
        static int core_steps = 0;
        // Serves as a probe in the real core list: if making another Configuration ran the core
        // registrations again, this step would raise core_steps to 1. Configurations made in
        // added_configurations have already installed the registrar.
        core_prototype_registrations().add(1000, "late", [] { ++core_steps; });
        Configuration again;
        CX_CHECK_MSG("The core prototypes are registered once per process", core_steps == 0);
    }

    void numeric_locale()
    {
        use_c_numeric_locale();
        // With a null locale, setlocale only reports the current setting and changes nothing.
        CX_CHECK(std::strcmp(std::setlocale(LC_NUMERIC, nullptr), "C") == 0);
        CX_CHECK(Text(1.5) == "1.5" && Text("2.25").to_double() == 2.25);
    }
};

namespace
{
Configuration_test configuration_test;
}

} // namespace CX
