#include "interactions/list_interactions.h"

#include "core/text.h"
#include "forcefield/force_field.h"
#include "forcefield/micro_object_type.h"
#include "forcefield/test_support/molecule_builder.h"
#include "interactions/lock.h"
#include "interactions/test_support/finite_differences.h"
#include "interactions/test_support/test_kit_parts.h"
#include "model/box.h"
#include "nonbonded/test_support/kernel_fluid.h"
#include "testing/expected_flaw.h"
#include "testing/log_capture.h"
#include "testing/test.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>

namespace CX
{

namespace
{

// The conventional set with the pair-list Coulomb constant: without a cut-off both sets then
// describe the same energy.
class Conventional_like_lists : public Conventional_interactions
{
public:
    using Conventional_interactions::Conventional_interactions;
    double coulomb_constant() const override { return 332.05382; }
};

// The pair-list set with the water model's terms of one molecule and of many in reach.
class Water_terms_probe : public List_interactions
{
public:
    using List_interactions::List_interactions;
    using List_interactions::Water_molecule;
    using List_interactions::water_molecule_forces;
    using List_interactions::water_molecule_terms;
};

void set_box(Model& model, double x, double y, double z)
{
    model.kit().box().a() = Vector_3D_impl(x, 0, 0);
    model.kit().box().b() = Vector_3D_impl(0, y, 0);
    model.kit().box().c() = Vector_3D_impl(0, 0, z);
    model.kit().boundary_conditions().set_type("Box");
}

// Methylacetamide and two waters, typed with a force field.
void fill(Model_impl& model, const char* field = "AMBER94")
{
    model.kit().set_force_field(field);
    add_methylacetamide(model);
    add_waters(model);
}

bool listed(const Pair_blocks& blocks, int a, int b)
{
    for (const Pair_block& block : blocks)
        for (const Pair_entry& e : block.entries)
            if (e.A >= 0 && ((block.atom == a && e.partner == b) || (block.atom == b && e.partner == a)))
                return true;
    return false;
}

} // namespace

class List_interactions_test : public Test
{
public:
    List_interactions_test() : Test("correctness") {}

    void run() override
    {
        Test_models models;
        same_as_conventional();
        end_sub_test();
        forces_are_gradients();
        end_sub_test();
        kernels_agree_with_evaluation();
        end_sub_test();
        list_contents();
        end_sub_test();
        list_filters();
        end_sub_test();
        threaded_build();
        end_sub_test();
        periodic_boxes();
        end_sub_test();
        nesting_and_failures();
        end_sub_test();
        bonded_term_lists();
        end_sub_test();
        energy_terms();
        end_sub_test();
        interleaved_molecules();
        end_sub_test();
        energy_after_forces();
        end_sub_test();
        water_forces_in_lanes();
        end_sub_test();
    }

private:
    // The water models' forces and virial of many molecules in lanes are those of each molecule
    // alone, to the bit, in the widest lanes and in two: O-H stretches either side of the limit
    // where the Morse term turns harmonic, molecules of the force field's model among the
    // program's (batches of one model cut short), and a count that leaves lanes unused.
    void water_forces_in_lanes()
    {
        Model_impl model;
        model.kit().set_force_field("AMBER94");
        const int count = 11;
        for (int m = 0; m < count; ++m) {
            const double x = 4.0 * m, stretch = 0.9 + 0.05 * m;
            add_molecule(model,
                         {{"O", "OW", x, 0.0, 0.0, -0.834},
                          {"H", "HW", x + stretch, 0.1, 0.05 * m, 0.417},
                          {"H", "HW", x - 0.3, 0.95, 0.2, 0.417}},
                         {{0, 1}, {0, 2}});
        }
        Water_terms_probe set(&model);
        Lock<List_interactions> hold(&set);
        std::vector<Water_terms_probe::Water_molecule> molecules;
        for (int m = 0; m < count; ++m)
            molecules.push_back({3 * m, 3 * m + 1, 3 * m + 2, m % 4 == 1 || m == 2});
        const Harmonic_water tip3p{553, 0.9572, 100, 104.52 * std::numbers::pi / 180};
        std::vector<Atom_record> alone = set.records;
        double virial_alone[4] = {};
        for (const auto& w : molecules)
            set.water_molecule_terms(alone[w.oxygen], alone[w.hydrogen_1], alone[w.hydrogen_2], virial_alone,
                                     w.typed ? &tip3p : nullptr);
        for (int lanes : {8, 2}) {
            std::vector<Atom_record> in_lanes = set.records;
            double virial[4] = {};
            set.water_molecule_forces(in_lanes.data(), molecules.data(), count, virial, &tip3p, lanes);
            bool same = true;
            for (std::size_t i = 0; i < alone.size(); ++i)
                same = same && std::memcmp(&alone[i].force_1, &in_lanes[i].force_1, sizeof(Triple)) == 0;
            CX_CHECK_MSG("lanes " + Text(lanes), same && std::memcmp(virial, virial_alone, sizeof virial) == 0);
        }
    }

