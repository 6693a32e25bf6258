#include "core/text.h"
#include "forcefield/force_field.h"
#include "forcefield/test_support/molecule_builder.h"
#include "forcefield/test_support/water_box.h"
#include "interactions/lock.h"
#include "interactions/main_interactions.h"
#include "model/atom_kit.h"
#include "model/test_support/test_files.h"
#include "nonbonded/test_support/kernel_fluid.h"
#include "testing/test.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace CX
{

namespace
{

// B-DNA in vacuum: exclusions and 1-4 pairs of a real molecule, with the changes of a case; or a
// model of the case's own.
struct Case {
    const char* name;
    std::function<void(Model&)> change;
    std::function<void(Model&)> make = nullptr;
    // Whether the sets add generalized Born.
    bool Born = false;
};

// Waters with methanes among them in a box of 21 Å, whose cut-off is half its edge.
void make_box(Model& model) { make_solvated_box(model, 216); }

// Makes the set walk every pair (in a box too, as if its stored lists would not fit), or store them.
void choose_walk(Solvation_interactions& set, bool walk)
{
    set.all_pairs_walk_from = walk ? 0 : INT_MAX;
    set.box_list_room = walk ? 0 : std::numeric_limits<double>::infinity();
}

// The forces on the atoms after one evaluation, the total energy and its non-bonded parts last.
std::vector<double> evaluation(Model& model, Solvation_interactions& set)
{
    std::vector<double> values;
    set.force();
    for (int i = 0; i < model.atom_count(); ++i) {
        const Vector_3D& f = model.atom(i).kit().force();
        values.insert(values.end(), {f.x(), f.y(), f.z()});
    }
    values.push_back(set.potential());
    values.insert(values.end(), {set.Van_der_Waals_energy(), set.electrostatic_energy(), set.induction_energy(),
                                 set.intermolecular_energy(), set.solvation_energy()});
    return values;
}

// The largest difference relative to values above 1.
double largest_difference(const std::vector<double>& a, const std::vector<double>& b)
{
    double worst = a.size() == b.size() ? 0 : 1;
    for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k)
        worst = std::max(worst, std::abs(a[k] - b[k]) / std::max(1.0, std::abs(b[k])));
    return worst;
}

int listed_pairs(const Pair_records& records)
{
    int count = 0;
    for (const Pair_record& r : records)
        count += (r.A1 >= 0) + (r.A2 >= 0);
    return count;
}

std::size_t molecule_pairs(const Water_blocks& blocks)
{
    std::size_t count = 0;
    for (const Water_block& block : blocks)
        count += block.partners.size();
    return count;
}

} // namespace

class All_pairs_walk_test : public Test
{
public:
    All_pairs_walk_test() : Test("correctness") {}

    void run() override
    {
        // The installation's model, read through the file front of the program's kits.
        same_as_stored_lists();
        end_sub_test();
        levels_cut_from_every_pair();
        end_sub_test();
    }

private:
    bool load(Model& model)
    {
        const bool done = file_test::open_file(model, tests_folder() + "B_DNA_6.hin").done;
        CX_CHECK(done && model.atom_count() > 100);
        return done && model.atom_count() > 100;
    }

    // Without a box and a cut-off the walk of every pair gives the forces and energies of the
    // stored list of every pair, on one thread and on three, with waters (walked apart), frozen
    // atoms, induction and generalized Born; in a box at the nearest image and the cut-off of
    // half its edge, the forces and energies of the stored lists, water pairs included.
    void same_as_stored_lists()
    {
        const Case cases[] = {
            {"B-DNA", [](Model&) {}},
            {"waters", [](Model& model) { add_waters(model); }},
            {"frozen atoms",
             [](Model& model) {
                 for (int i : {0, 1, 2, 3, 40, 41})
                     model.atom(i).kit().set_frozen(true);
             }},
            {"induction", [](Model& model) { model.kit().force_field().I = 0.02; }},
            {"generalized Born", [](Model&) {}, nullptr, true},
            {"box", [](Model&) {}, make_box},
            {"box of water alone", [](Model&) {}, [](Model& model) { make_water_box(model, 125); }},
            {"box, frozen atoms and induction",
             [](Model& model) {
                 for (int i : {0, 1, 2, 650, 651})
                     model.atom(i).kit().set_frozen(true);
                 model.kit().force_field().I = 0.02;
             },
             make_box},
        };
        for (const Case& c : cases) {
            Model_impl model;
            if (c.make)
                c.make(model);
            else if (!load(model))
                return;
            c.change(model);
            Solvation_interactions stored(&model);
            stored.solvation_settings.solvation_on = c.Born;
            choose_walk(stored, false);
            const std::vector<double> reference = evaluation(model, stored);
            CX_CHECK(!stored.holds_all_pairs(stored.own_list));
            if (c.make) {
                // Lists that fit are stored: such runs stay as they were.
                Solvation_interactions chosen(&model);
                chosen.force();
                CX_CHECK(!chosen.holds_all_pairs(chosen.own_list));
            }
            for (int threads : {1, 3}) {
                Solvation_interactions walked(&model);
                walked.solvation_settings.solvation_on = c.Born;
                choose_walk(walked, true);
                walked.kernel_threads = threads;
                const double difference = largest_difference(evaluation(model, walked), reference);
                CX_CHECK_MSG(Text(c.name) + " on " + Text(threads) + " threads: " + Text(difference),
                             difference < 1e-9);
                CX_CHECK(walked.holds_all_pairs(walked.own_list) && walked.own_list.capacity() == 0);
            }
        }
    }

