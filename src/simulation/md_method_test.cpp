// The integrator registry and factory, and the operation sequences of the schemes as the
// subject receives them (time step 1, so fractions arrive unchanged).
#include "core/own.h"
#include "simulation/leapfrog.h"
#include "simulation/md.h"
#include "simulation/mts.h"
#include "simulation/test_support/md_fixtures.h"
#include "testing/test.h"

#include <cmath>
#include <string>

namespace CX
{

namespace
{
// Expects make_md_method(name) to throw a Flaw whose text begins with the given text.
bool fails_with(const Text& name, const Text& beginning)
{
    try {
        Own<MD_method> method(make_md_method(name));
    } catch (const Flaw& flaw) {
        return std::string(flaw.message().c_str()).rfind(beginning.c_str(), 0) == 0;
    }
    return false;
}

// An integrator attached to a run over a recording subject.
struct Recorded_run {
    explicit Recorded_run(const Text& name) : method(make_md_method(name)), md(&subject, &method())
    {
        md.set_time_step(1.0);
    }
    Recording_subject subject;
    Own<MD_method> method;
    MD md;
};
} // namespace

class MD_method_registry_test : public Test
{
public:
    MD_method_registry_test() : Test("correctness") {}

    void run() override
    {
        exact_set_in_order();
        factory();
        failures();
    }

private:
    void exact_set_in_order()
    {
        const char* expected[][3] = {
            {"Position_leapfrog", "Position leapfrog", "Position leapfrog"},
            {"Velocity_leapfrog", "Velocity leapfrog", "Velocity leapfrog"},
            {"Position_verlet", "Position Verlet", "Position Verlet"},
            {"Velocity_verlet", "Velocity Verlet", "Velocity Verlet"},
            {"Verlet", "Verlet", "Verlet"},
            {"MTS_MD", "Multiple time step", "MTS"},
            {"MTS_VV", "Multiple time step V.V.", "MTS VV"},
            {"rRESPA_4", "rRESPA 4-level", "rRESPA 4"},
            {"rRESPA_5", "rRESPA 5-level", "rRESPA 5"},
            {"rRESPA_8", "rRESPA 8-level", "rRESPA 8"},
            {"Shuffled", "Shuffled", "Shuffled"},
            {"MTS_VP", "Multiple time step V.P.", "MTS VP"},
            {"OPVL", "Optimized Position Verlet-Like", "OPVL"},
            {"OVVL", "Optimized Velocity Verlet-Like", "OVVL"},
            {"VEFRL", "Velocity Extended Forest-Ruth-Like", "VEFRL"},
            {"PEFRL", "Position Extended Forest-Ruth-Like", "PEFRL"},
            {"Classic_Euler", "Classic Euler", "Euler"},
            {"Position_Euler", "Position Euler", "Euler-P"},
            {"Velocity_Euler", "Velocity Euler", "Euler-V"},
            {"HMC", "Hybrid Monte Carlo", "HMC"},
            {"ATHMC", "Adaptive Temperature Hybrid Monte Carlo", "ATHMC"},
        };
        const std::vector<MD_method_entry>& entries = md_methods();
        CX_CHECK_EQUAL(entries.size(), 21, 0.5);
        for (std::size_t i = 0; i < entries.size() && i < 21; ++i) {
            const MD_method_info& info = entries[i].info;
            const Text name = expected[i][0];
            CX_CHECK_MSG(name, name == info.class_name && Text(expected[i][1]) == info.description &&
                                   Text(expected[i][2]) == info.short_name);
            // Every integrator answers with its own entry's names.
            CX_CHECK_MSG(name, name == entries[i].prototype->class_name() &&
                                   Text(expected[i][1]) == entries[i].prototype->description() &&
                                   Text(expected[i][2]) == entries[i].prototype->short_name());
        }
        // The performance panel forces the pair lists on for the multiple-time-step schemes.
        CX_CHECK(md_method_entry("rRESPA_4").info.multiple_time_step &&
                 md_method_entry("MTS_MD").info.multiple_time_step &&
                 !md_method_entry("Velocity_verlet").info.multiple_time_step);
        CX_CHECK(md_method_entry("PEFRL").info.order == 4 && md_method_entry("Position_Euler").info.order == 1);
        end_sub_test();
    }