    void check_forces(Model& model, Interaction& set, const Text& what, double tolerance = 1e-5)
    {
        const Force_mismatch worst = compare_forces(
            model, [&] { return set.potential(); }, [&] { set.force(); }, 1e-4, tolerance);
        CX_CHECK_MSG(what + ": atom " + Text(worst.atom) + " component " + Text(worst.component) + " force " +
                         Text(worst.force, 12) + " difference " + Text(worst.difference, 12),
                     forces_agree(worst, tolerance));
    }

    // Total force on each atom after one complete evaluation.
    static std::vector<Triple> forces_of(Model& model, Interaction& set)
    {
        set.force();
        std::vector<Triple> forces;
        for (int i = 0; i < model.atom_count(); ++i) {
            const Vector_3D& f = model.atom(i).kit().force();
            forces.push_back({f.x(), f.y(), f.z()});
        }
        return forces;
    }

    // The largest difference of two sets of forces, relative to forces above 1 kcal/(mol·Å): the
    // pair lists keep A and B in single precision.
    static double largest_difference(const std::vector<Triple>& a, const std::vector<Triple>& b)
    {
        double worst = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            worst = std::max(worst, (a[i] - b[i]).length() / std::max(1.0, b[i].length()));
        return worst;
    }

    // Without a cut-off both paths, and the pair lists on and off, give the conventional
    // energy and forces; the conventional path differs only by its Coulomb constant.
    void same_as_conventional()
    {
        for (const char* field : {"AMBER94", "OPLS"}) {
            Model_impl model;
            fill(model, field);
            Conventional_like_lists conventional(&model);
            List_interactions lists(&model);
            const double reference = conventional.potential();
            const std::vector<Triple> reference_forces = forces_of(model, conventional);
            for (bool on : {true, false}) {
                Flag_scope pair_lists(lists.list_settings.use_atom_pair_lists, on);
                CX_CHECK_EQUAL(lists.potential(), reference, 1e-6 * std::abs(reference));
                const double difference = largest_difference(forces_of(model, lists), reference_forces);
                CX_CHECK_MSG(Text(field) + " lists " + Text(on) + ": " + Text(difference), difference < 1e-6);
            }
            CX_CHECK_EQUAL(lists.Van_der_Waals_energy(), conventional.Van_der_Waals_energy(), 1e-9);
            CX_CHECK_EQUAL(lists.torsional_energy(), conventional.torsional_energy(), 1e-12);
            CX_CHECK_EQUAL(lists.water_energy(), conventional.water_energy(), 1e-12);
            // The plain conventional set differs by the ratio of the two Coulomb constants.
            Conventional_interactions plain(&model);
            plain.potential();
            CX_CHECK_EQUAL(lists.electrostatic_energy() * 332.0636 / 332.05382, plain.electrostatic_energy(),
                           1e-6 * std::abs(plain.electrostatic_energy()));
        }
    }

    // The force is minus the gradient of the energy on every path: cut-off, box, coupling
    // factors, induction, Sheffield term, pair lists off, through the model's interaction set.
    void forces_are_gradients()
    {
        Model_impl model;
        fill(model);
        List_interactions set(&model);
        check_forces(model, set, "no cut-off");
        Force_field& ff = model.kit().force_field();
        ff.Rm = 6.5;
        ff.I = 0.02;
        check_forces(model, set, "cut-off and induction");
        set_box(model, 14, 15, 16);
        check_forces(model, set, "rectangular box");
        model.atom(12).kit().set_part(1);
        model.atom(13).kit().set_part(1);
        model.atom(14).kit().set_part(1);
        set.set_lambda_q(0.3);
        set.set_lambda_6(0.6);
        set.set_lambda_12(0.8);
        check_forces(model, set, "coupling factors");
        {
            set.solvation_settings.set_implicit_solvent(true, true);
            check_forces(model, set, "Sheffield term");
            set.solvation_settings.set_implicit_solvent(false, false);
        }
        {
            Flag_scope pair_lists(set.list_settings.use_atom_pair_lists, false);
            check_forces(model, set, "pair lists off");
        }
        Model_impl in_set;
        fill(in_set);
        in_set.kit().interaction().set_main(new List_interactions(&in_set));
        check_forces(in_set, in_set.kit().interaction(), "as the model's interaction set");
        // The set's potential holds the interaction without a start: the lists are made all the
        // same, also after atoms were added.
        Model_impl fresh;
        fill(fresh);
        fresh.kit().interaction().set_main(new List_interactions(&fresh));
        List_interactions alone(&fresh);
        CX_CHECK_EQUAL(fresh.kit().interaction().potential(), alone.potential(), 1e-9 * std::abs(alone.potential()));
        add_molecule(fresh, {{"Ar", "CT", 9, 9, 9, 0.1}}, {});
        List_interactions grown(&fresh);
        CX_CHECK_EQUAL(fresh.kit().interaction().potential(), grown.potential(), 1e-9 * std::abs(grown.potential()));
    }

