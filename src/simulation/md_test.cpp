// The MD run: the order of the phases of a step, stopping, failures, the fractions of a step
// reaching the subject; and the two-atom harmonic oscillator over one period.
#include "core/own.h"
#include "core/paths.h"
#include "simulation/md.h"
#include "simulation/md_method.h"
#include "simulation/test_support/md_fixtures.h"
#include "simulation/thermostat.h"
#include "testing/log_capture.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"

#include <QFileInfo>

#include <chrono>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <thread>

namespace CX
{

namespace
{
// Records its call into the subject's log.
class Recording_thermostat : public No_thermostat
{
public:
    explicit Recording_thermostat(Recording_subject& s) : subject_(s) {}
    void apply() override { subject_.record("thermostat"); }

private:
    Recording_subject& subject_;
};

class Recording_barostat : public No_barostat
{
public:
    explicit Recording_barostat(Recording_subject& s) : subject_(s) {}
    void apply() override { subject_.record("barostat"); }

private:
    Recording_subject& subject_;
};

class Call_command : public Command
{
public:
    explicit Call_command(std::function<void()> f) : f_(std::move(f)) {}
    void execute() override { f_(); }

private:
    std::function<void()> f_;
};

bool contains(const Text& text, const Text& part)
{
    return std::string(text.c_str()).find(part.c_str()) != std::string::npos;
}
} // namespace

class MD_run_test : public Test
{
public:
    MD_run_test() : Test("correctness") {}

    void run() override
    {
        phases_in_order();
        stop_after_the_step();
        failure_in_a_hook();
        blown_up_run();
        fractions_become_intervals();
        slow_steps_refresh_the_view();
    }

private:
    void phases_in_order()
    {
        Recording_subject subject;
        Own<MD_method> method(make_md_method("Velocity_verlet"));
        MD md(&subject, &method());
        Recording_thermostat thermostat(subject);
        Recording_barostat barostat(subject);
        md.thermostat = &thermostat;
        md.barostat = &barostat;
        md.set_time_step(1.0);
        md.steps = 2;
        md.start_commands.add(new Call_command([&] { subject.record("started"); }));
        md.step_commands.add(new Call_command([&] { subject.record("command"); }));
        md.finish_commands.add(new Call_command([&] { subject.record("finished"); }));
        md.run();
        CX_CHECK_MSG(subject.trace(),
                     subject.trace() == "start lock(true) list(13,2) F(13) lock(false) started lock(true) "
                                        "kick(0.5,13) drift(1) F(13) list(13,2) kick(0.5,13) thermostat barostat "
                                        "command kick(0.5,13) drift(1) F(13) kick(0.5,13) thermostat barostat command "
                                        "lock(false) update(true) lock(true) lock(false) finish finished");
        CX_CHECK(!md.is_running());
        CX_CHECK(md.title() == "MD: Velocity Verlet");
        end_sub_test();
    }

    // A stop from a hook ends the run after the step in progress and all its hooks.
    void stop_after_the_step()
    {
        Recording_subject subject;
        Own<MD_method> method(make_md_method("Velocity_verlet"));
        MD md(&subject, &method());
        md.steps = 5;
        int step = 0;
        md.step_commands.add(new Call_command([&] {
            if (++step == 2)
                md.stop();
        }));
        md.step_commands.add(new Call_command([&] { subject.record("second hook"); }));
        md.run();
        CX_CHECK(method().step_counter == 2 && subject.count("second hook") == 2);
        CX_CHECK(subject.count("update(true)") == 1 && subject.count("finish") == 1);
        end_sub_test();
    }

    // A failing hook is logged once with the phase and the step and passed on, for the code that
    // started the run to tell the user; the subject is unlocked.
    void failure_in_a_hook()
    {
        Recording_subject subject;
        Own<MD_method> method(make_md_method("Velocity_verlet"));
        MD md(&subject, &method());
        md.steps = 5;
        int calls = 0;
        md.step_commands.add(new Call_command([&] {
            if (++calls == 3)
                CX_FLAW("monitor broke");
        }));
        bool thrown = false;
        Standard_output_capture output;
        Log_capture log;
        try {
            md.run();
        } catch (const Flaw& flaw) {
            thrown = contains(flaw.message(), "monitor broke");
        }
        CX_CHECK(thrown);
        CX_CHECK_MSG(log.text(), contains(log.text(), "MD::cycle   in step_finished at step 3\n"));
        CX_CHECK_MSG(output.text(), output.text().size() == 0);
        CX_CHECK(!md.is_running() && !subject.locked && method().step_counter == 3);
        // A run without a subject is refused.
        MD empty;
        Own<MD_method> other(make_md_method("Position_verlet"));
        empty.set_method(&other());
        bool refused = false;
        try {
            empty.run();
        } catch (const Flaw&) {
            refused = true;
        }
        CX_CHECK(refused && !empty.is_running());
        end_sub_test();
    }

