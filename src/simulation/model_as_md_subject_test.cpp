// The model as MD subject: level-13 forces are minus the gradient of its energy (every force
// part counted once), wrong hints, drift limits, kicks in one pass, stores, velocity refreshes, force capping,
// force-field problems, list storage passed to a new subject, list moves; and the atom-group subject on a harmonic
// dimer over one period.
#include "simulation/atom_group_as_md_subject.h"
#include "simulation/model_as_md_subject.h"

#include "core/system_of_units.h"
#include "forcefield/force_field.h"
#include "forcefield/test_support/molecule_builder.h"
#include "forcefield/test_support/water_box.h"
#include "interactions/composite_interaction.h"
#include "interactions/restraints.h"
#include "interactions/test_support/finite_differences.h"
#include "model/model_measures.h"
#include "nonbonded/group_cache.h"
#include "simulation/maxwell_boltzmann.h"
#include "simulation/nose_hoover_thermostats.h"
#include "simulation/test_support/md_fixtures.h"
#include "testing/expected_flaw.h"
#include "testing/log_capture.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"
#include "testing/text_checks.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>
#include <vector>

namespace CX
{

namespace
{
// Counts the model's listener calls of each hint.
class Move_counter : public Command_1<Model_event::Hint>
{
public:
    explicit Move_counter(int* moves) : moves_(moves) {}
    void execute(Model_event::Hint hint) override
    {
        if (hint == Model_event::positions_changed)
            ++*moves_;
    }

private:
    int* moves_;
};

Vector_3D_impl velocity(Model& model, int i) { return model.atom(i).kit().velocity(); }

bool same(const Vector_3D& a, const Vector_3D& b, double sign = 1)
{
    return a.x() == sign * b.x() && a.y() == sign * b.y() && a.z() == sign * b.z();
}

bool same(const Point_3D& a, const Point_3D& b) { return a.x() == b.x() && a.y() == b.y() && a.z() == b.z(); }
} // namespace

class Model_as_md_subject_test : public Test
{
public:
    Model_as_md_subject_test() : Test("correctness") {}

    void run() override
    {
        Simulation_test_models models;
        forces_are_the_gradient();
        end_sub_test();
        bonded_level_from_records();
        end_sub_test();
        kick_takes_the_new_bonded_forces();
        end_sub_test();
        wrong_hints();
        end_sub_test();
        kicks_and_drifts();
        end_sub_test();
        kicks_in_one_pass();
        end_sub_test();
        stores_and_velocities();
        end_sub_test();
        large_forces_capped_once();
        levels_cap_their_own_forces();
        end_sub_test();
        force_field_problems();
        end_sub_test();
        isokinetic_kicks_follow_the_driving_thermostat();
        end_sub_test();
        list_storage_passes_on();
        end_sub_test();
        list_moves();
        end_sub_test();
    }

private:
    static void make_molecules(Model& model)
    {
        model.kit().set_force_field("AMBER94");
        add_methylacetamide(model);
        add_waters(model);
    }

    // B0 + B4 after F(13) against central differences of U, in and out of the interaction
    // set's hold; F(0) alone gives the same bonded level.
    void forces_are_the_gradient()
    {
        Model_impl model;
        make_molecules(model);
        Model_as_md_subject subject(&model);
        // A held interaction set keeps the positions in its records, where an integrator's drift
        // moves them: the records take the atoms' positions before each energy.
        auto take_positions = [&] {
            for (int i = 0; i < model.atom_count(); ++i)
                if (Atom_record* r = subject.is_locked() ? record_of(model.atom(i)) : nullptr)
                    r->x = model.atom(i).x(), r->y = model.atom(i).y(), r->z = model.atom(i).z();
        };
        for (bool held : {false, true}) {
            subject.lock(held);
            const Force_mismatch worst = compare_forces(
                model,
                [&] {
                    take_positions();
                    return subject.U();
                },
                [&] {
                    subject.F(all_levels);
                    const Level_forces& l = subject.level_forces();
                    for (int i = 0; i < model.atom_count(); ++i) {
                        const Level_buffer& b0 = l[Level_forces::B0];
                        const Level_buffer& b4 = l[Level_forces::B4];
                        model.atom(i).kit().set_force(
                            Vector_3D_impl(b0.x[i] + b4.x[i], b0.y[i] + b4.y[i], b0.z[i] + b4.z[i]));
                    }
                });
            CX_CHECK_MSG(Text("held ") + Text(held) + ": atom " + Text(worst.atom) + " difference " +
                             Text(worst.difference, 12),
                         forces_agree(worst));
            take_positions();
            subject.lock(false);
        }
        subject.F(all_levels);
        const Level_buffer bonded = subject.level_forces()[Level_forces::B0];
        subject.F(bonded_level);
        const Level_buffer& b0 = subject.level_forces()[Level_forces::B0];
        double difference = 0;
        for (int i = 0; i < model.atom_count(); ++i)
            difference += std::fabs(bonded.x[i] - b0.x[i]) + std::fabs(bonded.y[i] - b0.y[i]);
        CX_CHECK_EQUAL(difference, 0.0, 1e-9);
        CX_CHECK(subject.degrees_of_freedom() == 3.0 * model.atom_count());
    }

