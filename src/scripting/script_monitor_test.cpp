// The script monitor: what its expression samples (numbers, the model through monitor_model,
// counters kept between samples, strings and errors told as information), its table's name,
// its copies for other models and the one the registry makes, the statistics that a monitor
// object reads of it, and its samples during a molecular-dynamics run started by a script.
#include "core/paths.h"
#include "monitors/monitor.h"
#include "scripting/script_monitor.h"
#include "scripting/test_support/script_support.h"
#include "shell/test_support/widget_support.h"
#include "testing/recording_user.h"
#include "testing/test.h"

#include <memory>
#include <thread>

namespace CX
{

using script_test::contains;
using script_test::Project_model;

// Each part builds its own models and monitors, so the parts share nothing but the application
// object and the registered prototype.
class Script_monitor_test : public Test
{
public:
    Script_monitor_test() : Test("correctness") {}

    void run() override
    {
        // Comes first, because a QJSEngine needs an application object to exist.
        widget_test_application();
        // copies() asks the registry for this kind. set_globals() would register it as well, but
        // copies() does not call that.
        register_script_monitor_kind();
        samples();
        end_sub_test();
        statistics();
        end_sub_test();
        copies();
        end_sub_test();
        during_a_run();
        end_sub_test();
    }

private:
    // The monitor's samples, taken n times.
    static std::vector<double> sampled(Script_monitor& monitor, int n)
    {
        // Each add_data() is expected to evaluate the expression once, so n calls show how the
        // value develops from sample to sample.
        std::vector<double> values;
        for (int i = 0; i < n; ++i) {
            monitor.add_data();
            values.push_back(monitor.last_value());
        }
        return values;
    }

    void samples()
    {
        Project_model model;
        model->load(tests_folder() + "C2.hin", "auto detect");
        Recording_user user;
        // The size of values is also the number of samples to take. With told null no message may
        // appear; otherwise one message per sample is expected, the first containing that text.
        struct Case {
            const char* expression;
            std::vector<double> values;
            const char* told;
        };
        // The counter shows that the engine lasts between samples: the first evaluation sets n to
        // 0 and gives 1, the next ones find n and give 2 and 3. 'a text' is no number, so two
        // samples give 0, 0 and two messages, while undefined gives 0 silently. The last case
        // fails in the program, not in the script, and must reach the user in the same way.
        const Case cases[] = {
            {"1+1", {2, 2}, nullptr},
            {"monitor_model.atom_count()", {2, 2}, nullptr},
            {"if (typeof n == 'undefined') n = 0; ++n", {1, 2, 3}, nullptr},
            {"'a text'", {0, 0}, "a text"},
            {"undefined", {0}, nullptr},
            {"no_such_name * 2", {0}, "ReferenceError"},
            {"monitor_model.build().new_atom('Qq')", {0}, "Qq"},
        };
        for (const Case& c : cases) {
            user.clear();
            // A new monitor for each case means a new engine, so no variable passes from one
            // expression to the next.
            Script_monitor monitor(*model, "t", c.expression, "model");
            const std::vector<double> values = sampled(monitor, int(c.values.size()));
            CX_CHECK_MSG(c.expression, values == c.values);
            CX_CHECK_MSG(Text(c.expression) + ": " + user.all_messages(),
                         c.told == nullptr
                             ? user.infos.empty()
                             : user.infos.size() == c.values.size() && contains(user.infos.front().c_str(), c.told));
        }
        // The cases share one model, so an atom left behind by the failed new_atom('Qq') would
        // show here as a count of 3.
        CX_CHECK_MSG("The program's failure added nothing", model->atom_count() == 2);
        user.clear();
        Script_monitor elsewhere(*model, "elsewhere", "1", "model");
        elsewhere.set_period(1);
        // Each thread is joined before the next starts, so the two calls do not touch the monitor
        // at the same time.
        for (int i = 0; i < 2; ++i)
            std::thread([&] { elsewhere.execute(); }).join();
        // The first call warns and sets told_off_thread_, the second finds it set and stays
        // silent. The recording user is expected to list the warning among its errors.
        CX_CHECK_MSG("No sample off the engine's thread, told once: " + user.all_messages(),
                     elsewhere.sample_count() == 0 && user.errors.size() == 1);
        Script_monitor untitled(*model, "", "1", "model");
        CX_CHECK(untitled.file_presentation()->file_name() == "scr_.xls");
        CX_CHECK(untitled.class_name() == "Script_monitor" && untitled.title() == "");
    }