    void factory()
    {
        Own<MD_method> a(make_md_method("rRESPA_4"));
        Own<MD_method> b(make_md_method("rRESPA_4"));
        CX_CHECK(&a() != &b() && &a() != md_method_entry("rRESPA_4").prototype);
        const rRESPA_4& r = dynamic_cast<const rRESPA_4&>(a());
        CX_CHECK(r.c0 == 3 && r.S == 3.0 && r.R == 2.5 && r.list_period == 4 && r.list_skin == 1.0 && r.c2 == 1 &&
                 r.c3 == 2 && r.list_period_3 == 16 && r.list_period_4 == 64 && r.R3 == 5.0 && r.skin_3 == 2.0 &&
                 r.skin_4 == 4.0);
        CX_CHECK_EQUAL(r.xi(), 0.1931833275037836, 1e-17);
        // A clone has its class's defaults, not the state of the object it came from.
        dynamic_cast<rRESPA_4&>(b()).c0 = 7;
        Own<MD_method> c(b().clone());
        CX_CHECK(dynamic_cast<rRESPA_4&>(c()).c0 == 3);
        end_sub_test();
    }

    void failures()
    {
        CX_CHECK(fails_with("rrespa_4", "rrespa_4 - no such algorithm. Did you mean rRESPA_4?"));
        CX_CHECK(fails_with("", " - no such algorithm."));
        end_sub_test();
    }
};

class Integrator_sequence_test : public Test
{
public:
    Integrator_sequence_test() : Test("correctness") {}

    void run() override
    {
        every_level_moves_one_step();
        rRESPA_4_step();
        radii_and_skins_by_level();
        list_schedules();
        single_level_counts();
        omelyan_sequences();
        busy_guard();
    }

private:
    // In every step of every scheme the drifts, and the kicks of each level, add up to one
    // time step.
    void every_level_moves_one_step()
    {
        for (const MD_method_entry& entry : md_methods()) {
            if (entry.info.stochastic)
                continue;
            Recorded_run run(entry.info.class_name);
            run.method().start();
            run.subject.calls.clear();
            run.method().step();
            const Text name = entry.info.class_name;
            CX_CHECK_MSG(name + " drift", std::fabs(run.subject.total("drift") - 1) < 1e-12);
            for (int k = 0; k < force_level_count; ++k) {
                const Force_level h = force_level(k);
                if (run.subject.count("kick", h) > 0)
                    CX_CHECK_MSG(name + " kick " + Text(h), std::fabs(run.subject.total("kick", h) - 1) < 1e-12);
            }
        }
        end_sub_test();
    }

    void rRESPA_4_step()
    {
        Recorded_run run("rRESPA_4");
        run.method().start();
        run.subject.calls.clear();
        run.method().step();
        const Recording_subject& s = run.subject;
        CX_CHECK(s.count("drift") == 6 && std::fabs(s.total("drift") - 1) < 1e-12);
        CX_CHECK(s.count("kick", level_4) == 2 && s.count("kick", level_3) == 4 &&
                 s.count("kick", bonded_level) == 12 && s.count("kick", level_2) == 0);
        CX_CHECK(s.count("F", bonded_level) == 6 && s.count_F(level_3, 5.0, 3.0) == 2 && s.count("F", level_4) == 1 &&
                 s.count("F", level_2) == 0);
        CX_CHECK(s.count("zero_virial") == 1);
        // A fraction of a step is not counted.
        dynamic_cast<rRESPA_4&>(run.method()).step(0.5);
        CX_CHECK(run.method().step_counter == 1);
        end_sub_test();
    }

