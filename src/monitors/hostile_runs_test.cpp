// Hostile runs of a small water box: a model whose atoms overlap, or whose box is too small for
// its cut-off, is refused before a step; a run that goes beyond any real system (a far too hot
// request, a far too long time step, two molecules thrown into each other) stops at the step it
// does, names the atom, and leaves every table with the whole rows of its samples up to that step.
// Runs of real water do not stop.
#include "core/paths.h"
#include "core/system_of_units.h"
#include "forcefield/test_support/molecule_builder.h"
#include "forcefield/test_support/water_box.h"
#include "interactions/list_interactions.h"
#include "model/atom.h"
#include "model/monitor.h"
#include "monitors/collect_scalar.h"
#include "simulation/maxwell_boltzmann.h"
#include "simulation/md_simulator.h"
#include "simulation/test_support/md_fixtures.h"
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
            {"water heated beyond its time step", nullptr, 1e4, 0.001, "farther than the pair lists allow (1 Å)",
             period + 1},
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
        three_waters_with_a_contact();
        end_sub_test();
    }

private:
    static constexpr int period = 10;
    static constexpr int steps = 300;

    // Waters A, B and C in a row, 3 Å apart from O to O, and C turned so that one of its hydrogens
    // lies 0.55 Å from B's oxygen: the run stops at step 1 and names an atom of B or C, at a speed
    // whose kinetic energy the temperature it names can hold.
    void three_waters_with_a_contact()
    {
        Model_impl model;
        model.kit().set_force_field("AMBER94");
        const auto water = [&](double x, double turn) {
            const double c = std::cos(turn), s = std::sin(turn);
            add_molecule(model,
                         {{"O", "OW", x, 0, 0, -0.834},
                          {"H", "HW", x + 0.9572 * c, 0.9572 * s, 0, 0.417},
                          {"H", "HW", x - 0.24 * c - 0.9266 * s, -0.24 * s + 0.9266 * c, 0, 0.417}},
                         {{0, 1}, {0, 2}});
        };
        water(0, 0);
        water(3, 0.7);
        water(4.5, 1.4);
        model.detect_molecules();
        // The program's own method and the protocol's thermostat, as a console run takes them.
        MD_simulator_impl& simulator = prepared(model, 300, 0.003, "rRESPA_4", "Berendsen");
        Text stopped;
        try {
            simulator.tune();
            simulator.start();
        } catch (const Text& text) {
            stopped = text;
        }
        // "...: atom <i> (<element>) was to move <d> Å in a step of 3 fs (<v> Å per fs) ...", or "...: the
        // temperature reached <T> K, ...; the fastest atom, atom <i> ..., moves <d> Å ..." where no
        // drift went beyond 1 Å.
        const std::string text = stopped.c_str();
        const auto number_after = [&](const std::string& mark) {
            const std::size_t at = text.find(mark);
            return at == std::string::npos ? -1.0 : std::stod(text.substr(at + mark.size()));
        };
        const double kelvin = number_after("temperature reached ");
        const double atom = kelvin < 0 ? number_after("step 1: atom ") : number_after("the fastest atom, atom ");
        const std::size_t per_fs = text.find(" Å per fs");
        const double speed = per_fs == std::string::npos ? 0 : std::stod(text.substr(text.rfind('(', per_fs) + 1));
        CX_CHECK_MSG(stopped, step_of(stopped) == 1 && atom >= 4 && atom <= 9);
        // Beyond 1 Å in a step, or ½·m·v² (kcal/mol; m in g/mol, v in Å/fs) within the kinetic energy of 27
        // degrees of freedom at the temperature named.
        const double mass = atom >= 1 && model.atom(int(atom) - 1).element() == Element("O") ? 15.999 : 1.008;
        const double kinetic = 0.5 * mass * speed * speed * 1e7 / 4184;
        CX_CHECK_MSG(stopped, kelvin < 0 ? speed * 3 > 1 && speed * 3 < 100 : kinetic <= 27 * 0.5 * 0.0019872 * kelvin);
        set_report_prefix("");
    }

    // A run by the method and thermostat at the temperature (K) and time step (ps), its monitors
    // sampling every ten steps under a prefix of the case, from velocities of 300 K.
    MD_simulator_impl& prepared(Model& model, double kelvin, double time_step_ps,
                                const char* method = "Velocity_verlet",
                                const char* thermostat = "Bussi-Donadio-Parrinello")
    {
        MD_simulator_impl& simulator = model.kit().md_simulator();
        simulator.set_method(method);
        simulator.set_thermostat(thermostat);
        Temperature_unit T;
        T.set(kelvin, Temperature_unit::name(Temperature_unit::K));
        simulator.set_desired_temperature(T);
        simulator.set_thermostat_enabled(true);
        simulator.set_barostat_enabled(false);
        for (int i = 0; i < simulator.monitor_count(); ++i)
            simulator.monitor(i).set_period(period);
        Duration_unit d(steps * time_step_ps);
        d.time_step = time_step_ps;
        simulator.set_duration(d);
        Temperature_unit start;
        start.set(300, Temperature_unit::name(Temperature_unit::K));
        set_random_velocities(model, start);
        set_report_prefix(Text("hostile_") + Text(case_number_++) + "_");
        return simulator;
    }

    // 27 waters at 1 g/cm³, cut at 4.5 Å, Velocity Verlet with the Bussi thermostat; its
    // monitors write their tables under a prefix of the case and sample every ten steps.
    Outcome run_case(const Case& c)
    {
        Model_impl model;
        make_water_box(model, 27);
        use_pair_list_interaction(model, 4.5);
        MD_simulator_impl& simulator = prepared(model, c.kelvin, c.time_step_ps);
        if (c.setup)
            c.setup(model, simulator);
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