    void statistics()
    {
        Project_model model;
        auto* monitor = new Script_monitor(*model, "counter", "if (typeof n == 'undefined') n = 0; ++n", "model");
        model->kit().monitors().add(monitor);
        // Leaves the samples 1, 2 and 3: their mean is 2, and the squared deviations 1, 0 and 1
        // give an rmsd of sqrt(2/3), about 0.816.
        sampled(*monitor, 3);
        Script script;
        script.set_globals(script.engine);
        Model_script object(*model);
        script_test::expose(script, "m", &object);
        const auto read = [&](const char* program) { return script_test::evaluate_in(script, program).number; };
        CX_CHECK_EQUAL(read("m.monitor('counter').last_value()"), 3.0, 1e-12);
        CX_CHECK_EQUAL(read("m.monitor('counter').average()"), 2.0, 1e-12);
        CX_CHECK_EQUAL(read("m.monitor('counter').rmsd()"), std::sqrt(2.0 / 3.0), 1e-9);
        // A title that was not found reads as zeros, unlike a monitor that was found and then
        // removed, which is an error below.
        CX_CHECK_MSG("No monitor of the title reads 0",
                     script_test::evaluate_in(script, "var x = m.monitor('none'); [x.last_value(), x.average(), "
                                                      "x.rmsd()].join()")
                             .text == "0,0,0");
        // The script variable outlives the monitor: after remove() the object must refuse with a
        // script error, not read the monitor that it stood for.
        script_test::evaluate_in(script, "var kept = m.monitor('counter')");
        model->kit().monitors().remove(monitor);
        const Script::Outcome gone = script_test::evaluate_in(script, "kept.average()");
        CX_CHECK_MSG(gone.text, gone.error && contains(gone.text, "monitor of this script object is gone"));
    }

    void copies()
    {
        // Both models are left without atoms, so the copy's atom_count() + 1 gives 1. The added 1
        // tells a real sample from the 0 that value() returns on an error.
        Project_model model, other;
        Script_monitor monitor(*model, "shared", "monitor_model.atom_count() + 1", "model");
        const std::unique_ptr<Monitor> copy(monitor.create(&*other, "", "model"));
        auto* script_copy = dynamic_cast<Script_monitor*>(copy.get());
        CX_CHECK(script_copy != nullptr && script_copy->title() == "shared" &&
                 script_copy->expression() == monitor.expression());
        CX_CHECK(script_copy != nullptr && sampled(*script_copy, 1) == std::vector<double>{1});
        // The registry's prototype was made by the default constructor, and its create() hands on
        // the title and expression that it holds.
        const std::unique_ptr<Monitor> made(make_monitor_by_name(&*model, "Script_monitor", "model"));
        auto* registered = dynamic_cast<Script_monitor*>(made.get());
        CX_CHECK_MSG("The registry's monitor has an empty expression: it samples 0",
                     registered != nullptr && registered->title() == "" &&
                         sampled(*registered, 2) == std::vector<double>(2, 0.0));
    }

    // Here evaluations nest: while the script's md.run() is in progress, the monitor evaluates in
    // its own engine. Script_engine_scope puts the outer engine back after each sample, so later
    // errors of the outer script still go to that script.
    void during_a_run()
    {
        Project_model model;
        CX_CHECK(model->load(tests_folder() + "Water_27.cxm", "auto detect"));
        auto* monitor = new Script_monitor(*model, "count", "monitor_model.atom_count()", "model");
        monitor->set_period(10);
        model->kit().monitors().add(monitor);
        Script script;
        script.set_globals(script.engine);
        // The closing 'ran' becomes the result only if no statement before it threw; otherwise the
        // text is the error, which the check prints.
        const Script::Outcome ran = script_test::evaluate_in(
            script, "var md = project.current_model().MD(); md.set_duration(0.1); md.run(); 'ran'");
        CX_CHECK_MSG(ran.text, ran.text == "ran");
        // The atom count stays the same during the run, so the last sample can be compared
        // exactly.
        CX_CHECK_MSG("Samples " + Text(monitor->sample_count()),
                     monitor->sample_count() >= 5 && monitor->last_value() == model->atom_count());
    }
};

namespace
{
Script_monitor_test script_monitor_test;
}

} // namespace CX
