// The simulation objects on a small peptide: the dynamics settings reach the model's simulator
// in their units, Stop ends a run that the script started, optimisation lowers the energy, and
// replica exchange runs over replicas of the model.
#include "core/system_of_units.h"
#include "model/project.h"
#include "monitors/monitor.h"
#include "scripting/test_support/script_support.h"
#include "shell/test_support/test_model_window.h"
#include "shell/test_support/widget_support.h"
#include "simulation/berendsen_barostat.h"
#include "simulation/md_simulator.h"
#include "testing/recording_user.h"
#include "testing/test.h"

#include <chrono>
#include <thread>
#include <vector>

namespace CX
{

using script_test::contains;
using script_test::evaluate_in;
using script_test::Project_model;

// Each sub-test puts a fresh model in the project, builds Ala-Gly in it through a script, and then
// compares what further script programs return with the state of the C++ objects behind them.
// Project_model owns the model for the scope of one sub-test; Peptide is built from it and
// declared after it, so it is destroyed first. Variables such as md, t, i and r stay in the engine
// between programs of one Peptide, so the order of the calls matters.
class Simulation_scripts_test : public Test
{
public:
    Simulation_scripts_test() : Test("correctness") {}

    void run() override
    {
        widget_test_application();
        dynamics_settings();
        end_sub_test();
        monitors_of_a_short_run();
        end_sub_test();
        stopping_a_run();
        end_sub_test();
        optimisation();
        end_sub_test();
        replica_exchange();
        end_sub_test();
    }

private:
    // A script whose global "m" is the model, with the peptide Ala-Gly built.
    struct Peptide {
        // The name m has to be bound before the build program runs, because that program already
        // looks it up. expose() leaves ownership with the caller, so the engine refers to a member
        // of this Peptide.
        explicit Peptide(Model& model) : object(model)
        {
            script.set_globals(script.engine);
            script_test::expose(script, "m", &object);
            evaluate_in(script, "m.sequence().build('ALA GLY')");
        }
        // Runs a further program in the same engine, which is why a later call can use a variable
        // that an earlier one declared.
        Script::Outcome operator()(const char* program) { return evaluate_in(script, program); }
        Script script;
        Model_script object;
    };

    void dynamics_settings()
    {
        Project_model model;
        Peptide s(*model);
        // The checks read the model's own simulator directly, so a script object that only
        // remembered its settings would fail them.
        MD_simulator_impl& md = model->kit().md_simulator();
        s("var md = m.MD(); md.set_duration(10); md.set_desired_temperature(310); md.set_desired_pressure(0.5);"
          "md.set_barostat_response_constant(1); md.turn_barostat(true); md.turn_thermostat(false)");
        CX_CHECK_EQUAL(md.duration().value("ps"), 10.0, 1e-9);
        CX_CHECK_EQUAL(md.desired_temperature().value("K"), 310.0, 1e-9);
        CX_CHECK_EQUAL(md.desired_pressure(), 0.5, 1e-12);
        CX_CHECK(md.barostat_enabled() && !md.thermostat().is_enabled());
        const auto* barostat = dynamic_cast<const Berendsen_barostat*>(&md.barostat());
        // tau is held in AKMA time units, so the 1 given by the script is converted in the same
        // way before the two are compared. The null test comes first because the cast gives null
        // for any other barostat type.
        CX_CHECK(barostat != nullptr &&
                 std::abs(barostat->tau - AKMA_units().duration(Duration_unit(1.0), nullptr)) < 1e-12);
        CX_CHECK(&prototype<Project>().current_model() == &*model);
        // A refused value must do two things: return an error outcome, and leave the earlier
        // setting alone. The second is checked after the loop, where 10 ps and 310 K must still
        // stand.
        for (const char* refused : {"md.set_duration(-1)", "md.set_desired_temperature(-5)"}) {
            const Script::Outcome outcome = s(refused);
            CX_CHECK_MSG(outcome.text, outcome.error);
        }
        CX_CHECK_EQUAL(md.duration().value("ps"), 10.0, 1e-9);
        CX_CHECK_EQUAL(md.desired_temperature().value("K"), 310.0, 1e-9);
        // The count is taken first and later compared as a difference, so the monitors a model
        // already has don't matter.
        const int monitors = model->kit().monitors().size();
        // No run has happened yet, so the last value and the average are both 0 and their sum
        // prints as "0". The script stands left of &&, so it has finished before the monitors are
        // counted.
        CX_CHECK(s("var dm = m.make_monitor('dipole moment'); dm.last_value() + dm.average()").text == "0" &&
                 model->kit().monitors().size() == monitors + 1);
        const Script::Outcome unknown = s("m.make_monitor('energy')");
        CX_CHECK_MSG(unknown.text, unknown.error && contains(unknown.text, "the kinds are distance, angle"));
        CX_CHECK_MSG("A kind that needs atoms picked gives an object without monitor",
                     s("m.make_monitor('angle').rmsd()").text == "0" && model->kit().monitors().size() == monitors + 1);
    }