    // Held, F(0) takes from the records the bonded level that F(13) gives, bit for bit, where the
    // water model's terms alone write part 1 and where other terms write more parts on the first
    // atoms (F(0) then clears part 1 alone on the waters after them); without its virial, the same.
    void bonded_level_from_records()
    {
        const struct {
            const char* name;
            void (*make)(Model&);
            unsigned first_parts, last_parts;
        } cases[] = {{"water box", [](Model& m) { make_water_box(m, 27); }, force_part(1), force_part(1)},
                     {"molecules", make_molecules, every_force_part, force_part(1)}};
        for (const auto& c : cases) {
            Model_impl model;
            c.make(model);
            Model_as_md_subject subject(&model);
            subject.lock(true);
            subject.F(all_levels);
            const Level_buffer bonded = subject.level_forces()[Level_forces::B0];
            subject.F(bonded_level);
            const Atom_force_parts parts = model.kit().interaction().local_force_parts();
            CX_CHECK_MSG(c.name, parts.of(0) == c.first_parts && parts.of(model.atom_count() - 1) == c.last_parts);
            const Level_buffer& b0 = subject.level_forces()[Level_forces::B0];
            const auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
                return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
            };
            CX_CHECK_MSG(c.name, same(bonded.x, b0.x) && same(bonded.y, b0.y) && same(bonded.z, b0.z));
            // Without the virial: the same forces, the virial left as it was; F(0) adds it.
            Interaction& set = model.kit().interaction();
            subject.zero_virial();
            subject.F_without_virial(bonded_level);
            CX_CHECK_MSG(c.name, same(bonded.x, b0.x) && same(bonded.y, b0.y) && same(bonded.z, b0.z));
            CX_CHECK_MSG(c.name, set.virial() == 0);
            subject.F(bonded_level);
            CX_CHECK_MSG(c.name, set.virial() != 0);
            subject.lock(false);
        }
    }

    // After the atoms moved, with a pair level evaluated in between, the kick takes the new bonded
    // forces, those that a new evaluation gives.
    void kick_takes_the_new_bonded_forces()
    {
        Model_impl model;
        make_molecules(model);
        Temperature_unit T;
        T.set(300, Temperature_unit::name(Temperature_unit::K));
        set_random_velocities(model, T);
        Model_as_md_subject subject(&model);
        subject.start();
        subject.lock(true);
        subject.list(level_4, 2.0);
        subject.F(bonded_level);
        const Level_buffer before = subject.level_forces()[Level_forces::B0];
        subject.drift(0.1);
        subject.F(bonded_level);
        subject.F(level_4);
        subject.kick(0.1, bonded_level);
        const Level_buffer kicked = subject.level_forces()[Level_forces::B0];
        subject.F(bonded_level);
        const Level_buffer& now = subject.level_forces()[Level_forces::B0];
        CX_CHECK(kicked.x == now.x && kicked.y == now.y && kicked.z == now.z);
        CX_CHECK(kicked.x != before.x);
        subject.lock(false);
        subject.finish();
    }

