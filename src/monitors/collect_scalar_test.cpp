// Monitors: sampling every period steps, the statistics of scalar monitors, the table-file
// line format and when table files are emptied, and the registry of monitor kinds.
#include "core/own.h"
#include "core/paths.h"
#include "monitors/collect_scalar.h"
#include "testing/expected_flaw.h"
#include "testing/recording_user.h"
#include "testing/test.h"

#include <QFile>

#include <cmath>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

namespace CX
{

namespace
{

// A scalar monitor of a value that the test sets; the value -1 makes the sample fail as a fault
// of the program would, -2 as one for want of memory.
class Collect_given : public Collect_scalar
{
public:
    explicit Collect_given(const Text& file = "") : Collect_scalar(nullptr, "test")
    {
        if (file.size() > 0)
            set_output_file(file);
    }
    Monitor* create(Atom_group*, const Text&, const Text& name) override
    {
        auto* made = new Collect_given();
        made->made_name = name;
        return made;
    }
    Text class_name() const override { return "Collect_given"; }
    Text title() const override { return "Given"; }
    double value() override
    {
        if (x == -1)
            throw std::logic_error("no value");
        if (x == -2)
            throw std::bad_alloc();
        return x;
    }

    double x = 0;
    Text made_name;
};

Text table(const Text& file)
{
    QFile f((report_prefix() + file).to_QString());
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return Text(QString::fromUtf8(f.readAll()));
}

bool exists(const Text& file) { return QFile::exists((report_prefix() + file).to_QString()); }

// Executes the monitor for the steps, giving each sample the next value.
void run_steps(Collect_given& monitor, int steps, double value)
{
    for (int i = 0; i < steps; ++i) {
        monitor.x = value;
        monitor.execute();
    }
}

} // namespace

class Collect_scalar_test : public Test
{
public:
    Collect_scalar_test() : Test("correctness") {}

    void run() override
    {
        period_and_enabling();
        end_sub_test();
        last_sample_of_a_short_run();
        end_sub_test();
        first_table_lines();
        end_sub_test();
        block_fields();
        end_sub_test();
        files_emptied_when_a_run_starts();
        end_sub_test();
        failed_sample_is_not_counted();
        end_sub_test();
        value_that_is_not_a_number();
        end_sub_test();
        one_writer_per_file();
        end_sub_test();
        registry();
        end_sub_test();
    }

private:
    void period_and_enabling()
    {
        Collect_given m;
        run_steps(m, 499, 1);
        CX_CHECK_EQUAL(m.sample_count(), 0, 0.5);
        run_steps(m, 1, 1);
        CX_CHECK_EQUAL(m.sample_count(), 1, 0.5);
        // Disabled steps still count: the next sample comes at step 1000, not 500 samples later.
        m.set_enabled(false);
        run_steps(m, 300, 1);
        m.set_enabled(true);
        run_steps(m, 200, 1);
        CX_CHECK_EQUAL(m.sample_count(), 2, 0.5);
        m.set_period(1);
        run_steps(m, 3, 1);
        CX_CHECK_EQUAL(m.sample_count(), 5, 0.5);
        m.set_period(0);
        run_steps(m, 10, 1);
        CX_CHECK_EQUAL(m.sample_count(), 5, 0.5);
        m.reset();
        CX_CHECK(m.sample_count() == 0 && m.step_count() == 0 && !m.has_samples());
    }

    // A run's end gives a monitor that sampled nothing in it one sample of the last step, so that a
    // run shorter than the period has values; a monitor that sampled, is off or never samples
    // takes none.
    void last_sample_of_a_short_run()
    {
        const struct {
            int steps, period;
            bool enabled;
            int samples;
        } cases[] = {{250, 500, true, 1}, {1000, 500, true, 2}, {1, 500, true, 1},
                     {0, 500, true, 0},   {250, 500, false, 0}, {250, 0, true, 0}};
        for (const auto& c : cases) {
            Collect_given m("mon_short.xls");
            m.reset();
            m.set_period(c.period);
            m.set_enabled(c.enabled);
            run_steps(m, c.steps, 7);
            m.finish_run();
            const Text shown = Text(c.steps) + " steps, period " + Text(c.period);
            CX_CHECK_MSG(shown, m.sample_count() == c.samples);
            if (c.samples == 1)
                CX_CHECK_MSG(
                    shown,
                    m.last_value() == 7 &&
                        std::string(table("mon_short.xls").c_str()).starts_with(std::to_string(c.steps) + "\t7\t7"));
        }
    }

    void first_table_lines()
    {
        Collect_given m("mon_lines.xls");
        m.reset();
        for (int k = 1; k <= 3; ++k)
            run_steps(m, 500, k);
        CX_CHECK_MSG(table("mon_lines.xls"), table("mon_lines.xls") == "500\t1\t1\t \t \t0\t\t\n"
                                                                       "1000\t2\t1.5\t \t \t0.5\t\t\n"
                                                                       "1500\t3\t2\t \t \t0.816497\t\t\n");
    }