    // A run whose velocities stopped being numbers after the monitors' last sample ends with
    // the step, not as a success.
    void blown_up_run()
    {
        struct Blown_up_subject : Recording_subject {
            double K() override { return std::nan(""); }
        } subject;
        Own<MD_method> method(make_md_method("Velocity_verlet"));
        MD md(&subject, &method());
        md.steps = 4;
        Text stopped;
        try {
            md.run();
        } catch (const Text& text) {
            stopped = text;
        }
        CX_CHECK_MSG(stopped, contains(stopped, "The run is stopped at step 4: the kinetic energy became nan"));
        CX_CHECK(!md.is_running() && !subject.locked);
        end_sub_test();
    }

    void fractions_become_intervals()
    {
        Recording_subject subject;
        Own<MD_method> method(make_md_method("Velocity_verlet"));
        MD md(&subject, &method());
        md.set_time_step(0.3);
        md.steps = 1;
        md.run();
        CX_CHECK(std::fabs(subject.total("kick") - 0.3) < 1e-15 && std::fabs(subject.total("drift") - 0.3) < 1e-15);
        CX_CHECK(subject.count("kick") == 2 && subject.count("drift") == 1);
        CX_CHECK(QFileInfo((report_prefix() + "algorithm.log").to_QString()).size() == 0);
        end_sub_test();
    }

    // Steps longer than 0.08 s write the positions back and refresh the view after each step.
    void slow_steps_refresh_the_view()
    {
        Recording_subject subject;
        Own<MD_method> method(make_md_method("Velocity_verlet"));
        MD md(&subject, &method());
        md.steps = 2;
        md.step_commands.add(new Call_command([] { std::this_thread::sleep_for(std::chrono::milliseconds(90)); }));
        md.run();
        CX_CHECK(subject.count("update(false)") == 2 && subject.count("update(true)") == 1);
        CX_CHECK(subject.count("store_held_positions") == 2 && subject.count("lock(false)") == 3);
        end_sub_test();
    }
};

// Two atoms of 1 amu on a spring of energy 0.25 (r − 6)², started at rest 8 Å apart: the
// angular frequency is 1 per AKMA time unit, the distance 6 + 2 cos t, the x of the second
// atom 3 + cos t. One period in 40 steps must bring the system back to its start.
class MD_test : public Test
{
public:
    MD_test() : Test("correctness") {}

    void run() override
    {
        oscillator("Position_verlet", 1e-4);
        oscillator("Velocity_verlet", 1e-4);
    }

private:
    struct Samples : Command {
        explicit Samples(Particle_system& s) : system(s) {}
        void execute() override
        {
            distance.push_back(system.distance(0, 1));
            x.push_back(system.r[3]);
        }
        Particle_system& system;
        std::vector<double> distance, x;
    };

    static double mean(const std::vector<double>& values)
    {
        double sum = 0;
        for (double v : values)
            sum += v;
        return sum / values.size();
    }
    static double rmsd(const std::vector<double>& values)
    {
        double squares = 0;
        for (double v : values)
            squares += v * v;
        return std::sqrt(squares / values.size() - mean(values) * mean(values));
    }

    void oscillator(const Text& method_name, double tolerance)
    {
        Particle_system dimer(0, 1);
        dimer.add_particle(1.0, -4, 0, 0);
        dimer.add_particle(1.0, 4, 0, 0);
        dimer.add_spring(0, 1, 0.25, 6.0);
        CX_CHECK_MSG("Zero atoms velocities.", dimer.K() == 0);
        Own<MD_method> method(make_md_method(method_name));
        MD md(&dimer, &method());
        md.steps = steps_of_duration(0.30717368276631013, 0.007679342069157753);
        md.set_time_step(2 * std::numbers::pi / 40);
        Samples* samples = new Samples(dimer);
        md.step_commands.add(samples);
        md.run();
        CX_CHECK(md.steps == 40 && samples->distance.size() == 40);
        CX_CHECK_EQUAL(samples->distance.back(), 8.0, tolerance);
        CX_CHECK_EQUAL(mean(samples->distance), 6.0, 0.01);
        CX_CHECK_EQUAL(rmsd(samples->distance), 2 / std::sqrt(2.0), 0.001);
        CX_CHECK_EQUAL(samples->x.back(), 4.0, tolerance);
        CX_CHECK_EQUAL(mean(samples->x), 3.0, 0.01);
        CX_CHECK_EQUAL(rmsd(samples->x), 1 / std::sqrt(2.0), 0.001);
        // Every sample on the analytic path, to the phase error of a second-order scheme.
        double largest = 0;
        for (std::size_t k = 0; k < samples->x.size(); ++k)
            largest = std::max(largest, std::fabs(samples->x[k] - (3 + std::cos((k + 1) * md.time_step()))));
        CX_CHECK_MSG(method_name + " off the cosine by " + Text(largest), largest < 0.01);
        end_sub_test();
    }
};

namespace
{
MD_run_test md_run_test;
MD_test md_test;
} // namespace

} // namespace CX
