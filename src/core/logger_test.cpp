// Tests of the log: one record per streamed value, the enabled switch, the exchange of
// outputs, the information text and its listeners.
#include "core/logger.h"
#include "core/paths.h"
#include "testing/test.h"

namespace CX
{

// The logger is one object for the whole process, so run() installs an output of the test's own,
// runs the groups against it and puts the former output back, also when a group throws.
class Logger_test : public Test
{
public:
    Logger_test() : Test("correctness"), test_output_(nullptr) {}

    // Writes to "_log_test.txt" and remembers the last record.
    class Output : public Text_output
    {
    public:
        Output() : file_(new File_text_output(tests_rubbish_folder() + "_log_test.txt", "w")) {}
        Output& write(const Text& text) override
        {
            file_().write(text);
            last_record_ = text;
            return *this;
        }
        Output& write_line(const Text& text) override
        {
            file_().write_line(text);
            last_record_ = text;
            return *this;
        }

        Text last_record_;

    private:
        Own<Text_output> file_;
    };

    void run() override
    {
        // The logger owns this output from the exchange on; the member keeps a bare pointer for
        // last() and the final check.
        test_output_ = new Output;
        // The exchange first has the logger open its own output if it has none yet, so there is
        // one to put back.
        Own<Text_output> previous = Logger::instance().exchange_output(test_output_);
        try {
            basic_records();
            end_sub_test();
            basic_types();
            end_sub_test();
            character_array();
            end_sub_test();
            disabled_log();
            end_sub_test();
            information_listeners();
            end_sub_test();
            failed_writes();
            end_sub_test();
        } catch (...) {
            // Without this the rest of the process would go on logging into the test's output.
            Logger::instance().exchange_output(previous.take());
            throw;
        }
        Own<Text_output> mine = Logger::instance().exchange_output(previous.take());
        // A failed record would have left a Standard_error_output in its place, so the address
        // also shows that no group lost the test's output.
        CX_CHECK_MSG("The exchange hands back the test's output", &mine() == test_output_);
        end_sub_test();
    }

private:
    Text last() const { return test_output_->last_record_; }

    // A full disk: every failed write, flush or close of a file output throws naming the file;
    // the log alone never throws, it goes on on standard error.
    void failed_writes()
    {
        struct Case {
            const char* what;
            void (*operation)(File_text_output&);
        };
        // A single character may wait in a buffer, so each case ends in a flush or close, where
        // the failure must come out at the latest.
        const Case cases[] = {
            {"write and flush", [](File_text_output& out) { out.write("x").flush(); }},
            {"line and flush", [](File_text_output& out) { out.write_line("x").flush(); }},
            {"write and close", [](File_text_output& out) { out.write("x").close(); }},
        };
        for (const Case& c : cases) {
            // This Linux device opens like a file but refuses what is written for lack of space.
            File_text_output full("/dev/full", "w");
            // Stays empty when nothing is thrown, which fails the check under the name of the
            // case.
            Text thrown;
            try {
                c.operation(full);
            } catch (const Text& text) {
                thrown = text;
            }
            CX_CHECK_MSG(Text(c.what) + ": " + thrown, thrown == "Can not write file /dev/full: No space left on device.");
        }
        // The first record makes write_guarded() swap the full device for standard error; the line
        // after it goes straight there. Meanwhile mine holds the test's output.
        Own<Text_output> mine = Logger::instance().exchange_output(new File_text_output("/dev/full", "w"));
        bool logged = true;
        try {
            Logger::instance() << "a record on a full disk\n";
            Logger::instance().write_line("and a line");
        } catch (...) {
            logged = false;
        }
        // Put back before the check, since run() expects to find this output at the end.
        Logger::instance().exchange_output(mine.take());
        CX_CHECK(logged);
    }

    void basic_records()
    {
        Logger& log = Logger::instance();
        log << Text();
        CX_CHECK_MSG("Test class Text", last() == "");
        log << "\n" << Text("Test 1 text");
        CX_CHECK_MSG("Test class Text", last() == "Test 1 text");
        log << "\n";
    }

    // The stream operator takes a Text, so the check covers the conversion of each value. The line
    // break follows the check because it becomes the last record itself.
    template <class T>
    void record(T value, const char* expected, const char* message)
    {
        Logger::instance() << value;
        CX_CHECK_MSG(message, last() == expected);
        Logger::instance() << "\n";
    }

    void basic_types()
    {
        record(false, "false", "Test bool");
        record(true, "true", "Test bool");
        record(char(97), "a", "Test char");
        record(short(1), "1", "Test short");
        record(2, "2", "Test int");
        record(3L, "3", "Test long");
        record((unsigned short)4, "4", "Test unsigned short");
        record(5u, "5", "Test unsigned int");
        record(6ul, "6", "Test unsigned long");
        record(7.7f, "7.7", "Test float");
        record(8.8, "8.8", "Test double");
        record(9.9L, "9.9", "Test long double");
        Logger::instance() << reinterpret_cast<const void*>(0x11110000);
        CX_CHECK_MSG("Test void*", last() == "11110000" || last() == "0x11110000");
        Logger::instance() << "\n";
    }

    void character_array()
    {
        // Passed by value, the array decays to char*, not const char*.
        char array[6] = "char*";
        record(array, "char*", "Test char*");
    }

    void disabled_log()
    {
        Logger& log = Logger::instance();
        log << "before";
        // Taken after the first record, which itself adds to the information.
        const int information = Information::instance().text().size();
        log.enabled = false;
        log << "dropped";
        log.enabled = true;
        CX_CHECK_MSG("A disabled log writes nothing", last() == "before");
        CX_CHECK_MSG("and adds nothing to the information", Information::instance().text().size() == information);
        log << "\n";
    }

    struct Counter : Command {
        explicit Counter(int& count) : count_(count) {}
        void execute() override { ++count_; }
        int& count_;
    };

    void information_listeners()
    {
        Information& information = Information::instance();
        int calls = 0;
        Counter* listener = new Counter(calls);
        information.listeners().add(listener);
        const int before = information.text().size();
        Logger::instance() << "one record\n";
        // Removed before the checks: the counter refers to calls, which ends with this method.
        information.listeners().remove(listener);
        CX_CHECK_MSG("Every record runs the listeners", calls == 1);
        // The record has 11 characters, the line break included.
        CX_CHECK_MSG("and grows the information text", information.text().size() == before + 11);
    }

    Output* test_output_;
};

namespace
{
Logger_test logger_test;
}

} // namespace CX