    // The kernels over the own list give the pair-list force of the evaluation, in every form.
    void kernels_agree_with_evaluation()
    {
        Model_impl model;
        fill(model);
        model.kit().force_field().Rm = 7.0;
        set_box(model, 30, 31, 32);
        List_interactions set(&model);
        Lock<Interaction> hold(&set);
        set.start();
        Finish_guard finishing(set);
        auto pair_forces = [&](const std::function<void()>& add) {
            set.zero_forces();
            set.zero_virial();
            add();
            std::vector<Triple> f;
            for (int i = 0; i < model.atom_count(); ++i)
                f.push_back(set.records[i].force_5);
            double x, y, z;
            const double total = set.virial(x, y, z);
            f.push_back({total, x + y + z, 0});
            return f;
        };
        const std::vector<Triple> evaluation = pair_forces([&] { set.calc_nonbonded_force(); });
        CX_CHECK(evaluation.back().x != 0);
        // The scalar virial holds the softening of r², its parts do not.
        CX_CHECK_EQUAL(evaluation.back().x, evaluation.back().y, 1e-4 * std::abs(evaluation.back().x));
        for (bool packed : {false, true}) {
            Flag_scope sse(set.list_settings.use_SSE2, packed);
            for (int mode = 1; mode <= 6; ++mode) {
                set.minimum_image_method = mode;
                const auto kernel = pair_forces([&] { set.add_long_force(set.own_list); });
                CX_CHECK_MSG("mode " + Text(mode) + (packed ? " packed" : " scalar"),
                             largest_difference(kernel, evaluation) < 1e-9);
            }
        }
        set.minimum_image_method = 7;
        CX_CHECK(largest_difference(pair_forces([&] { set.add_long_force(set.own_list); }),
                                    std::vector<Triple>(model.atom_count() + 1)) == 0);
        // Switch method 0 adds nothing; 2 to 4 act as the plain cut-off.
        set.minimum_image_method = 1;
        set.switch_method = 0;
        CX_CHECK(largest_difference(pair_forces([&] { set.add_switching_force(9, 1, set.own_list); }),
                                    std::vector<Triple>(model.atom_count() + 1)) == 0);
        set.switch_method = 1;
        const auto cutoff = pair_forces([&] { set.add_switching_force(9, 1, set.own_list); });
        set.switch_method = 3;
        CX_CHECK(largest_difference(pair_forces([&] { set.add_switching_force(9, 1, set.own_list); }), cutoff) == 0);
        // The record form of the same pairs gives the same switched force when every pair lies
        // within the cut-off.
        model.kit().force_field().Rm = 14;
        const auto all_inside = pair_forces([&] { set.add_switching_force(9, 1, set.own_list); });
        Pair_records records;
        set.make_list_from_blocks(records, 1000000.0, set.own_list);
        const auto from_records = pair_forces([&] { set.add_switching_force(9, 1, records); });
        CX_CHECK(largest_difference(from_records, all_inside) < 1e-9);
    }