    // A new subject takes an earlier one's list storage emptied: its lists start empty and come
    // out as the earlier ones did; the earlier subject keeps none.
    void list_storage_passes_on()
    {
        Model_impl model;
        make_molecules(model);
        Model_as_md_subject earlier(&model), later(&model);
        earlier.list(level_4, 2.0);
        earlier.list(level_3, 4.0, 1.0);
        const int blocks = earlier.list_size(level_4), records = earlier.list_size(level_3);
        later.take_list_storage(earlier);
        CX_CHECK(blocks > 0 && records > 0);
        CX_CHECK(later.list_size(level_4) == 0 && later.list_size(level_3) == 0 && earlier.list_size(level_4) == 0 &&
                 earlier.list_size(level_3) == 0);
        later.list(level_4, 2.0);
        later.list(level_3, 4.0, 1.0);
        CX_CHECK(later.list_size(level_4) == blocks && later.list_size(level_3) == records);
    }

    // The move since a list's build follows the atoms however they were moved, asked once or
    // again, and starts from nothing at the next build (the waters' rule adds 1e-6 Å for the
    // rounding of its build).
    void list_moves()
    {
        Model_impl model;
        make_molecules(model);
        Model_as_md_subject subject(&model);
        subject.list(level_4, 2.0);
        CX_CHECK_EQUAL(subject.largest_move(level_4), 0.0, 2e-6);
        const Point_3D_impl p = model.atom(0).position();
        for (double shift : {0.3, 0.5}) {
            model.atom(0).set_position_raw(p.x() + shift, p.y(), p.z());
            CX_CHECK_EQUAL(subject.largest_move(level_4), shift, 1e-9);
            CX_CHECK_EQUAL(subject.largest_move(level_4), shift, 1e-9);
        }
        subject.list(level_4, 2.0);
        CX_CHECK_EQUAL(subject.largest_move(level_4), 0.0, 2e-6);
    }

    void wrong_hints()
    {
        Model_impl model;
        make_molecules(model);
        Model_as_md_subject subject(&model);
        // The place of the failure goes to the log, for the program's developers; the user is
        // told the failure itself, by whoever started the work.
        Standard_output_capture shown;
        Log_capture log;
        const auto flaw_of = [](const std::function<void()>& call) {
            try {
                call();
            } catch (const Flaw& flaw) {
                return flaw.message();
            }
            return Text();
        };
        struct Case {
            std::function<void()> call;
            const char* message;
        } cases[] = {
            {[&] { subject.F(level_3); }, "Model_as_md_subject::F - Wrong hint"},
            {[&] { subject.F(level_2); }, "Model_as_md_subject::F - Wrong hint"},
            {[&] { subject.F(level_8, 5, 1); }, "Model_as_md_subject::F - Wrong hint"},
            {[&] { subject.list(level_8, 5, 1); }, "Model_as_md_subject::list - Wrong hint"},
            {[&] { subject.list(bonded_level, 1); }, "Model_as_md_subject::list - Wrong hint"},
            {[&] { subject.list(force_level(14), 1); }, "Model_as_md_subject::list - Wrong hint"},
        };
        for (Case& c : cases)
            CX_CHECK_MSG(c.message, text_has(flaw_of(c.call), c.message));
        CX_CHECK(text_has(log.text(), "Model_as_md_subject::list (Hint 8, double R=5, double skin=1)"));
        CX_CHECK(text_has(log.text(), "Model_as_md_subject::F (Hint 3)"));
        CX_CHECK_MSG(shown.text(), shown.text().size() == 0);
        // F(12) fills B5; F(13, R, S) evaluates but keeps nothing.
        subject.F(level_12);
        CX_CHECK(subject.level_forces()[Level_forces::B5].size() == model.atom_count());
        CX_CHECK(subject.level_forces()[Level_forces::B4].empty());
        subject.F(all_levels, 5, 1);
        CX_CHECK(subject.level_forces()[Level_forces::B4].empty() && subject.level_forces()[Level_forces::B0].empty());
    }