    // Every list and switched force of a scheme takes its level's radius and skin from the fields
    // the panels set, through the first steps of a run (lists of every level rebuilt each step).
    void radii_and_skins_by_level()
    {
        struct Expected {
            double radius, skin; // radius 0: built whole
        };
        struct Scheme {
            const char* name;
            void (*set)(MD_method&);
            std::vector<std::pair<Force_level, Expected>> levels;
        };
        const Scheme schemes[] = {
            {"rRESPA_4",
             [](MD_method& m) {
                 auto& r = dynamic_cast<rRESPA_4&>(m);
                 r.c2 = 2, r.R = 2.25, r.R3 = 4.75, r.list_skin = 0.75, r.skin_3 = 1.25, r.skin_4 = 3.5;
             },
             {{level_4, {0, 3.5}}, {level_3, {4.75, 1.25}}, {level_2, {2.25, 0.75}}}},
            {"rRESPA_5",
             [](MD_method& m) {
                 auto& r = dynamic_cast<rRESPA_5&>(m);
                 r.R = 2.5, r.R10 = 4.5, r.R11 = 7.5, r.list_skin = 1.25, r.skin_10 = 1.75, r.skin_11 = 2.5,
                 r.skin_12 = 5.5;
             },
             {{level_12, {0, 5.5}}, {level_11, {7.5, 2.5}}, {level_10, {4.5, 1.75}}, {level_9, {2.5, 1.25}}}},
            {"rRESPA_8",
             [](MD_method& m) {
                 auto& r = dynamic_cast<rRESPA_8&>(m);
                 r.R = 3.0, r.list_skin = 0.25;
                 r.radii = {0, 0, 0, 3.5, 4.0, 4.5, 5.0, 5.5};
                 r.skins = {0, 0, 0, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75};
             },
             {{level_8, {0, 1.75}},
              {level_7, {5.5, 1.5}},
              {level_6, {5.0, 1.25}},
              {level_5, {4.5, 1.0}},
              {level_4, {4.0, 0.75}},
              {level_3, {3.5, 0.5}},
              {level_2, {3.0, 0.25}}}},
            {"MTS_VV",
             [](MD_method& m) { dynamic_cast<MTS&>(m).R = 4.25; },
             {{level_1, {0, 2.0}}, {bonded_level, {4.25, 2.0}}, {level_2, {4.25, 2.0}}}},
        };
        for (const Scheme& scheme : schemes) {
            Recorded_run run(scheme.name);
            scheme.set(run.method());
            run.subject.moved = 100;
            run.method().start();
            for (int k = 0; k < 3; ++k)
                run.method().step();
            for (const auto& [h, expected] : scheme.levels) {
                const Text name = Text(scheme.name) + " level " + Text(h);
                // Lists, and forces switched at a radius (F of a whole level has none).
                int uses = 0, wrong = 0;
                for (const Subject_call& call : run.subject.calls) {
                    if (call.h != h)
                        continue;
                    if (call.op == "list")
                        ++uses, wrong += call.a != expected.radius || call.b != expected.skin;
                    else if (call.op == "F" && call.a != 0)
                        ++uses, wrong += call.a != expected.radius;
                }
                CX_CHECK_MSG(name + ": " + Text(uses) + " uses, " + Text(wrong) + " wrong", uses >= 4 && wrong == 0);
            }
        }
        end_sub_test();
    }

    // The step in which each scheme rebuilds its lists, among the first steps of a run.
    static std::vector<int> list_steps(const Text& name, Force_level h, int steps, double moved = 0)
    {
        Recorded_run run(name);
        run.subject.moved = moved;
        run.method().start();
        std::vector<int> found;
        for (int k = 1; k <= steps; ++k) {
            run.subject.calls.clear();
            run.method().step();
            if (run.subject.count("list", h) > 0)
                found.push_back(k);
        }
        return found;
    }

    void list_schedules()
    {
        CX_CHECK((list_steps("Position_verlet", all_levels, 130) == std::vector<int>{1, 65, 129}));
        CX_CHECK((list_steps("Velocity_Euler", all_levels, 130) == std::vector<int>{1, 65, 129}));
        CX_CHECK((list_steps("MTS_VV", level_1, 130) == std::vector<int>{1, 65, 129}));
        CX_CHECK((list_steps("MTS_VP", level_1, 130) == std::vector<int>{64, 128}));
        CX_CHECK((list_steps("rRESPA_8", level_2, 10) == std::vector<int>{1, 5, 9}));
        // rRESPA_4 counts first: the hint-4 and hint-3 lists at counter 64, not the hint-2 list
        // while c2 is 1.
        CX_CHECK((list_steps("rRESPA_4", level_4, 130) == std::vector<int>{64, 128}));
        CX_CHECK((list_steps("rRESPA_4", level_3, 40) == std::vector<int>{16, 32}));
        CX_CHECK(list_steps("rRESPA_4", level_2, 70).empty());
        CX_CHECK(list_steps("Shuffled", force_level(-1), 70).empty());
        // Once an atom has moved more than half a list's skin since its build, the list is
        // rebuilt at once, whatever the period: every step here.
        const std::vector<int> every_step{1, 2, 3, 4};
        const struct {
            const char* method;
            Force_level h;
            double half_skin;
        } moving[] = {{"Velocity_verlet", all_levels, 1.0},
                      {"Position_leapfrog", all_levels, 1.0},
                      {"MTS_VV", level_1, 1.0},
                      {"rRESPA_4", level_4, 2.0},
                      {"rRESPA_4", level_3, 1.0},
                      {"rRESPA_5", level_9, 0.75},
                      {"rRESPA_8", level_2, 0.25}};
        for (const auto& m : moving) {
            const Text name = Text(m.method) + " hint " + Text(m.h);
            CX_CHECK_MSG(name, list_steps(m.method, m.h, 4, m.half_skin + 0.01) == every_step);
            CX_CHECK_MSG(name + " within half the skin", list_steps(m.method, m.h, 4, m.half_skin) != every_step);
        }
        // MTS_VV rebuilds in the middle sub-step, index (c0 − 1)/2 = 4.
        Recorded_run vv("MTS_VV");
        vv.method().start();
        vv.subject.calls.clear();
        vv.method().step();
        int drifts_before_list = 0;
        for (const Subject_call& call : vv.subject.calls) {
            if (call.op == "list")
                break;
            drifts_before_list += call.op == "drift";
        }
        CX_CHECK(drifts_before_list == 5);
        Recorded_run shuffled("Shuffled");
        shuffled.method().start();
        for (int k = 0; k < 5; ++k)
            shuffled.method().step();
        CX_CHECK(shuffled.method().step_counter == 0);
        end_sub_test();
    }