    // What the pair-block build lists: pairs beyond three bonds once, exclusions with the three
    // sentinels, no pair of two frozen atoms, blocks of 32 padded with the distant sentinel.
    void list_contents()
    {
        Model_impl model;
        fill(model);
        const int n = model.atom_count();
        List_interactions set(&model);
        Pair_blocks blocks;
        set.make_list(blocks, 1000000.0);
        // Every pair is either listed or excluded, never both.
        const int pairs = n * (n - 1) / 2;
        int excluded_real = 0, sentinels = 0;
        for (const List_interactions::Bonded_pair& p : set.exclusion_list) {
            CX_CHECK(p.i < p.j && p.A == -1.0 && p.B == 0.0);
            (p.j >= n ? sentinels : excluded_real) += 1;
            CX_CHECK(!listed(blocks, p.i, p.j));
        }
        CX_CHECK(sentinels == 3 * n);
        CX_CHECK(listed_pairs(blocks) + excluded_real == pairs);
        for (const Pair_block& block : blocks)
            for (const Pair_entry& e : block.entries)
                CX_CHECK(e.A >= 0 || (e.partner == n + 2 && e.A == -1.0f && e.B == 0.0f));
        // Induction: the methyl carbon (four bonds, polarisable) adds q_H² α_C to B with a water
        // hydrogen (one bond); the hydrogen, charged above the threshold, adds nothing.
        Force_field& ff = model.kit().force_field();
        ff.I = 0.02;
        set.make_list(blocks, 1000000.0);
        const int CT = Micro_object_type::instance().index("CT"), HW = Micro_object_type::instance().index("HW");
        const double R = ff.type_Van_der_Waals[CT].R;
        const double expected = ff.pair_table[CT][HW].B + 0.417 * 0.417 * (0.02 * R * R * R);
        const Pair_entry* found = nullptr;
        for (const Pair_block& block : blocks)
            for (const Pair_entry& e : block.entries)
                if (block.atom == 0 && e.partner == 13 && e.A >= 0)
                    found = &e;
        CX_CHECK(found && R > 1 && std::abs(found->B - expected) < 1e-6 * expected);
        ff.I = 0;
        // Frozen pairs.
        model.atom(12).kit().set_frozen(true);
        model.atom(15).kit().set_frozen(true);
        set.make_list(blocks, 1000000.0);
        CX_CHECK(!listed(blocks, 12, 15) && listed(blocks, 12, 16) && listed(blocks, 0, 15));
        // The exclusions follow the frozen marks from build to build: a near pair leaves them while
        // both its atoms are frozen, and comes back with them.
        const auto excluded = [&](int i, int j) {
            return std::ranges::any_of(set.exclusion_list,
                                       [&](const List_interactions::Bonded_pair& p) { return p.i == i && p.j == j; });
        };
        const List_interactions::Bonded_pair near =
            *std::ranges::find_if(set.exclusion_list, [&](const List_interactions::Bonded_pair& p) { return p.j < n; });
        for (const bool frozen : {true, false}) {
            model.atom(near.i).kit().set_frozen(frozen);
            model.atom(near.j).kit().set_frozen(frozen);
            set.make_list(blocks, 1000000.0);
            CX_CHECK(excluded(near.i, near.j) != frozen && !listed(blocks, near.i, near.j));
        }
        // 33 partners of atom 0: one full block and one with a single entry; an atom without
        // partners has no block.
        Model_impl row;
        row.kit().set_force_field("AMBER94");
        for (int i = 0; i < 34; ++i)
            add_molecule(row, {{"Ar", "CT", 3.0 * i, 0, 0, 0}}, {});
        List_interactions row_set(&row);
        row_set.make_list(blocks, 1000000.0);
        int blocks_of_0 = 0, blocks_of_33 = 0;
        for (const Pair_block& block : blocks) {
            blocks_of_0 += block.atom == 0;
            blocks_of_33 += block.atom == 33;
        }
        CX_CHECK(blocks_of_0 == 2 && blocks_of_33 == 0 && listed_pairs(blocks) == 34 * 33 / 2);
        // The switch off leaves any destination untouched.
        Flag_scope off(row_set.list_settings.use_atom_pair_lists, false);
        const std::size_t before = blocks.size();
        row_set.make_list(blocks, 1.0);
        CX_CHECK(blocks.size() == before);
    }

    // A cut of a list whose long-range force was walked reads the near pairs of that walk: with
    // every atom since moved a little less than they allow, it lists the pairs a cut of the whole
    // list does.
    void cuts_after_a_force_walk(List_interactions& set)
    {
        Pair_blocks wide;
        set.make_list(wide, 4.0);
        set.add_long_force(wide);
        const std::vector<Atom_record> before = set.records;
        for (std::size_t a = 0; a < set.records.size(); ++a) {
            const double d[3] = {std::sin(1.7 * a), std::cos(2.3 * a), std::sin(0.9 * a + 1)};
            const double s = 0.74 / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            set.records[a].x += s * d[0], set.records[a].y += s * d[1], set.records[a].z += s * d[2];
        }
        const Pair_blocks whole = wide;
        Pair_records from_near, from_whole;
        set.make_list_from_blocks(from_near, 5.5, wide);
        set.make_list_from_blocks(from_whole, 5.5, whole);
        const auto pairs_of = [](const Pair_records& records) {
            std::vector<std::pair<int, int>> pairs;
            for (const Pair_record& r : records)
                for (const auto& [partner, A] : {std::pair{r.partner_1, r.A1}, std::pair{r.partner_2, r.A2}})
                    if (A >= 0)
                        pairs.emplace_back(std::min(r.atom, partner), std::max(r.atom, partner));
            std::sort(pairs.begin(), pairs.end());
            return pairs;
        };
        CX_CHECK(!from_whole.empty() && pairs_of(from_near) == pairs_of(from_whole));
        set.records = before;
    }

