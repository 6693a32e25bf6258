// The one-current-editor protocol: the question asked about an unfinished editor, finishing
// or cancelling it as chosen, and what becomes current when the user cannot choose.
#include "core/dbc.h"
#include "core/editor.h"
#include "core/logger.h"
#include "core/user.h"
#include "testing/test.h"

#include <vector>

namespace CX
{

namespace
{

// Writes each finish and cancel to a log shared by all its objects, so a test sees which editor
// was told what, for example "finish First;".
class Recording_editor : public Editor
{
public:
    explicit Recording_editor(const Text& name) : name_(name) {}
    Text name() const override { return name_; }
    void finish() override { log += "finish " + name_ + ";"; }
    void cancel() override { log += "cancel " + name_ + ";"; }

    static Text log;

private:
    Text name_;
};

Text Recording_editor::log;

// Answers every choice with a fixed index, or fails as the console user does.
class Choosing_user : public User
{
public:
    explicit Choosing_user(int answer) : answer(answer), asked(0) {}
    void status(const Text&) override {}
    void info(const Text&) override {}
    void warning(const Text&) override {}
    void error(const Text&) override {}
    void fatal_error(const Text&) override {}
    void clock() override {}
    bool question(const Text&) override { return true; }
    bool choose(const Text& title, const std::vector<Text>& offered, int& chosen) override
    {
        // Counted and stored before the possible failure, so a test can inspect the question even
        // when no answer is given.
        ++asked;
        question_text = title;
        choices = offered;
        if (answer < 0)
            CX_FLAW("Fix me");
        chosen = answer;
        return true;
    }
    bool choose(const Text&, const std::vector<Text>&, Text&) override { return false; }

    int answer; // negative: fail
    int asked;
    Text question_text;
    std::vector<Text> choices;
};

} // namespace

class Editor_test : public Test
{
public:
    Editor_test() : Test("correctness") {}

    void run() override
    {
        question_about_the_unfinished_editor();
        end_sub_test();
        finish_or_cancel_as_chosen();
        end_sub_test();
        destruction_and_release();
        end_sub_test();
    }

private:
    void question_about_the_unfinished_editor()
    {
        // When these editors are destroyed at the end of the sub-test, the Editor destructor
        // clears the current editor, so the next sub-test starts with none.
        Recording_editor crystal("Crystal builder"), add("Add");
        Choosing_user user(0);
        crystal.make_current(user);
        CX_CHECK_MSG("nothing to ask when no editor is current", user.asked == 0);
        crystal.make_current(user);
        CX_CHECK_MSG("making the current editor current again asks nothing", user.asked == 0);

        add.make_current(user);
        CX_CHECK(user.asked == 1);
        CX_CHECK(user.question_text == "Previous \"Crystal builder\" process \n does not finished its job.\n\n"
                                       "Do your want to:");
        CX_CHECK(user.choices.size() == 2 && user.choices[0] == "Finish \"Crystal builder\"" &&
                 user.choices[1] == "Cancel \"Crystal builder\"");
        CX_CHECK(Editor::current() == &add);
    }

    void finish_or_cancel_as_chosen()
    {
        Recording_editor first("First"), second("Second");
        // Index 2 is outside the two offered choices; it shows that everything but 0 cancels.
        const struct {
            int answer;
            Text log;
        } cases[] = {{0, "finish First;"}, {1, "cancel First;"}, {2, "cancel First;"}};
        for (const auto& c : cases) {
            Choosing_user user(c.answer);
            first.make_current(user);
            // From the second pass on, second is still current when first takes over, so the line
            // above logs its finish or cancel, for example "cancel Second;" for answer 1. Clearing
            // the log leaves only what happens to first.
            Recording_editor::log.clear();
            second.make_current(user);
            CX_CHECK(Recording_editor::log == c.log);
            CX_CHECK(Editor::current() == &second);
        }

        // A user who cannot choose (the console) leaves the first editor running and current.
        Choosing_user finishing(0), console(-1);
        // The other editor, second, is still current after the loop; answer 0 finishes it, and the
        // log is cleared again before the check that matters.
        first.make_current(finishing);
        Recording_editor::log.clear();
        bool failed = false;
        // A Flaw writes to the log when constructed, so logging is off during the expected
        // failure; the former setting is kept and put back.
        const bool logging = Logger::instance().enabled;
        Logger::instance().enabled = false;
        try {
            second.make_current(console);
        } catch (const Flaw&) {
            failed = true;
        }
        Logger::instance().enabled = logging;
        // The throw from choose comes before finish, cancel and the change of the current editor,
        // so the log is empty and first stays current.
        CX_CHECK(failed && Recording_editor::log == "" && Editor::current() == &first);
    }

    void destruction_and_release()
    {
        Recording_editor kept("Kept");
        Choosing_user user(0);
        kept.make_current(user);
        kept.release_current();
        CX_CHECK(Editor::current() == nullptr);

        kept.make_current(user);
        {
            // Never made current, yet its destructor clears the current editor, which is kept at
            // that moment.
            Recording_editor passing("Passing");
        }
        CX_CHECK_MSG("destroying any editor leaves no current editor", Editor::current() == nullptr);
    }
};

static Editor_test editor_test;

} // namespace CX
