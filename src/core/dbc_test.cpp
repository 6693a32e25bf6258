// Tests of the contract layer: the Flaw message with its place and time stamp, its log
// record, the contract macros and the reporting convention of operations started for the user,
// allocation failures among them.
#include "core/allocation.h"
#include "core/dbc.h"
#include "core/user.h"
#include "testing/expected_flaw.h"
#include "testing/log_capture.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"

#include <cstring>
#include <ctime>
#include <functional>
#include <stdexcept>

namespace CX
{

class Flaw_test : public Test
{
public:
    Flaw_test() : Test("correctness") {}

    void run() override
    {
        messages_and_log_records();
        end_sub_test();
        contract_macros();
        end_sub_test();
        reports_to_the_user();
        end_sub_test();
    }

private:
    static bool contains(const Text& text, const Text& part)
    {
        return std::strstr(text.c_str(), part.c_str()) != nullptr;
    }

    void messages_and_log_records()
    {
        Text log;
        Text message;
        {
            Log_capture capture;
            const Flaw flaw("x");
            message = flaw.message();
            // The throw copies the Flaw with its implicit copy constructor, which writes nothing
            // to the log, so the record made by the constructor above must remain the only one.
            try {
                throw flaw;
            } catch (const Flaw&) {
            }
            log = capture.text();
        }
        // "x, Sun Dec 13 16:31:51 2026\n": the text, then the local time as asctime writes it.
        std::tm parsed{};
        // Skips the three characters "x, "; strptime returns the first character it did not use,
        // which must be the final newline. The 25 in the size check is 24 characters of date and
        // time plus that newline.
        const char* rest = strptime(message.c_str() + 3, "%a %b %d %H:%M:%S %Y", &parsed);
        CX_CHECK_MSG("Time stamp",
                     starts_with(message, "x, ") && rest != nullptr && Text(rest) == "\n" && message.size() == 3 + 25);
        CX_CHECK_MSG("One log record, written when the flaw is made, not when it is thrown",
                     log == "\n\n!!! Flaw:\n" + message + "\n\n");
        CX_CHECK(DbC().invariant());
    }

    void contract_macros()
    {
        Log_capture quiet;
        int line = 0;
        Text message, text;
        try {
            // The macro takes the line number of its own place, so the CX_REQUIRE must stay on the
            // line right after this one.
            line = __LINE__ + 1;
            CX_REQUIRE(1 + 1 == 3, "Out of range.");
        } catch (const Flaw& flaw) {
            message = flaw.message();
            text = flaw.text();
        }
        // What precedes src in __FILE__ depends on how the compiler was called, so only the end of
        // the path is looked for.
        CX_CHECK_MSG("CX_REQUIRE names the file and line",
                     starts_with(message, "Out of range. in ") &&
                         contains(message, "src/core/dbc_test.cpp, line " + Text(line) + ", "));
        CX_CHECK_MSG("The text for the user names no source place: " + text, text == "Out of range.");
        bool thrown = false;
        try {
            // Were this first macro to throw, the message would begin with "never in " and thrown
            // would stay false.
            CX_REQUIRE(true, "never");
            CX_FLAW("Fix me");
        } catch (const Flaw& flaw) {
            thrown = starts_with(flaw.message(), "Fix me in ") && contains(flaw.message(), "dbc_test.cpp, line ");
        }
        CX_CHECK_MSG("CX_FLAW throws; a holding CX_REQUIRE does not", thrown);
    }

    void reports_to_the_user()
    {
        struct Case {
            std::function<void()> operation;
            const char* shown;
        };
        // A flaw's place in the source goes to the log, not to the user.
        const Case cases[] = {
            {[] { throw Text("Format of line 3 is wrong."); }, "Error:  Format of line 3 is wrong.\n"},
            {[] { CX_FLAW("Fix me"); }, "Error:  Fix me\n"},
            {[] { throw DbC::Contract_violation("violated"); }, "Error:  violated\n"},
            {[] { throw std::runtime_error("other"); }, "Error:  other\n"},
            {[] {
                 const Operation_scope scope("trying the impossible");
                 // The request of 2000000 exceeds this cap of 1000000 and so fails; the message
                 // gives the size asked for as 2 MB.
                 set_allocation_cap(1000000);
                 try {
                     release(allocate(2000000));
                 } catch (...) {
                     // Done before the exception travels on, so that reporting it and the cases
                     // after it do not run under the small cap.
                     set_allocation_cap(0);
                     throw;
                 }
             },
             "Error:  Out of memory while trying the impossible (2 MB).\n"},
            {[] {}, ""},
        };
        // One log capture spans all cases because the record of the second case is looked up after
        // the loop; the output capture is new for each case, so each text is compared alone.
        Log_capture log;
        for (const Case& c : cases) {
            Standard_output_capture output;
            const bool completed = run_for_user(c.operation);
            // An empty expected text stands for success: run_for_user must return true exactly
            // when nothing is shown.
            CX_CHECK_MSG(Text("Reported: ") + c.shown + " as " + output.text(),
                         output.text() == c.shown && completed == (c.shown[0] == '\0'));
        }
        CX_CHECK_MSG("The log keeps where the flaw came from",
                     contains(log.text(), "Fix me in ") && contains(log.text(), "dbc_test.cpp, line "));
        Standard_output_capture output;
        bool rethrown = false;
        try {
            // An int is none of the types reported above, so it takes the fatal error path and
            // reaches the catch below.
            run_for_user([] { throw 42; });
        } catch (int) {
            rethrown = true;
        }
        CX_CHECK_MSG("Anything else is the fatal error \"Unknown error.\", raised again by the console user",
                     rethrown && output.text() == "Fatal error:  Unknown error.\n");
    }
};

namespace
{
Flaw_test flaw_test;
}

} // namespace CX