    void kicks_and_drifts()
    {
        Model_impl model;
        make_molecules(model);
        Model_as_md_subject subject(&model);
        subject.F(all_levels);
        model.atom(1).kit().set_frozen(true);
        const Vector_3D_impl before = velocity(model, 0);
        for (Force_level h : {level_9, level_10, level_11, level_12, force_level(-1), force_level(14)})
            subject.kick(1.0, h);
        CX_CHECK(same(velocity(model, 0), before));
        // v += dt·F/m with F = B4 + B0; frozen atoms keep their velocity.
        subject.kick(0.01, all_levels);
        const Level_forces& l = subject.level_forces();
        const double m = model.atom(0).own_mass();
        const double expected = 0.01 * (l[Level_forces::B0].x[0] + l[Level_forces::B4].x[0]) / m;
        CX_CHECK_EQUAL(velocity(model, 0).x() - before.x(), expected, 1e-12 * (1 + std::fabs(expected)));
        CX_CHECK(velocity(model, 1).squared_length() == 0);
        // A drift never moves an atom by more than 1 Å, whichever its place among the atoms, and
        // frozen atoms stay.
        model.atom(0).kit().set_velocity(3, 0, 0);
        model.atom(1).kit().set_velocity(3, 0, 0);
        const double x0 = model.atom(0).x(), x1 = model.atom(1).x();
        const struct {
            int atom;
            Vector_3D_impl velocity, move;
        } others[] = {{5, {0, 2, -2}, {0, std::sqrt(0.5), -std::sqrt(0.5)}}, {7, {0, 0, 0.5}, {0, 0, 0.5}}};
        std::vector<Point_3D_impl> starts;
        for (const auto& c : others) {
            model.atom(c.atom).kit().set_velocity(c.velocity);
            starts.push_back(model.atom(c.atom).position());
        }
        subject.drift(1.0);
        CX_CHECK_EQUAL(model.atom(0).x() - x0, 1.0, 1e-12);
        CX_CHECK(model.atom(1).x() == x1);
        for (std::size_t k = 0; k < std::size(others); ++k) {
            const Point_3D_impl now(model.atom(others[k].atom).position());
            const Vector_3D_impl& move = others[k].move;
            CX_CHECK_MSG("atom " + Text(others[k].atom),
                         std::hypot(now.x() - starts[k].x() - move.x(), now.y() - starts[k].y() - move.y(),
                                    now.z() - starts[k].z() - move.z()) < 1e-12);
        }
        // Inside a hold of the interaction set the working positions move, and the atoms have them
        // after the release.
        subject.lock(true);
        subject.drift(0.1);
        subject.lock(false);
        CX_CHECK_EQUAL(model.atom(0).x() - x0, 1.3, 1e-12);
        // AMTS with dt = 0 changes nothing; update(false) without a view still tells the listeners.
        const double x = model.atom(2).x();
        subject.AMTS_update(0, 1, 0);
        CX_CHECK(model.atom(2).x() == x);
        int moves = 0;
        model.kit().events().add(new Move_counter(&moves));
        subject.update(false);
        CX_CHECK(moves == 1);
    }