    // A box of 32 copies of methylacetamide and two waters, large enough for the cell search:
    // the list built on several threads, with their own exclusion marks, equals the one-thread
    // list block for block.
    void threaded_build()
    {
        Model_impl model;
        model.kit().set_force_field("AMBER94");
        for (int copy = 0; copy < 32; ++copy) {
            const int first = model.atom_count();
            add_methylacetamide(model);
            add_waters(model);
            const double shift[3] = {7.0 * (copy % 4), 7.0 * (copy / 4 % 4), 8.0 * (copy / 16)};
            for (int a = first; a < model.atom_count(); ++a) {
                Atom& atom = model.atom(a);
                atom.set_position_raw(atom.x() + shift[0], atom.y() + shift[1], atom.z() + shift[2]);
            }
        }
        set_box(model, 28, 28, 16);
        model.kit().force_field().Rm = 6.0;
        List_interactions set(&model);
        set.use_force_field_cutoff = true;
        Pair_blocks one, several;
        set.make_list(one, 1.0);
        const std::vector<List_interactions::Bonded_pair> exclusions = set.exclusion_list;
        set.kernel_threads = 4;
        set.make_list(several, 1.0);
        bool same = one.size() == several.size() && exclusions.size() == set.exclusion_list.size();
        for (std::size_t b = 0; same && b < one.size(); ++b)
            same = std::memcmp(&one[b], &several[b], sizeof(Pair_block)) == 0;
        CX_CHECK(same && listed_pairs(one) > 10 * model.atom_count());
        // Bonded neighbours are left out; a water nearby and an atom of the copy across the box
        // face are listed.
        CX_CHECK(!listed(several, 0, 4) && !listed(several, 0, 8) && listed(several, 0, 12) && listed(several, 0, 64));
        // The filters of the list give the same records and sublists on four threads as on one, and
        // refuse there too a list that names a record which does not exist.
        Pair_records records[2];
        Pair_blocks near[2];
        for (int threads : {1, 4}) {
            set.kernel_threads = threads;
            set.make_list_from_blocks(records[threads == 4], 4.0, one);
            set.make_sublist(near[threads == 4], 4.0, one);
        }
        CX_CHECK(!records[0].empty() && records[0].size() == records[1].size() &&
                 std::memcmp(records[0].data(), records[1].data(), records[0].size() * sizeof(Pair_record)) == 0);
        CX_CHECK(!near[0].empty() && near[0].size() == near[1].size() &&
                 std::memcmp(near[0].data(), near[1].data(), near[0].size() * sizeof(Pair_block)) == 0);
        Pair_blocks stale = one;
        stale[stale.size() / 2].entries[0].partner = 100000;
        const Text refusal = flaw_message([&] { set.make_list_from_blocks(records[1], 4.0, stale); });
        CX_CHECK_MSG(refusal, std::strstr(refusal.c_str(), "record 100000 of") != nullptr);
        // The force of the list through the set, with the copies in and out on several threads,
        // is the one of a single thread.
        Lock<Interaction> hold(&set);
        std::vector<Triple> forces[2];
        for (int threads : {1, 4}) {
            set.kernel_threads = threads;
            set.zero_forces();
            set.add_long_force(one);
            for (int a = 0; a < model.atom_count(); ++a)
                forces[threads == 4].push_back(set.records[a].force_5);
        }
        double largest = 0, difference = 0;
        for (int a = 0; a < model.atom_count(); ++a) {
            largest = std::max(largest, forces[0][a].length());
            difference = std::max(difference, (forces[0][a] - forces[1][a]).length());
        }
        CX_CHECK(largest > 1 && difference < 1e-11 * largest);
        cuts_after_a_force_walk(set);
        // The bonded forces and virial on four threads are those of one bit for bit, with enough
        // terms for the threads to share them (the 1-2 and 1-3 pairs and the waters included).
        Force_field& ff = model.kit().force_field();
        ff.exclude_12 = ff.exclude_13 = false;
        set.make_angle_lists();
        set.make_torsion_list();
        set.make_bonded_pair_lists();
        CX_CHECK(set.angle_terms.size() + set.torsion_terms.size() + set.pairs_13.size() > 1024);
        std::vector<Atom_record> bonded[2];
        double virials[2][4];
        for (int threads : {1, 4}) {
            set.kernel_threads = threads;
            set.zero_forces();
            set.zero_virial();
            set.add_bonded_forces();
            bonded[threads == 4] = set.records;
            double* v = virials[threads == 4];
            v[0] = set.virial(v[1], v[2], v[3]);
        }
        bool same_bonded = bonded[0][0].force_3.length() > 0 && virials[0][0] != 0 &&
                           std::memcmp(virials[0], virials[1], sizeof virials[0]) == 0;
        for (int a = 0; a < model.atom_count(); ++a)
            for (int k = stretch_slot; k <= improper_slot; ++k)
                same_bonded =
                    same_bonded && std::memcmp(&bonded[0][a].part(k), &bonded[1][a].part(k), sizeof(Triple)) == 0;
        CX_CHECK(same_bonded);
        // Cleared by the terms' tasks as they add, where the waters lie between the other
        // molecules, the parts a caller reads hold the same forces as after a clearing of their own.
        const Atom_force_parts parts = set.local_force_parts();
        for (Atom_record& r : set.records)
            for (int k = stretch_slot; k <= pair_slot; ++k)
                r.part(k) = {1e3, -1e3, 7};
        set.zero_virial();
        set.zero_then_add_local_force(parts, true);
        bool cleared_as_added = true;
        for (int a = 0; a < model.atom_count(); ++a)
            for (int k = stretch_slot; k <= improper_slot; ++k)
                if (parts.of(a) & force_part(k))
                    cleared_as_added = cleared_as_added &&
                                       std::memcmp(&bonded[0][a].part(k), &set.records[a].part(k), sizeof(Triple)) == 0;
        double v[4];
        v[0] = set.virial(v[1], v[2], v[3]);
        CX_CHECK(cleared_as_added && std::memcmp(virials[0], v, sizeof v) == 0);
    }

