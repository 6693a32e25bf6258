// Simulators: the registry, the monitor lists and busy marking of the frame, the MD simulator's
// defaults, durations, thermostats by name and settings, a whole run through tune and start
// that keeps the energy, and the Monte Carlo stub.
#include "simulation/mc_simulator.h"
#include "simulation/md_simulator.h"

#include "core/system_of_units.h"
#include "forcefield/test_support/molecule_builder.h"
#include "model/model_kit.h"
#include "model/monitor.h"
#include "simulation/maxwell_boltzmann.h"
#include "simulation/md.h"
#include "simulation/md_method.h"
#include "simulation/model_as_md_subject.h"
#include "simulation/test_support/md_fixtures.h"
#include "simulation/thermostat.h"
#include "testing/expected_flaw.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"
#include "testing/text_checks.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace CX
{

namespace
{
// Counts its executions and resets.
class Counting_monitor : public Monitor
{
public:
    // The factories and graph calls are inert stubs; the checks need no more of a monitor than the
    // two counters raised by reset() and execute().
    Monitor* create(Atom_group*, const Text&, const Text&) override { return nullptr; }
    Text class_name() const override { return "Counting_monitor"; }
    Text title() const override { return "Counting"; }
    Text name() const override { return "test"; }
    bool enabled() const override { return true; }
    void set_enabled(bool) override {}
    void show_graph() override {}
    void update_graph() override {}
    void reset() override { ++resets; }
    int period() const override { return 1; }
    void set_period(int) override {}
    void add_data() override {}
    Monitor_presentation* new_file_presentation(const Text&) override { return nullptr; }
    Monitor_presentation* new_graph_presentation(const Text&) override { return nullptr; }
    void execute() override { ++executions; }

    int resets = 0;
    int executions = 0;
};

// Wraps a callable as a Command, so that a lambda can serve as a step hook or an extra command.
// Lambdas that capture by reference need their locals alive for as long as the command can still
// be executed.
class Call_command : public Command
{
public:
    explicit Call_command(std::function<void()> f) : f_(std::move(f)) {}
    void execute() override { f_(); }

private:
    std::function<void()> f_;
};

} // namespace

class Simulator_test : public Test
{
public:
    Simulator_test() : Test("correctness") {}

    void run() override
    {
        Simulation_test_models models;
        registry();
        end_sub_test();
        monitor_lists();
        end_sub_test();
        fresh_MD_simulator();
        end_sub_test();
        durations();
        end_sub_test();
        thermostats_by_name();
        end_sub_test();
        tune_and_start();
        end_sub_test();
        Monte_Carlo_stub();
        end_sub_test();
    }

private:
    void registry()
    {
        // The caller owns what a lookup returns. Two lookups of one key must give separate
        // simulators, each with its own model and MD object, or settings made in one would show in
        // the other.
        std::unique_ptr<Simulator> a(find_simulator("MD")), b(find_simulator("MD"));
        CX_CHECK(a.get() != b.get() && a->key() == Text("MD") && &a->model() != &b->model());
        CX_CHECK(&dynamic_cast<MD_simulator&>(*a).md() != &dynamic_cast<MD_simulator&>(*b).md());
        // The lookup is expected to raise a flaw; the delete only matters if it returns after all,
        // so that a failing check does not leak.
        const Text message = flaw_message([] { delete find_simulator("External MD"); });
        CX_CHECK(text_has(message, "Prototype of \"External MD\" exist"));
        // A second registration replaces the first, until it is taken out again.
        MC_simulator first;
        // This simulator reports the key "MD" although it is registered as "Test", so the key of
        // the simulator found tells which of the two prototypes served the lookup; the first would
        // give "MC".
        MD_simulator_impl second(&No_model::instance());
        add_simulator("Test", &first);
        add_simulator("Test", &second);
        std::unique_ptr<Simulator> replaced(find_simulator("Test"));
        CX_CHECK(replaced->key() == Text("MD"));
        // Removal takes the prototype as well as the key: removing the one already replaced must
        // leave its successor registered. Both prototypes are locals, so the entry has to be gone
        // before this method returns.
        remove_simulator("Test", &first);
        CX_CHECK(find_simulator_key("Test") == Text("MD"));
        remove_simulator("Test", &second);
        CX_CHECK(text_has(flaw_message([] { delete find_simulator("Test"); }), "Prototype of \"Test\" exist"));
    }

    static Text find_simulator_key(const Text& key)
    {
        std::unique_ptr<Simulator> s(find_simulator(key));
        return s->key();
    }

    void monitor_lists()
    {
        Model_impl model;
        MC_simulator simulator;
        simulator.set_model(&model);
        // Passed to add_monitor and never deleted here, while add_monitor_reference below gets the
        // address of a local.
        auto* owned = new Counting_monitor;
        Counting_monitor referenced, of_the_kit_1, of_the_kit_2;
        simulator.add_monitor(owned);
        simulator.restore_monitor_list();
        CX_CHECK(simulator.monitor_count() == 1 && &simulator.monitor(0) == owned);
        simulator.add_monitor_reference(&referenced);
        CX_CHECK(simulator.monitor_count() == 2);
        // Restoring drops the monitors added by reference and keeps the added ones, so the count
        // goes 1, 2, 1. The local monitor is destroyed before the simulator, which must not still
        // list it then.
        simulator.restore_monitor_list();
        CX_CHECK(simulator.monitor_count() == 1);
        auto* kit_monitor = new Counting_monitor;
        model.kit().monitors().add(kit_monitor);
        // The reset reaches the kit's monitors as well, through the model given to set_model
        // above.
        simulator.reset_monitors();
        CX_CHECK(owned->resets == 1 && kit_monitor->resets == 1);
        // All_monitors: the simulator's, the kit's, then the extra commands.
        int extras = 0;
        auto* extra = new Call_command([&] { ++extras; });
        All_monitors::add_or_remove_command(extra, true);
        All_monitors(&simulator).execute();
        // The extra commands are managed by static calls, not through this simulator, so an entry
        // left behind could run after the captured counter is gone.
        All_monitors::add_or_remove_command(extra, false);
        CX_CHECK(owned->executions == 1 && kit_monitor->executions == 1 && extras == 1);
        Call_command stranger([] {});
        CX_CHECK(text_has(flaw_message([&] { All_monitors::add_or_remove_command(&stranger, false); }),
                          "No such reference."));
    }

    void fresh_MD_simulator()
    {
        Model_impl model;
        MD_simulator_impl& s = model.kit().md_simulator();
        CX_CHECK(s.key() == Text("MD") && Text(s.method_name()) == Text("rRESPA 4") && s.steps() == 50000000);
        // The MD object keeps the step in its own unit: this number stands for the same step that
        // duration() gives below as 0.002 ps, a factor of about 20.458 per ps. With 50000000 steps
        // that makes the 100000 ps checked next.
        CX_CHECK_EQUAL(s.md().time_step(), 0.04091653027823241, 1e-15);
        const Duration_unit d = s.duration();
        CX_CHECK_EQUAL(d.value(Duration_unit::name(Duration_unit::ps)), 100000, 1e-6);
        CX_CHECK_EQUAL(d.time_step, 0.002, 1e-12);
        CX_CHECK_EQUAL(s.desired_temperature().value(Temperature_unit::name(Temperature_unit::K)), 298.15, 1e-9);
        CX_CHECK(Text(s.thermostat().name()) == Text("Bussi-Donadio-Parrinello") && s.thermostat_enabled() &&
                 !s.thermostat().per_atom());
        CX_CHECK(Text(s.barostat().name()) == Text("Berendsen") && !s.barostat_enabled() && s.subject() == nullptr);
        // The MD object refers to the simulator's own method, thermostat and barostat by pointer,
        // so each replacement of one of them has to update the pointer too; later checks repeat
        // this after set_thermostat and set_method.
        CX_CHECK(s.md().method() == &s.method() && s.md().thermostat == &s.thermostat() &&
                 s.md().barostat == &s.barostat());
        CX_CHECK(model.kit().current_simulator == &s && &model.kit().second_simulator() != &s);
    }

    void durations()
    {
        Model_impl model;
        MD_simulator_impl& s = model.kit().md_simulator();
        // The step count is rounded up to cover the whole length: 1 / 0.003 = 333.3 gives 334,
        // while 2 / 0.002 must stay exactly 1000 despite floating-point division. A zero time step
        // gives zero steps.
        struct Case {
            double length, step;
            int steps;
        } cases[] = {{1, 0.003, 334}, {2, 0.002, 1000}, {1, 0, 0}};
        for (const Case& c : cases) {
            Duration_unit d(c.length);
            d.time_step = c.step;
            s.set_duration(d);
            CX_CHECK_MSG(Text(c.length) + " ps at " + Text(c.step), s.steps() == c.steps);
        }
        CX_CHECK(s.md().time_step() == 0);
        // A run too long for a step count is refused with a message, nothing changed.
        Duration_unit ok(2);
        ok.time_step = 0.002;
        s.set_duration(ok);
        // 1e12 ps in steps of 0.001 ps would be 1e15 steps, far above the 2147483647 that a 32-bit
        // int holds. The 1000 steps set just before must survive the refusal.
        Duration_unit huge(1e12);
        huge.time_step = 0.001;
        bool refused = false;
        try {
            s.set_duration(huge);
        } catch (const Text&) {
            refused = true;
        }
        CX_CHECK(refused && s.steps() == 1000);
    }

    void thermostats_by_name()
    {
        Model_impl model;
        MD_simulator_impl& s = model.kit().md_simulator();
        Temperature_unit T;
        // Both 350 K and the disabled state differ from the defaults (298.15 K, enabled), so the
        // checks show that a new thermostat takes over the simulator's settings instead of
        // starting with its own.
        T.set(350, Temperature_unit::name(Temperature_unit::K));
        s.set_desired_temperature(T);
        s.set_thermostat_enabled(false);
        s.set_thermostat("Andersen");
        CX_CHECK(Text(s.thermostat().name()) == Text("Andersen") && !s.thermostat_enabled());
        CX_CHECK_EQUAL(s.thermostat().desired_temperature_value(), 350, 1e-9);
        CX_CHECK(s.md().thermostat == &s.thermostat());
        Standard_output_capture out;
        // Names are case-sensitive. An unknown one is reported on standard output and the present
        // thermostat stays, whereas an unknown method name, further down, raises a flaw.
        s.set_thermostat("andersen");
        CX_CHECK(text_has(out.text(), "andersen - unknown thermostat type") &&
                 Text(s.thermostat().name()) == Text("Andersen"));
        s.make_barostat("Parrinello-Rahman");
        CX_CHECK(text_has(out.text(), "Parrinello-Rahman - unknown barostat type"));
        // Thermostat names are picked out of free text. Of the two given here Isokinetic is the
        // one left in force, and a text without any name changes nothing.
        s.read_settings("heating with Berendsen then Isokinetic");
        CX_CHECK(Text(s.thermostat().name()) == Text("Isokinetic"));
        s.read_settings("no names here");
        CX_CHECK(Text(s.thermostat().name()) == Text("Isokinetic"));
        for (const char* name : thermostat_names()) {
            s.set_thermostat(name);
            CX_CHECK_MSG(name, Text(s.thermostat().name()) == Text(name));
        }
        const Text message = flaw_message([&] { s.set_method("No_such_method"); });
        CX_CHECK(text_has(message, "No_such_method - no such algorithm.") && Text(s.method_name()) == Text("rRESPA 4"));
        // The name used for selection has an underscore, the one reported by method_name() a
        // space, so the two cannot be interchanged.
        s.set_method("Velocity_verlet");
        CX_CHECK(Text(s.method_name()) == Text("Velocity Verlet") && s.md().method() == &s.method());
    }

    // A run of velocity Verlet without thermostat keeps the total energy; the hooks run as many
    // times as there are steps; the model is busy only during the run.
    void tune_and_start()
    {
        Model_impl model;
        model.kit().set_force_field("AMBER94");
        add_methylacetamide(model);
        set_random_velocities(model, Temperature_unit());
        MD_simulator_impl& s = model.kit().md_simulator();
        // The refused start must also leave the busy mark at zero.
        CX_CHECK(text_has(flaw_message([&] { s.start(); }), "tune before start") && model.kit().busy == 0);
        s.set_method("Velocity_verlet");
        s.set_thermostat_enabled(false);
        // 0.2 ps in steps of 0.0002 ps makes the 1000 steps that the hook has to count.
        Duration_unit d(0.2);
        d.time_step = 0.0002;
        s.set_duration(d);
        s.tune();
        MD_subject* first = s.subject();
        // Each tune builds a new subject and hands it to the MD object, so a subject pointer taken
        // before a tune must not be used after it.
        s.tune();
        CX_CHECK(s.subject() != first && s.md().subject() == s.subject());
        int steps = 0, busy = 0;
        // The busy mark is copied during a step because it is back at zero once start() returns.
        auto* hook = new Call_command([&] {
            ++steps;
            busy = model.kit().busy;
        });
        s.add_step_command(hook);
        const double H0 = s.subject()->H();
        s.start();
        // Taken out before the second run, so that only the failing hook is left there.
        s.remove_step_command(hook);
        const double H1 = s.subject()->H();
        CX_CHECK(steps == 1000 && busy == 1 && model.kit().busy == 0 && !s.is_running());
        // The drift may reach 2 % of the starting energy plus 0.05; the fixed part keeps the bound
        // usable when that energy is near zero. For H0 = -50 the limit is 1.05.
        CX_CHECK_MSG(Text("H from ") + Text(H0) + " to " + Text(H1), std::fabs(H1 - H0) < 0.02 * std::fabs(H0) + 0.05);
        // A step that fails ends the run with the exception; the busy mark is lowered.
        s.add_step_command(new Call_command([] { throw Text("broken hook"); }));
        bool thrown = false;
        try {
            // Declared inside the try block, so unwinding ends the capture before the handler
            // runs.
            Standard_output_capture quiet;
            s.start();
        } catch (const Text& text) {
            // Comparing the text makes sure that the hook's own exception came through, not
            // another one.
            thrown = text == Text("broken hook");
        }
        CX_CHECK(thrown && model.kit().busy == 0 && !s.is_running());
    }

    void Monte_Carlo_stub()
    {
        std::unique_ptr<Simulator> s(find_simulator("MC"));
        CX_CHECK(s->key() == Text("MC") && s->steps() == 10000 && !s->has_duration() && !s->thermostat_enabled() &&
                 s->monitor_count() == 0);
        s->set_steps(500);
        CX_CHECK(s->steps() == 500);
        // The duration is not derived from the step count: 500 steps of 0.003 ps would be 1.5 ps,
        // yet 2 ps is still reported.
        CX_CHECK_EQUAL(s->duration().value(Duration_unit::name(Duration_unit::ps)), 2, 1e-12);
        CX_CHECK_EQUAL(s->duration().time_step, 0.003, 1e-12);
        CX_CHECK(text_has(flaw_message([&] { s->run(); }), "Fix me"));
        Model_impl model;
        // With a model set, the failing start can be checked for leaving that model's busy mark at
        // zero.
        s->set_model(&model);
        CX_CHECK(text_has(flaw_message([&] { s->start(); }), "Fix me") && model.kit().busy == 0);
        CX_CHECK(text_has(flaw_message([&] { s->set_temperature(Temperature_unit()); }), "Fix me"));
        // A null command is enough, since the call must raise its flaw whatever it is given.
        CX_CHECK(text_has(flaw_message([&] { s->add_step_command(nullptr); }), "Fix me"));
    }
};

static Simulator_test simulator_test;

} // namespace CX