    // Kicks made with a drift in one pass, some of them the same kick again, end where the same
    // kicks and drift made one call at a time end, bit for bit, with the large-force switch on
    // and off; a frozen atom stays where it is with its velocity.
    void kicks_in_one_pass()
    {
        Model_impl model;
        make_molecules(model);
        Model_as_md_subject subject(&model);
        set_random_velocities(model, Temperature_unit());
        const int frozen = 2;
        model.atom(frozen).kit().set_velocity(1, 2, 3);
        model.atom(frozen).kit().set_frozen(true);
        const Point_3D_impl at(model.atom(frozen).position());
        subject.F(all_levels);
        subject.keep_configuration(2);
        subject.keep_velocities(2);
        const Kick kicks[] = {{0.02, bonded_level}, {0.02, bonded_level}, {0.01, level_4},
                              {0.01, all_levels},   {0.01, all_levels},   {0.02, bonded_level}};
        const auto state = [&] {
            std::vector<double> values;
            for (int i = 0; i < model.atom_count(); ++i) {
                const Vector_3D_impl v = velocity(model, i);
                const Point_3D_impl p(model.atom(i).position());
                values.insert(values.end(), {v.x(), v.y(), v.z(), p.x(), p.y(), p.z()});
            }
            return values;
        };
        const std::vector<double> start = state();
        const auto end = [&](bool together) {
            subject.restore_configuration(2);
            subject.restore_velocities(2);
            if (together) {
                subject.kicks_then_drift(kicks, static_cast<int>(std::size(kicks)), true, 0.05);
            } else {
                for (const Kick& k : kicks)
                    subject.kick(k.dt, k.h);
                subject.drift(0.05);
            }
            subject.end_step();
            return state();
        };
        for (bool capped : {false, true}) {
            subject.set_cut_large_forces(capped);
            const std::vector<double> together = end(true), apart = end(false);
            subject.set_cut_large_forces(false);
            const Text label = capped ? "capped" : "not capped";
            CX_CHECK_MSG(label, together == apart && together != start);
            CX_CHECK_MSG(label, same(model.atom(frozen).position(), at) &&
                                    same(velocity(model, frozen), Vector_3D_impl(1, 2, 3)));
        }
    }

    void stores_and_velocities()
    {
        Model_impl model;
        make_molecules(model);
        Model_as_md_subject subject(&model);
        set_random_velocities(model, Temperature_unit());
        // 7 and 1 both address the default store; 2 is its own.
        subject.keep_configuration(7);
        subject.keep_velocities(2);
        const Point_3D_impl p(model.atom(3).position());
        const Vector_3D_impl v = velocity(model, 3);
        model.atom(3).kit().set_velocity(1, 2, 3);
        subject.drift(0.1);
        subject.restore_configuration(1);
        subject.restore_velocities(2);
        CX_CHECK(same(model.atom(3).position(), p) && same(velocity(model, 3), v));
        subject.reverse_velocities();
        CX_CHECK(same(velocity(model, 3), v, -1));
        // The virial kept is restored with zero components.
        subject.F(all_levels);
        subject.keep_virial();
        const double w = model.kit().interaction().virial();
        subject.zero_virial();
        subject.restore_virial();
        double x, y, z;
        CX_CHECK(model.kit().interaction().virial(x, y, z) == w && x == 0 && y == 0 && z == 0);
        // An angle of 0 keeps the velocities but removes the motion of the mass centre.
        for (int i = 0; i < model.atom_count(); ++i)
            model.atom(i).kit().set_velocity(velocity(model, i).x() + 0.5, velocity(model, i).y(), 0);
        subject.refresh_velocities(Temperature_unit(), 0);
        Point_3D_impl centre;
        Vector_3D_impl drift;
        Mass_centre(model, model.kit().atom_settings).compute(centre, nullptr, &drift);
        CX_CHECK_EQUAL(drift.length(), 0.0, 1e-12);
        CX_CHECK_EQUAL(velocity(model, 3).z(), 0.0, 1e-12);
    }

    // In a locked run, a spring force of 2000 kcal/(mol·Å) is kicked as 2000·0.1/4 = 50 and slows
    // the atom to 0.9 of its velocity while the large-force switch is on, through the bonded and
    // the all-forces levels alike; the first capped atom of the subject writes the warning, with
    // the factor 0.25. With the switch off the full force is kicked.
    void large_forces_capped_once()
    {
        struct Case {
            Force_level h;
            bool cap;
            double kicked, slowed;
        };
        for (const Case c :
             {Case{all_levels, true, 50, 0.9}, Case{bonded_level, true, 50, 0.9}, Case{all_levels, false, 2000, 1}}) {
            Model_impl model;
            // Far apart: the spring's force is all there is.
            add_molecule(model, {{"Ar", "0", 0, 0, 0, 0}, {"Ar", "0", 50, 0, 0, 0}}, {});
            model.kit().interaction().add(new Harmonic_potential(model.atom(0), model.atom(1), 50 - 1000.0 / 500, 500));
            Model_as_md_subject subject(&model);
            subject.start();
            subject.lock(true);
            model.atom(0).kit().set_velocity(1, 0, 0);
            Log_capture log;
            subject.set_cut_large_forces(c.cap);
            const double dt = 0.01;
            subject.F(c.h);
            subject.kick(dt, c.h);
            subject.lock(false);
            subject.finish();
            const Text label = "hint " + Text(c.h) + (c.cap ? " capped" : " not capped");
            const double kicked = (velocity(model, 0).x() - c.slowed) * model.atom(0).own_mass() / dt;
            CX_CHECK_MSG(label, std::fabs(kicked - c.kicked) < 1e-6 * c.kicked);
            CX_CHECK_EQUAL(velocity(model, 1).x() * model.atom(1).own_mass() / dt, -c.kicked, 1e-6 * c.kicked);
            CX_CHECK_MSG(label, text_has(log.text(), "!!! Force on atom 0") == c.cap &&
                                    text_has(log.text(), "scaled by 0.25") == c.cap);
            CX_CHECK_MSG(label, !text_has(log.text(), "!!! Force on atom 1"));
        }
    }