    // Sublists and record lists keep the pairs within R, two slots to a record, a new record for
    // every source block; the keep mark keeps an atom's pairs at any distance.
    void list_filters()
    {
        Model_impl row;
        row.kit().set_force_field("AMBER94");
        for (int i = 0; i < 5; ++i)
            add_molecule(row, {{"Ar", "CT", 3.0 * i, 0, 0, 0}}, {});
        List_interactions set(&row);
        Pair_blocks all;
        set.make_list(all, 1000000.0);
        Pair_blocks near;
        set.make_sublist(near, 6.5, all);
        CX_CHECK(listed_pairs(near) == 7 && listed(near, 0, 2) && !listed(near, 0, 3));
        Pair_records records;
        set.make_list_from_blocks(records, 6.5, all);
        // Atoms 0 to 2 have two partners within 6.5 Å, atom 3 one: 1 + 1 + 1 + 1 records.
        CX_CHECK(records.size() == 4);
        CX_CHECK(records.back().atom == 3 && records.back().partner_2 == 3 && records.back().A2 == -1.0f);
        Pair_records fewer;
        set.make_list(fewer, 3.5, records);
        CX_CHECK(fewer.size() == 4 && fewer[0].A2 == -1.0f);
        row.atom(0).kit().set_flags(row.atom(0).kit().flags() | Atom_kit::keep_pairs);
        set.make_list_from_blocks(records, 6.5, all);
        CX_CHECK(records.size() == 5 && records[1].partner_2 == 4);
        // A list naming a record that does not exist is refused, not read.
        Pair_blocks stale{Pair_block(40)};
        CX_CHECK(flaw_message([&] { set.add_long_force(stale); }).size() > 0);
        Pair_blocks blank;
        append_pair_block(blank, 2);
        CX_CHECK(blank[0].atom == 2 && blank[0].entries[31].partner == -1 && blank[0].entries[0].A == -1.0f);
    }

    // Rectangular boxes are handled per axis: moving a molecule by any box edge changes
    // nothing. A skewed box is refused with a message, not evaluated wrongly.
    void periodic_boxes()
    {
        Model_impl model;
        fill(model);
        set_box(model, 11, 13, 17);
        List_interactions set(&model);
        const double before = set.potential();
        const std::vector<Triple> forces = forces_of(model, set);
        for (const Triple& shift : {Triple{11, 0, 0}, Triple{0, -13, 0}, Triple{0, 0, 17}}) {
            for (int w = 12; w < 15; ++w) {
                Atom& atom = model.atom(w);
                atom.set_position_raw(atom.x() + shift.x, atom.y() + shift.y, atom.z() + shift.z);
            }
            CX_CHECK_EQUAL(set.potential(), before, 1e-9 * std::abs(before));
            CX_CHECK(largest_difference(forces_of(model, set), forces) < 1e-9);
        }
        // The cut-off follows the shortest edge.
        CX_CHECK(set.pair_cutoff() == 5.5);
        model.kit().box().b() = Vector_3D_impl(2, 13, 0);
        bool refused = false;
        try {
            set.potential();
        } catch (const Text& message) {
            refused = std::string(message.c_str()).find("rectangular") != std::string::npos;
        }
        CX_CHECK(refused);
    }

    // Nested starts rebuild once; a failed rebuild leaves the depth as it was, so that the next
    // start rebuilds.
    void nesting_and_failures()
    {
        Model_impl model;
        fill(model);
        List_interactions set(&model);
        set.start();
        const std::size_t blocks = set.own_list.size();
        CX_CHECK(blocks > 0 && !set.is_locked() && set.records.empty());
        set.own_list.clear();
        set.start();
        CX_CHECK(set.own_list.empty() && set.start_depth == 2);
        set.finish();
        set.finish();
        CX_CHECK(set.start_depth == 0);
        // Held by the caller: start rebuilds and keeps the hold.
        {
            Lock<Interaction> hold(&set);
            set.start();
            CX_CHECK(set.own_list.size() == blocks && set.is_locked() && !set.records.empty());
            set.finish();
        }
        CX_CHECK(!set.is_locked());
        model.kit().box().b() = Vector_3D_impl(3, 40, 0);
        model.kit().boundary_conditions().set_type("Box");
        Log_capture quiet;
        bool thrown = false;
        try {
            set.start();
        } catch (const Text&) {
            thrown = true;
        }
        CX_CHECK(thrown && set.start_depth == 0 && !set.is_locked());
        model.kit().boundary_conditions().set_type("Vacuum");
        set.own_list.clear();
        set.start();
        CX_CHECK(set.own_list.size() == blocks);
        set.finish();
    }