    // A run shorter than the monitors' period (500 steps) still gives them a value, and a script
    // sets the period.
    void monitors_of_a_short_run()
    {
        Project_model model;
        Peptide s(*model);
        const Script::Outcome mean = s("var md = m.MD(); md.set_duration(0.1); md.run(); "
                                       "m.monitor('Temperature').average()");
        // A mean of 0 would show that no sample was taken during the 0.1 ps.
        CX_CHECK_MSG(mean.text, !mean.error && mean.number > 0);
        // md is still the variable of the previous program. The period is set before the second
        // run so that this run samples at every tenth step.
        const Script::Outcome period = s("var t = m.monitor('Temperature'); t.set_period(10); md.run(); t.period()");
        CX_CHECK_MSG(period.text, !period.error && period.number == 10);
        // Stays null if no monitor has the title or the cast fails; the check below tests that
        // before it reads anything.
        const Monitor_frame* temperature = nullptr;
        MD_simulator_impl& md = model->kit().md_simulator();
        for (int i = 0; i < md.monitor_count(); ++i)
            if (md.monitor(i).title() == "Temperature")
                temperature = dynamic_cast<const Monitor_frame*>(&md.monitor(i));
        // The division is whole-numbered: 57 steps at a period of 10 must give 5 samples. Asking
        // for more than 10 steps makes sure that at least one sample is expected.
        CX_CHECK(temperature != nullptr && temperature->period() == 10 && temperature->step_count() > 10 &&
                 temperature->sample_count() == temperature->step_count() / 10);
        const Script::Outcome refused = s("t.set_period(0)");
        CX_CHECK_MSG(refused.text, refused.error && contains(refused.text, "at least 1"));
    }

    void stopping_a_run()
    {
        Project_model model;
        Peptide s(*model);
        // The stop has to come from a second thread, because md.run() keeps this one inside
        // evaluate. The half second lets the run get under way first.
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            Script::stop(s.script.engine);
        });
        const auto start = std::chrono::steady_clock::now();
        // The final string would become the result only if run() returned normally; a stopped
        // script never gets that far.
        const Script::Outcome stopped = s("var md = m.MD(); md.set_duration(1000); md.run(); 'not reached'");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Joined before the check and before s goes out of scope: the thread uses s, and
        // destroying a thread that is still joinable ends the program.
        stopper.join();
        CX_CHECK_MSG(stopped.text + " after " + Text(seconds) + " s", stopped.stopped && seconds < 30);
    }

    void optimisation()
    {
        Project_model model;
        Peptide s(*model);
        const double before = s("var i = m.interaction(); i.potential()").number;
        // i is the interaction object from the first program, so both energies come from the same
        // object, before and after the optimisation.
        const double after = s("m.optimize().run(); i.potential()").number;
        // The margin of 1 keeps a mere rounding difference from passing as an optimisation.
        CX_CHECK_MSG(Text(before) + " -> " + Text(after), after < before - 1);
    }

    void replica_exchange()
    {
        Project& project = prototype<Project>();
        Project_model model;
        Peptide s(*model);
        const shell_test::Other_models_aside aside(*model);
        s("var r = m.REMD(); r.set_temperature_from(300); r.set_temperature_to(400); r.replicate(2)");
        // replicate(2) gives the total, not the number of extra copies: the original model and one
        // replica.
        CX_CHECK(project.model_count() == 2);
        // With two replicas over 300 to 400 K, the last model in the project holds the upper end.
        // This has to be read before run(), since exchanges may move the temperatures between
        // models.
        CX_CHECK_MSG(
            "The temperatures spread over the range before exchanges swap them",
            std::abs(project.model(project.model_count() - 1).kit().md_simulator().desired_temperature().value("K") -
                     400.0) < 1e-9);
        const Script::Outcome ran = s("r.set_steps(20); r.set_exchange_per_step(5); r.run(); 'ran'");
        CX_CHECK_MSG(ran.text, ran.text == "ran");
        // A ladder reaching 0 K is refused before any copy is made.
        const Script::Outcome refused = s("r.set_temperature_from(0); r.replicate(3)");
        CX_CHECK_MSG(refused.text,
                     refused.error && std::string(refused.text.c_str()).find("above 0 K") != std::string::npos);
        // The refused replicate(3) must leave the earlier two models as they were.
        CX_CHECK(project.model_count() == 2);
        // Counts down because removing a model shifts only the indexes above it, which have been
        // visited already. The test's own model is skipped: Project_model deletes it in its
        // destructor.
        for (int i = project.model_count() - 1; i >= 0; --i)
            if (&project.model(i) != &*model)
                delete project.remove_model_at(i);
    }
};

namespace
{
Simulation_scripts_test simulation_scripts_test;
}

} // namespace CX