    // Held, a level clears only the force parts it reads, and the others keep other levels' forces:
    // the cap slows an atom after a level exactly when that level's own force on it is over the cap.
    // Two waters nearly on top of each other (pair forces over it) and one with a stretched bond,
    // the levels in turn.
    void levels_cap_their_own_forces()
    {
        Model_impl model;
        model.kit().set_force_field("AMBER94");
        for (const double x : {0.0, 1.2})
            add_molecule(model,
                         {{"O", "OW", x, 0, 0, -0.834},
                          {"H", "HW", x - 0.24, 0.93, 0, 0.417},
                          {"H", "HW", x - 0.24, -0.93, 0, 0.417}},
                         {{0, 1}, {0, 2}});
        add_molecule(model,
                     {{"O", "OW", 10, 0, 0, -0.834}, {"H", "HW", 14, 0, 0, 0.417}, {"H", "HW", 9.76, 0.93, 0, 0.417}},
                     {{0, 1}, {0, 2}});
        Model_as_md_subject subject(&model);
        subject.start();
        subject.lock(true);
        subject.list(level_4, 4.0);
        subject.F(all_levels);
        bool capped[2] = {};
        double most[2] = {};
        for (const Force_level h : {level_4, bonded_level, level_4, bonded_level}) {
            for (int i = 0; i < model.atom_count(); ++i)
                model.atom(i).kit().set_velocity(1, 0, 0);
            Log_capture quiet;
            subject.set_cut_large_forces(true);
            subject.F(h);
            subject.set_cut_large_forces(false);
            const Level_buffer& level = subject.level_forces()[h == 0 ? Level_forces::B0 : Level_forces::B4];
            for (int i = 0; i < model.atom_count(); ++i) {
                const double f = std::hypot(level.x[i], level.y[i], level.z[i]);
                const bool over = f > subject.force_cap();
                capped[h == 0] = capped[h == 0] || over;
                most[h == 0] = std::max(most[h == 0], f);
                CX_CHECK_MSG("hint " + Text(h) + ", atom " + Text(i) + ", force " + Text(f),
                             velocity(model, i).x() == (over ? 0.9 : 1.0));
            }
        }
        // The hold ends with the last level's forces alone in the atoms, as a full clearing leaves them.
        subject.lock(false);
        subject.finish();
        bool pair_left = false;
        for (int i = 0; i < model.atom_count(); ++i)
            pair_left = pair_left || model.atom(i).kit().force_part(pair_slot).length() != 0;
        CX_CHECK(!pair_left);
        CX_CHECK_MSG(Text(most[0]) + " " + Text(most[1]), capped[0] && capped[1]);
    }