    // Metal centres, water oxygens, torsion barriers and the shift rule of the bonded lists.
    void bonded_term_lists()
    {
        Model_impl model;
        fill(model);
        List_interactions set(&model);
        // Outside a hold the bonded forces come from records and term lists built for the call.
        const double mismatch = bonded_forces_mismatch(
            model, [&] { set.add_local_force(); }, [&] { set.force(); });
        CX_CHECK_MSG("relative difference " + Text(mismatch), mismatch < 1e-9);
        // Without the virial: the same forces, bit for bit, and the virial as it was.
        double without = -1, with = 0;
        const auto evaluate = [&](bool virial, double& added) {
            set.zero_virial();
            set.zero_forces();
            virial ? set.add_local_force() : set.add_local_force_without_virial();
            added = set.virial();
        };
        const double apart = bonded_forces_mismatch(
            model, [&] { evaluate(false, without); }, [&] { evaluate(true, with); });
        CX_CHECK_MSG("without " + Text(without) + ", with " + Text(with), apart == 0 && without == 0 && with != 0);
        {
            Lock<Interaction> hold(&set);
            set.make_angle_lists();
            set.make_torsion_list();
        }
        CX_CHECK(set.water_atoms.size() == 2 && set.metal_angle_terms.empty());
        for (const List_interactions::Angle_term& t : set.angle_terms)
            CX_CHECK(t.j < 12);
        for (const List_interactions::Torsion_term& t : set.torsion_terms)
            CX_CHECK(t.barrier >= 3.332000937312528e-08);
        // A metal centre: constants by element and neighbours; forces from the energy.
        for (const char* metal : {"Y", "Ru", "Zn"}) {
            Model_impl complex;
            complex.kit().set_force_field("AMBER94");
            add_molecule(complex,
                         {{metal, "", 0, 0, 0, 0.5},
                          {"F", "F", 1.9, 0.1, 0, -0.2},
                          {"F", "F", -0.3, 1.95, 0.2, -0.2},
                          {"O", "OH", 0.2, -0.4, 1.9, -0.3}},
                         {{0, 1}, {0, 2}, {0, 3}});
            List_interactions metal_set(&complex);
            {
                Lock<Interaction> hold(&metal_set);
                metal_set.make_angle_lists();
            }
            CX_CHECK(metal_set.metal_angle_terms.size() == 3);
            const List_interactions::Metal_angle_term& t = metal_set.metal_angle_terms[0];
            if (Text(metal) == "Y")
                CX_CHECK(t.K == 800 && t.V == 0.79 && t.U == 1);
            if (Text(metal) == "Ru")
                CX_CHECK(t.K == 1000 && std::abs(t.V - 1.1 / 11) < 1e-15 && t.U == 0);
            check_forces(complex, metal_set, Text("metal centre ") + metal);
        }
        // With R_shift, 1-2 pairs with a terminal atom have no pair force.
        Force_field& ff = model.kit().force_field();
        ff.exclude_12 = false;
        ff.R_shift = 0.5;
        {
            Lock<Interaction> hold(&set);
            set.make_bonded_pair_lists();
            set.zero_forces();
            set.add_bonded_terms(List_interactions::pair_12_kind);
            CX_CHECK(set.records[1].force_3.length() == 0 && set.records[0].force_3.length() > 0);
        }
        check_forces(model, set, "1-2 pairs with the shift rule");
    }

    // A molecule whose atoms are not consecutive (a chain with an ion between its first two atoms):
    // the intermolecular energy is what the ion adds, so the listed pair of the chain's ends (four
    // bonds apart) stays out of it.
    void interleaved_molecules()
    {
        Model_impl model;
        model.kit().set_force_field("AMBER94");
        add_molecule(model,
                     {{"C", "CT", 0, 0, 0, -0.2},
                      {"Na", "IP", 3, 3.5, 0, 1.0},
                      {"C", "CT", 1.5, 0.2, 0, 0.1},
                      {"C", "CT", 3, 0, 0.1, 0.1},
                      {"C", "CT", 4.5, 0.2, 0, 0.2},
                      {"C", "CT", 6, 0, 0, -0.2}},
                     {{0, 2}, {2, 3}, {3, 4}, {4, 5}});
        model.detect_molecules();
        model.kit().force_field().Rm = 9;
        List_interactions set(&model);
        const double near = set.potential();
        const double apart = set.intermolecular_energy();
        model.atom(1).set_position_raw(3, 500, 0);
        const double far = set.potential();
        CX_CHECK_EQUAL(apart, near - far, 1e-9 * std::max(1.0, std::abs(apart)));
        CX_CHECK(std::abs(apart) > 1e-2 && set.intermolecular_energy() == 0);
    }