    void single_level_counts()
    {
        // A run of n steps of position Verlet: n + 1 force evaluations, 2n half drifts, n kicks.
        Recorded_run pv("Position_verlet");
        pv.md.steps = 5;
        pv.md.run();
        CX_CHECK(pv.subject.count("F", all_levels) == 6 && pv.subject.count("drift") == 10 &&
                 pv.subject.count("kick") == 5);
        // Velocity leapfrog, whose start and finish complete a step of their own, drifts n whole
        // steps in a run of n: none in start, one in each of its n − 1 steps, one in finish.
        Recorded_run vl("Velocity_leapfrog");
        vl.md.steps = 5;
        vl.md.run();
        CX_CHECK(vl.subject.count("drift") == 5 && std::fabs(vl.subject.total("drift") - 5) < 1e-12);
        // A leapfrog run of no steps neither starts nor finishes.
        Recorded_run pl("Position_leapfrog");
        pl.md.steps = 0;
        pl.md.run();
        CX_CHECK(pl.md.step_count() == -1 && pl.subject.calls.empty());
        // A half step of velocity Verlet still counts.
        Recorded_run vv("Velocity_verlet");
        vv.method().start();
        vv.method().step_counter = 1; // no list rebuild in this step
        vv.subject.calls.clear();
        dynamic_cast<Velocity_verlet&>(vv.method()).step(0.5);
        CX_CHECK_MSG(vv.subject.trace(), vv.subject.trace() == "lock(true) kick(0.25,13) drift(0.5) F(13) "
                                                               "kick(0.25,13) lock(false)");
        CX_CHECK(vv.method().step_counter == 2);
        // Starting again resets the counter.
        vv.method().start();
        CX_CHECK(vv.method().step_counter == 0);
        end_sub_test();
    }

    void omelyan_sequences()
    {
        Recorded_run ovvl("OVVL");
        ovvl.method().start();
        ovvl.method().step_counter = 1; // no list rebuild in this step
        ovvl.subject.calls.clear();
        ovvl.method().step();
        CX_CHECK_MSG(ovvl.subject.trace(),
                     ovvl.subject.trace() == "lock(true) kick(0.1931833275,13) drift(0.5) F(13) "
                                             "kick(0.613633345,13) drift(0.5) F(13) kick(0.1931833275,13) lock(false)");
        auto negative = [](const Text& name, const Text& op, double value) {
            Recorded_run run(name);
            run.method().start();
            run.subject.calls.clear();
            run.method().step();
            int n = 0;
            for (const Subject_call& call : run.subject.calls)
                n += call.op == op && std::fabs(call.a - value) < 1e-15;
            return n;
        };
        CX_CHECK(negative("VEFRL", "kick", -1.800382605392986) == 1);
        CX_CHECK(negative("VEFRL", "drift", -0.02094333910398989) == 2);
        CX_CHECK(negative("PEFRL", "drift", -0.0662645826698185) == 2);
        CX_CHECK(negative("PEFRL", "kick", -0.2123418310626054) == 2);
        end_sub_test();
    }

    // A step inside an outer busy mark neither locks nor unlocks the run.
    void busy_guard()
    {
        Recorded_run run("Velocity_verlet");
        run.method().start();
        run.subject.locked = true;
        run.subject.calls.clear();
        run.method().step();
        CX_CHECK(run.subject.count("lock(true)") == 0 && run.subject.count("lock(false)") == 0 && run.subject.locked);
        end_sub_test();
    }
};

namespace
{
MD_method_registry_test md_method_registry_test;
Integrator_sequence_test integrator_sequence_test;
} // namespace

} // namespace CX