    void block_fields()
    {
        Collect_given m;
        m.set_period(1);
        for (int k = 1; k <= 200; ++k) {
            run_steps(m, 1, k);
            if (k == 9)
                CX_CHECK(m.block_average_10_text() == " ");
            if (k == 10 || k == 19)
                CX_CHECK_MSG(m.block_average_10_text(), m.block_average_10_text() == "5.5");
            if (k == 19)
                CX_CHECK(m.block_rmsd_10_text() == "");
            if (k == 20) {
                CX_CHECK(m.block_average_10_text() == "15.5");
                // Block averages 5.5 and 15.5 deviate by 5 from their mean.
                CX_CHECK_EQUAL(m.block_rmsd_10(19), 5.0, 1e-9);
            }
            if (k == 99)
                CX_CHECK(m.block_average_100_text() == " ");
            if (k == 100)
                CX_CHECK(m.block_average_100_text() == "50.5");
            if (k == 199)
                CX_CHECK(m.block_rmsd_100_text() == "");
        }
        CX_CHECK_EQUAL(m.block_rmsd_100(199), 50.0, 1e-9);
        CX_CHECK_EQUAL(m.rmsd(), std::sqrt((200.0 * 200 - 1) / 12), 1e-9);
        CX_CHECK_EQUAL(m.average(), 100.5, 1e-12);
    }

    void files_emptied_when_a_run_starts()
    {
        // A table of an earlier session survives the construction of its monitor ...
        {
            Collect_given first("mon_kept.xls");
            first.set_period(1);
            run_steps(first, 2, 7);
        }
        CX_CHECK(table("mon_kept.xls") == "1\t7\t7\t \t \t0\t\t\n2\t7\t7\t \t \t0\t\t\n");
        Collect_given second("mon_kept.xls");
        CX_CHECK(table("mon_kept.xls").size() > 0);
        // ... and is emptied when the new monitor's run starts.
        second.reset();
        CX_CHECK(exists("mon_kept.xls") && table("mon_kept.xls") == "");
        second.set_period(1);
        run_steps(second, 1, 3);
        CX_CHECK(table("mon_kept.xls") == "1\t3\t3\t \t \t0\t\t\n");
        // A replaced presentation leaves its file alone; the new file gets the lines.
        second.set_output_file("mon_moved.xls");
        run_steps(second, 1, 4);
        CX_CHECK_EQUAL(second.presentation_count(), 1, 0.5);
        CX_CHECK(table("mon_kept.xls") == "1\t3\t3\t \t \t0\t\t\n");
        CX_CHECK(table("mon_moved.xls") == "2\t4\t3.5\t \t \t0.5\t\t\n");
    }

    void failed_sample_is_not_counted()
    {
        Collect_given m("mon_failed.xls");
        m.reset();
        m.set_period(1);
        run_steps(m, 1, 2);
        bool reported = false;
        try {
            run_steps(m, 1, -1);
        } catch (...) {
            reported = true; // the console user's fatal error throws
        }
        run_steps(m, 1, 4);
        CX_CHECK(reported);
        CX_CHECK_EQUAL(m.sample_count(), 2, 0.5);
        CX_CHECK_EQUAL(m.average(), 3.0, 1e-12);
        CX_CHECK(table("mon_failed.xls") == "1\t2\t2\t \t \t0\t\t\n3\t4\t3\t \t \t1\t\t\n");
    }

    // A value that is not a finite number stops the run, naming the step and the monitor; so does
    // a sample that finds no memory. Both pass on where the user's fatal error returns (the
    // window's) and are not shown as a fault of the program.
    void value_that_is_not_a_number()
    {
        for (double value : {std::nan(""), HUGE_VAL, -HUGE_VAL, -2.0}) {
            Collect_given m;
            m.set_period(1);
            run_steps(m, 2, 1);
            Text stopped = "(went on)";
            std::size_t fatal_errors = 0;
            {
                Recording_user user;
                try {
                    run_steps(m, 1, value);
                } catch (const Text& text) {
                    stopped = text;
                } catch (const std::bad_alloc&) {
                    stopped = "(no memory)";
                }
                fatal_errors = user.fatal_errors.size();
            }
            const char* expected = value == -2 ? "(no memory)" : "The run is stopped at step 3: Given became ";
            CX_CHECK_MSG(stopped, starts_with(stopped, expected));
            CX_CHECK_EQUAL(m.sample_count(), 2, 0.5);
            CX_CHECK(fatal_errors == 0);
        }
    }

    // Two living monitors never share a table: the second to start writes a numbered file, and
    // the plain name is free again once its monitor is gone.
    void one_writer_per_file()
    {
        auto first = std::make_unique<Collect_given>("mon_shared.xls");
        Collect_given second("mon_shared.xls");
        for (Collect_given* m : {first.get(), &second}) {
            m->reset();
            m->set_period(1);
        }
        run_steps(*first, 1, 1);
        run_steps(second, 1, 2);
        CX_CHECK(table("mon_shared.xls") == "1\t1\t1\t \t \t0\t\t\n");
        CX_CHECK(table("mon_shared_2.xls") == "1\t2\t2\t \t \t0\t\t\n");
        // A new run keeps each monitor on a file of its own.
        second.reset();
        first->reset();
        run_steps(second, 1, 3);
        CX_CHECK(table("mon_shared_2.xls") == "1\t3\t3\t \t \t0\t\t\n" && table("mon_shared.xls") == "");
        first.reset();
        Collect_given third("mon_shared.xls");
        third.reset();
        third.set_period(1);
        run_steps(third, 1, 4);
        CX_CHECK(table("mon_shared.xls") == "1\t4\t4\t \t \t0\t\t\n");
    }

    void registry()
    {
        add_monitor_prototype(new Collect_given());
        Own<Monitor> made(make_monitor_by_name(nullptr, "Collect_given", "model"));
        auto* given = dynamic_cast<Collect_given*>(&made());
        CX_CHECK(given && given->made_name == "model");
        const Text message = flaw_message([] { make_monitor_by_name(nullptr, "Collect_distance", "model"); });
        CX_CHECK_MSG(message, starts_with(message, "Collect_distance - no such monitor."));
    }
};

static Collect_scalar_test collect_scalar_test;

} // namespace CX