    // The pair terms at the cut-off, the coupling factors and the intermolecular split.
    // Under one hold, an energy after the forces of the same positions (which the force walk may
    // take along) equals that of a twin model's set that evaluates it alone, term by term; a change
    // of positions, charges or force-field values between the two is followed. (The listed B takes
    // the induction correction of the charges at the build: with a change of charges, no induction.)
    void energy_after_forces()
    {
        struct Change {
            const char* what;
            double induction;
            std::function<void(Model&)> apply;
        };
        const Change changes[] = {
            {"nothing", 0.05, [](Model&) {}},
            {"a position", 0.05,
             [](Model& m) { m.atom(3).set_position_raw(m.atom(3).x() + 0.05, m.atom(3).y(), m.atom(3).z()); }},
            {"a charge", 0, [](Model& m) { m.atom(1).set_charge(m.atom(1).own_charge() + 0.1); }},
            {"the permittivity", 0.05, [](Model& m) { m.kit().force_field().dielectric = 2; }},
            {"the cut-off", 0.05, [](Model& m) { m.kit().force_field().Rm = 5.5; }},
        };
        auto terms = [](List_interactions& set) {
            const double E = set.potential();
            return std::vector<double>{E,
                                       set.Van_der_Waals,
                                       set.electrostatic,
                                       set.induction,
                                       set.intermolecular_1,
                                       set.intermolecular_2,
                                       set.intermolecular_3};
        };
        for (const Change& change : changes) {
            Model_impl model, twin;
            for (Model_impl* m : {&model, &twin}) {
                fill(*m);
                m->detect_molecules();
                m->kit().force_field().Rm = 7.0;
                m->kit().force_field().I = change.induction;
                set_box(*m, 30, 31, 32);
            }
            List_interactions set(&model), alone(&twin);
            set.kernel_threads = alone.kernel_threads = 1;
            // Lists of one radius whatever the force field's cut-off, so that both list the same
            // pairs: the intermolecular induction counts every listed pair.
            set.cutoff = alone.cutoff = 4.0;
            Lock<Interaction> hold(&set);
            set.start();
            Finish_guard finishing(set);
            set.force();
            const double before = alone.potential();
            // The change reaches the held records as a run makes it: on the records.
            change.apply(model);
            change.apply(twin);
            for (int i = 0; i < model.atom_count(); ++i) {
                Atom_record& r = set.records[i];
                r.x = model.atom(i).x(), r.y = model.atom(i).y(), r.z = model.atom(i).z();
                r.charge = model.atom(i).own_charge();
            }
            const std::vector<double> after = terms(set);
            const std::vector<double> expected = terms(alone);
            for (std::size_t k = 0; k < expected.size(); ++k)
                CX_CHECK_MSG(Text(change.what) + ", term " + Text(static_cast<int>(k)) + ": " + Text(after[k], 15) +
                                 " against " + Text(expected[k], 15),
                             std::abs(after[k] - expected[k]) <= 1e-12 * std::max(1.0, std::abs(expected[k])));
            CX_CHECK(expected[5] != 0 && expected[4] != 0 && (expected[3] != 0) == (change.induction != 0));
            CX_CHECK((expected[0] != before) == (std::strcmp(change.what, "nothing") != 0));
        }
    }

    void energy_terms()
    {
        Model_impl model;
        model.kit().set_force_field("AMBER94");
        add_molecule(model, {{"Na", "IP", 0, 0, 0, 1.0}}, {});
        add_molecule(model, {{"Cl", "IM", 0, 0, 4.0, -1.0}}, {});
        model.detect_molecules();
        Force_field& ff = model.kit().force_field();
        List_interactions set(&model);
        ff.Rm = std::sqrt(16.0 + 1e-6);
        CX_CHECK(set.potential() == 0);
        ff.Rm = 5;
        const double E = set.potential();
        const double k = 332.05382;
        const double r = std::sqrt(16 + 1e-6), x = r / 5;
        CX_CHECK_EQUAL(set.electrostatic_energy(), -k / r * (1 - 1.5 * x + 0.5 * x * x * x), 1e-9);
        CX_CHECK_EQUAL(set.intermolecular_energy(), E, 1e-12);
        model.atom(1).kit().set_part(1);
        set.set_lambda_q(0);
        set.set_lambda_6(0);
        set.set_lambda_12(0);
        CX_CHECK(set.potential() == 0);
        set.set_lambda_q(1);
        set.set_lambda_6(1);
        set.set_lambda_12(1);
        // The Sheffield term alone: a = b = R_H = 0 makes the self terms k_S q² / √1e-6 and the
        // pair term 2 k_S q_i q_j / √1e-6.
        model.atom(1).set_charge(0.5);
        set.solvation_settings.set_implicit_solvent(true, true);
        set.list_settings.use_atom_pair_lists = false;
        set.solvation_settings.Sheffield_a = set.solvation_settings.Sheffield_b = set.solvation_settings.Sheffield_R_H =
            0;
        set.zero_terms();
        {
            Lock<Interaction> hold(&set);
            set.sheffield_energy();
        }
        const double k_S = -163.90651523627074;
        CX_CHECK_EQUAL(set.solvation_part(2), (k_S * 1.25 + 2 * k_S * 0.5) / std::sqrt(1e-6), 1e-6);
    }
};

namespace
{
List_interactions_test list_interactions_test;
}

} // namespace CX