    // The lists of the time-step levels: the outer one holds every pair, the inner ones cut from
    // it hold the pairs within their radii, as cut from a stored list, and every force over them
    // is the same.
    void levels_cut_from_every_pair()
    {
        for (bool box : {false, true}) {
            Model_impl model;
            if (box)
                make_box(model);
            else if (!load(model))
                return;
            else
                add_waters(model);
            levels_cut_from_every_pair(model);
        }
    }

    void levels_cut_from_every_pair(Model& model)
    {
        Solvation_interactions walked(&model), stored(&model);
        choose_walk(walked, true);
        choose_walk(stored, false);
        Lock<Interaction> hold_walked(&walked), hold_stored(&stored);
        walked.start();
        stored.start();
        Finish_guard finish_walked(walked), finish_stored(stored);
        struct Levels {
            Pair_blocks outer, middle;
            Pair_records inner, innermost;
        } w, s;
        const auto build = [](Solvation_interactions& set, Levels& l) {
            set.make_list(l.outer, 2.0);
            set.make_sublist(l.middle, 9.0, l.outer);
            set.make_list_from_blocks(l.inner, 6.0, l.outer);
            set.make_list(l.innermost, 3.5, l.inner);
        };
        build(walked, w);
        build(stored, s);
        CX_CHECK(walked.holds_all_pairs(w.outer) && w.outer.capacity() == 0 && !stored.holds_all_pairs(s.outer));
        CX_CHECK(!walked.holds_all_pairs(w.middle) && listed_pairs(w.middle) == listed_pairs(s.middle));
        CX_CHECK(listed_pairs(w.inner) > 0 && listed_pairs(w.inner) == listed_pairs(s.inner));
        CX_CHECK(listed_pairs(w.innermost) == listed_pairs(s.innermost));
        CX_CHECK_MSG(Text(molecule_pairs(walked.water_pairs_of(w.inner))) + " and " +
                         Text(molecule_pairs(stored.water_pairs_of(s.inner))),
                     molecule_pairs(walked.water_pairs_of(w.inner)) == molecule_pairs(stored.water_pairs_of(s.inner)));
        const auto forces = [&](Solvation_interactions& set, const std::function<void()>& add) {
            set.zero_forces();
            set.zero_virial();
            add();
            std::vector<double> f;
            for (int i = 0; i < model.atom_count(); ++i)
                f.insert(f.end(), {set.records[i].force_5.x, set.records[i].force_5.y, set.records[i].force_5.z});
            double x, y, z;
            f.push_back(set.virial(x, y, z));
            return f;
        };
        const struct {
            const char* name;
            std::function<void(Solvation_interactions&, Levels&)> add;
        } walks[] = {
            {"outer", [](Solvation_interactions& set, Levels& l) { set.add_long_force(l.outer); }},
            {"middle", [](Solvation_interactions& set, Levels& l) { set.add_switching_force(9, 1, l.middle); }},
            {"inner", [](Solvation_interactions& set, Levels& l) { set.add_switching_force(6, 1, l.inner); }},
            {"switched outer", [](Solvation_interactions& set, Levels& l) { set.add_switching_force(7, 2, l.outer); }},
        };
        for (const auto& walk : walks) {
            const double difference = largest_difference(forces(walked, [&] { walk.add(walked, w); }),
                                                         forces(stored, [&] { walk.add(stored, s); }));
            CX_CHECK_MSG(Text(walk.name) + ": " + Text(difference), difference < 1e-9);
        }
    }
};

static All_pairs_walk_test all_pairs_walk_test;

} // namespace CX
