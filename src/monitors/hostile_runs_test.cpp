// Hostile runs of a small water box: a model whose atoms overlap, or whose box is too small for
// its cut-off, is refused before a step; a run that goes beyond any real system (a far too hot
// request, a far too long time step, two molecules thrown into each other) stops at the step it
// does, names the atom, and leaves every table with the whole rows of its samples up to that step.
// Runs of real water do not stop.
#include "core/paths.h"
#include "core/system_of_units.h"
#include "forcefield/water_box.h"
#include "interactions/list_interactions.h"
#include "model/atom.h"
#include "model/monitor.h"
#include "monitors/collect_scalar.h"
#include "simulation/maxwell_boltzmann.h"
#include "simulation/md_fixtures.h"
#include "simulation/md_simulator.h"
#include "testing/seeded_streams.h"
#include "testing/test.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace CX
{

namespace
{

bool contains(const Text& text, const char* part) { return std::string(text.c_str()).find(part) != std::string::npos; }

struct Outcome {
    Text stopped; // the Text the run ended with; empty when it ran through
    int step = 0; // the step named in it
};

struct Case {
    const char* name;
    std::function<void(Model&, MD_simulator_impl&)> setup;
    double kelvin;
    double time_step_ps;
    const char* expected; // a part of the message; null: the run goes through
    int least_step;       // the first step the run may stop at; 0: it is refused before a step
};

// The step a stopped run names: "The run is stopped at step <n>: ...".
int step_of(const Text& stopped)
{
    const std::string text = stopped.c_str();
    const std::string mark = "The run is stopped at step ";
    const std::size_t at = text.find(mark);
    return at == std::string::npos ? 0 : std::stoi(text.substr(at + mark.size()));
}

// The rows of a table file, and whether each is whole: its eight tab-separated fields.
std::pair<int, bool> table_rows(const Text& file)
{
    std::ifstream in(file.c_str());
    std::string line;
    int rows = 0;
    bool whole = true;
    while (std::getline(in, line)) {
        ++rows;
        whole = whole && std::count(line.begin(), line.end(), '\t') == 7;
    }
    return {rows, whole};
}

void move_atom(Model& model, int i, double x, double y, double z) { model.atom(i).set_position_raw(x, y, z); }

} // namespace

class Hostile_runs_test : public Test
{
public:
    Hostile_runs_test() : Test("correctness") {}

    void run() override
    {
        const Seeded_streams streams(4711);
        Simulation_test_models models;
        const Case cases[] = {
            {"a far too hot request", nullptr, 1e9, 0.001, "was to move", 1},
            {"a time step too long for water", nullptr, 300, 0.004, "farther than the pair lists allow (1 Å)", 1},
            // Heated, its steps fail after some of the monitors' samples.
            {"water heated beyond its time step", nullptr, 2e4, 0.001, "farther than the pair lists allow (1 Å)",
             2 * period},
            {"two waters pressed into each other",
             [](Model& model, MD_simulator_impl&) {
                 // Water 1 a copy of water 0, moved by a little more than an overlap across its plane.
                 const auto at = [&](int i) {
                     return std::array{model.atom(i).x(), model.atom(i).y(), model.atom(i).z()};
                 };
                 const auto o = at(0), h1 = at(1), h2 = at(2);
                 const double a[3] = {h1[0] - o[0], h1[1] - o[1], h1[2] - o[2]};
                 const double b[3] = {h2[0] - o[0], h2[1] - o[1], h2[2] - o[2]};
                 double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
                 const double scale = 0.6 / std::hypot(n[0], n[1], n[2]);
                 for (int i = 0; i < 3; ++i) {
                     const auto p = at(i);
                     move_atom(model, i + 3, p[0] + scale * n[0], p[1] + scale * n[1], p[2] + scale * n[2]);
                 }
             },
             300, 0.001, "The run is stopped at step 1: atom ", 1},
            {"overlapping atoms",
             [](Model& model, MD_simulator_impl&) {
                 move_atom(model, 3, model.atom(0).x() + 0.2, model.atom(0).y(), model.atom(0).z());
             },
             300, 0.001, "The run cannot start: atom 1 (O) and atom 4 (O) overlap, 0.2 Å apart", 0},
            {"a box too small for its cut-off",
             [](Model& model, MD_simulator_impl&) { model.kit().force_field().Rm = 6; }, 300, 0.001,
             "shorter than twice the cut-off of 6 Å", 0},
            {"real water", nullptr, 300, 0.001, nullptr, 0},
            {"hot real water", nullptr, 1500, 0.0005, nullptr, 0},
        };
        for (const Case& c : cases) {
            const Outcome outcome = run_case(c);
            const Text what = Text(c.name) + ": " + outcome.stopped;
            if (c.expected == nullptr) {
                CX_CHECK_MSG(what, outcome.stopped.size() == 0);
            } else {
                CX_CHECK_MSG(what, contains(outcome.stopped, c.expected));
                CX_CHECK_MSG(what, c.least_step == 0 ? outcome.step == 0 : outcome.step >= c.least_step);
            }
            check_tables(c.name, outcome);
            end_sub_test();
        }
    }

private:
    static constexpr int period = 10;
    static constexpr int steps = 300;

    // 27 waters at 1 g/cm³, cut at 4.5 Å, Velocity Verlet with the Bussi thermostat; its
    // monitors write their tables under a prefix of the case and sample every ten steps.
    Outcome run_case(const Case& c)
    {
        Model_impl model;
        make_water_box(model, 27);
        use_pair_list_interaction(model, 4.5);
        MD_simulator_impl& simulator = model.kit().md_simulator();
        simulator.set_method("Velocity_verlet");
        simulator.set_thermostat("Bussi-Donadio-Parrinello");
        Temperature_unit T;
        T.set(c.kelvin, Temperature_unit::name(Temperature_unit::K));
        simulator.set_desired_temperature(T);
        simulator.set_thermostat_enabled(true);
        simulator.set_barostat_enabled(false);
        for (int i = 0; i < simulator.monitor_count(); ++i)
            simulator.monitor(i).set_period(period);
        Duration_unit d(steps * c.time_step_ps);
        d.time_step = c.time_step_ps;
        simulator.set_duration(d);
        Temperature_unit start;
        start.set(300, Temperature_unit::name(Temperature_unit::K));
        set_random_velocities(model, start);
        if (c.setup)
            c.setup(model, simulator);
        set_report_prefix(Text("hostile_") + Text(case_number_++) + "_");
        Outcome outcome;
        try {
            simulator.tune();
            simulator.start();
        } catch (const Text& stopped) {
            outcome.stopped = stopped;
            outcome.step = step_of(stopped);
        }
        tables_.clear();
        for (int i = 0; i < simulator.monitor_count(); ++i)
            if (auto* scalar = dynamic_cast<Collect_scalar*>(&simulator.monitor(i)))
                tables_.push_back({scalar->title(), scalar->sample_total()});
        set_report_prefix("");
        return outcome;
    }

    // Every scalar monitor sampled each period up to the step before the stop (but those that
    // sample only in other runs, the replicas' diffusion), and its table holds those samples in
    // whole rows.
    void check_tables(const char* name, const Outcome& outcome)
    {
        const int done = outcome.stopped.size() == 0 ? steps : outcome.step == 0 ? 0 : outcome.step - 1;
        const Text prefix = report_folder() + "hostile_" + Text(case_number_ - 1) + "_";
        for (const auto& [title, samples] : tables_)
            CX_CHECK_MSG(Text(name) + ", " + title + ": " + Text(samples) + " samples",
                         samples == done / period || (samples == 0 && title != "Temperature"));
        int tables = 0;
        for (const auto& entry : std::filesystem::directory_iterator(report_folder().c_str())) {
            const std::string file = entry.path().string();
            if (file.rfind(prefix.c_str(), 0) != 0 || entry.path().extension() != ".xls")
                continue;
            const auto [rows, whole] = table_rows(file.c_str());
            CX_CHECK_MSG(Text(name) + ", " + file.c_str() + ": " + Text(rows) + " rows",
                         (rows == done / period || rows == 0) && whole);
            tables += rows == done / period;
        }
        CX_CHECK_MSG(Text(name) + ": tables", tables > 0);
    }

    int case_number_ = 0;
    std::vector<std::pair<Text, int>> tables_;
};

namespace
{
Hostile_runs_test hostile_runs_test;
}

} // namespace CX