    // With the ad hoc switch off a missing parameter ends the evaluation with "Force Field
    // problem"; with it on, generic parameters stand in silently.
    void force_field_problems()
    {
        Model_impl model;
        model.kit().set_force_field("AMBER94");
        add_molecule(model, {{"C", "CT", 0, 0, 0, 0}, {"Xe", "XX", 1.5, 0, 0, 0}}, {{0, 1}});
        Model_as_md_subject subject(&model);
        bool& ad_hoc = model.kit().force_field().ad_hoc_parameters;
        ad_hoc = true;
        subject.F(all_levels);
        ad_hoc = false;
        bool thrown = false;
        try {
            Standard_output_capture quiet;
            subject.F(all_levels);
        } catch (const Text& text) {
            thrown = text == Text("Force Field problem");
        }
        // Within a run, whose start looks the bonded terms' parameters up once, every bonded
        // evaluation still ends with it.
        bool thrown_in_run = false;
        subject.start();
        try {
            Standard_output_capture quiet;
            subject.F(bonded_level);
        } catch (const Text& text) {
            thrown_in_run = text == Text("Force Field problem");
        }
        subject.finish();
        CX_CHECK(thrown && thrown_in_run);
    }

    // An isokinetic thermostat of the run that drives the subject turns kicks into isokinetic
    // ones: the kinetic energy of the free degrees of freedom stays what it was.
    void isokinetic_kicks_follow_the_driving_thermostat()
    {
        Model_impl model;
        make_molecules(model);
        Model_as_md_subject subject(&model);
        set_random_velocities(model, Temperature_unit());
        Isokinetic_termostat isokinetic(&model, &model, nullptr);
        subject.F(all_levels);
        const double K0 = subject.K();
        subject.kick(0.05, all_levels);
        CX_CHECK(std::fabs(subject.K() - K0) > 1e-6 * K0);
        // Held at the thermostat's temperature, the centre of mass at rest.
        isokinetic.setup();
        subject.set_thermostat(&isokinetic);
        const double K1 = subject.K();
        subject.kick(0.05, all_levels);
        CX_CHECK_EQUAL(subject.K(), K1, 1e-9 * K1);
    }
};

static Model_as_md_subject_test model_as_md_subject_test;

// The atom-group subject over two atoms of mass 1 amu joined by a spring (k = 0.25
// kcal/(mol·Å²), L = 6 Å) started 4 Å from each other's equilibrium: after one period of
// velocity Verlet the distance is back at 8 Å, and over the period it averages 6 Å with an
// RMS deviation of 2/√2 Å.
class Atom_group_as_md_subject_test : public Test
{
public:
    Atom_group_as_md_subject_test() : Test("correctness") {}

    void run() override
    {
        Simulation_test_models models;
        Model_impl model;
        add_molecule(model, {{"H", "0", -4, 0, 0, 0}, {"H", "0", 4, 0, 0, 0}}, {});
        for (int i = 0; i < 2; ++i)
            model.atom(i).kit().set_mass(1.0);
        Harmonic_potential spring(model.atom(0), model.atom(1), 6, 0.25);
        Atom_group_as_md_subject subject(&model, &spring, new Mass(model));
        // ω = √(2k/μ) with the reduced mass μ = 1/2: the energy k(r − L)² gives a force 2k(r − L).
        const double omega = std::sqrt(2 * 0.25 / 0.5);
        const int n = 20000;
        const double dt = 2 * std::numbers::pi / omega / n;
        double sum = 0, square_sum = 0;
        subject.F(bonded_level);
        for (int step = 0; step < n; ++step) {
            subject.kick(dt / 2, level_4);
            subject.drift(dt);
            subject.F(all_levels);
            subject.kick(dt / 2, bonded_level);
            const double r = model.atom(1).x() - model.atom(0).x();
            sum += r;
            square_sum += (r - 6) * (r - 6);
        }
        subject.update(true);
        CX_CHECK_EQUAL(model.atom(1).x() - model.atom(0).x(), 8.0, 1e-3);
        CX_CHECK_EQUAL(sum / n, 6.0, 0.01);
        CX_CHECK_EQUAL(std::sqrt(square_sum / n), 2 / std::sqrt(2.0), 0.001);
        CX_CHECK(subject.is_locked());
        CX_CHECK(text_has(flaw_message([&] { subject.start(); }), "to do"));
        CX_CHECK(text_has(flaw_message([&] { subject.list(all_levels, 1); }), "to do"));
        CX_CHECK(text_has(flaw_message([&] { subject.K(); }), "to do"));
    }
};

static Atom_group_as_md_subject_test atom_group_as_md_subject_test;

} // namespace CX
