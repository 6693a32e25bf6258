// Tests of the solvation interaction set: forces against central differences with implicit
// solvation on (test models and a solute among waters in a box), the same energy through the pair
// lists and through the all-pairs path, the water blocks and their site pairs, the Born set-up,
// nested starts, the GPU dispatch through the processor stand-in of a device, and the switched
// forces of a level's water molecule pairs against those of the site-pair records it listed.
#include "interactions/main_interactions.h"

#include "core/paths.h"
#include "core/tolerances.h"
#include "forcefield/force_field.h"
#include "forcefield/micro_object_type.h"
#include "forcefield/test_support/molecule_builder.h"
#include "forcefield/test_support/water_box.h"
#include "interactions/composite_interaction.h"
#include "interactions/lock.h"
#include "interactions/test_support/finite_differences.h"
#include "interactions/test_support/test_kit_parts.h"
#include "model/box.h"
#include "model/test_support/test_files.h"
#include "nonbonded/gpu_stand_in.h"
#include "nonbonded/water/test_support/switched_water_checks.h"
#include "testing/log_capture.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <tuple>

namespace CX
{

using namespace switched_water_checks;

namespace
{

// B_DNA_6.hin with implicit solvation (kcal/mol, kcal/(mol·Å)).
constexpr double B_DNA_solvation_energy = -2830.74531398;
constexpr double B_DNA_energy = 884.184464939;
constexpr double B_DNA_force_x = 15.3463892876;

// A charged solute (N-methylacetamide) among three waters.
void add_solvated_solute(Model& model)
{
    model.kit().set_force_field("AMBER94");
    add_methylacetamide(model);
    add_waters(model);
    add_molecule(
        model,
        {{"O", "OW", -2.5, 2.0, 1.0, -0.834}, {"H", "HW", -1.6, 2.2, 1.2, 0.417}, {"H", "HW", -2.7, 2.9, 0.6, 0.417}},
        {{0, 1}, {0, 2}});
}

Text worst_text(const Force_mismatch& m)
{
    return "atom " + Text(m.atom) + " component " + Text(m.component) + " force " + Text(m.force, 12) + " difference " +
           Text(m.difference, 12);
}

Force_mismatch check_set(Model& model, Solvation_interactions& set)
{
    return compare_forces(
        model, [&] { return set.potential(); },
        [&] {
            set.zero_forces();
            set.zero_virial();
            set.add_force();
        });
}

// The processor stand-in of a GPU in place of the process-wide device manager.
struct Stand_in_GPU {
    Stand_in_runtime runtime;
    Log_capture log;
    Cuda_manager manager{&runtime};
    Cuda_manager::Substitute substitute{manager};
};

// One complete force evaluation; the atoms' total forces.
std::vector<Vector_3D_impl> forces_of(Model& model, Solvation_interactions& set)
{
    set.force();
    std::vector<Vector_3D_impl> forces;
    for (int i = 0; i < model.atom_count(); ++i)
        forces.emplace_back(model.atom(i).kit().force());
    return forces;
}

double largest_difference(const std::vector<Vector_3D_impl>& a, const std::vector<Vector_3D_impl>& b)
{
    double worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::hypot(a[i].x() - b[i].x(), a[i].y() - b[i].y(), a[i].z() - b[i].z()) /
                                    (1 + b[i].length()));
    return worst;
}

bool same_water_blocks(const Water_blocks& a, const Water_blocks& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k].atom != b[k].atom || a[k].partners != b[k].partners)
            return false;
    return true;
}

} // namespace

class Solvation_interactions_test : public Test
{
public:
    Solvation_interactions_test() : Test("correctness") {}

    void run() override
    {
        // The installation's models, read through the file front of the program's kits.
        test_models();
        end_sub_test();
        B_DNA_reference();
        end_sub_test();
        Test_models models;
        every_models_main_interaction();
        end_sub_test();
        solute_in_water();
        end_sub_test();
        lists_and_all_pairs_agree();
        end_sub_test();
        water_blocks();
        end_sub_test();
        solute_pairs_after_separation();
        end_sub_test();
        rebuilt_water_blocks();
        end_sub_test();
        Born_set_up();
        end_sub_test();
        nested_starts();
        end_sub_test();
        own_list_left_to_evaluation();
        end_sub_test();
        GPU_dispatch();
        end_sub_test();
        water_box_virial();
        end_sub_test();
        energies_after_forces();
        end_sub_test();
        unstable_radii_once_per_run();
        end_sub_test();
        switched_water_through_the_set();
        end_sub_test();
    }

private:
    // Through the set: the record list of a level keeps the water molecule pairs that can come
    // within its radius, and the level's switched forces equal the reference kernel's over the
    // site-pair records of the water blocks within that radius, also for a list narrowed from it.
    void switched_water_through_the_set()
    {
        Model_impl model;
        make_water_box(model, 216);
        model.kit().force_field().Rm = 8.0;
        Solvation_interactions set(&model);
        set.use_force_field_cutoff = true;
        set.start();
        Lock<Interaction> hold(&set);
        // The records past the atoms are the distant ends of empty slots.
        const int n = model.atom_count(), count = static_cast<int>(set.records.size());
        std::vector<Site> x(count);
        std::vector<double> q(count);
        for (int i = 0; i < count; ++i)
            x[i] = {set.records[i].x, set.records[i].y, set.records[i].z}, q[i] = set.records[i].charge;
        const Force_field& ff = model.kit().force_field();
        const Micro_object_type& types = Micro_object_type::instance();
        const int OW = types.index("OW"), HW = types.index("HW");
        Water_couples_setup couples;
        couples.OO = ff.pair_table[OW][OW], couples.OH = ff.pair_table[OW][HW], couples.HH = ff.pair_table[HW][HW];
        couples.box = true;
        const Kernel_setup setup = box_setup(model);
        std::copy(setup.edge, setup.edge + 3, couples.edge);
        couples.last = count - 1;
        // Last with a molecule whose charges are not those of the others.
        for (bool altered : {false, true}) {
            if (altered) {
                set.records[n - 1].charge = q[n - 1] = 0.5;
                set.records[n - 3].charge = q[n - 3] = -0.917;
            }
            for (int method : {5, 6}) {
                set.switch_method = method;
                Pair_records level, narrower;
                set.make_list_from_blocks(level, 7.0, set.own_list);
                set.make_list(narrower, 6.0, level);
                CX_CHECK(level.empty() && narrower.empty());
                for (auto [list, radius] : {std::pair{&level, 7.0}, std::pair{&narrower, 6.0}}) {
                    set.zero_forces();
                    set.add_switching_force(5.0, 3.0, *list);
                    std::vector<Site> forces(n);
                    for (int i = 0; i < n; ++i)
                        forces[i] = {set.records[i].force_5.x, set.records[i].force_5.y, set.records[i].force_5.z};
                    couples.radius = radius;
                    Pair_records site_pairs;
                    append_water_couples(set.water_blocks, set.records, couples, site_pairs);
                    const Switch_group group = method == 5 ? Switch_group::cubic : Switch_group::degree_11;
                    const double worst =
                        relative_difference(forces, reference_forces(group, setup, 5.0, 3.0, x, q, site_pairs));
                    CX_CHECK_MSG(Text(altered ? "one molecule's charges altered, " : "") + "switch method " +
                                     Text(method) + ", list radius " + Text(radius) + ": difference " + Text(worst),
                                 worst < 1e-10);
                }
            }
        }
    }
    // The run modes give every new model the solvation set as its main interaction; its bonded
    // forces outside a hold are those of a whole evaluation less the pair forces.
    void every_models_main_interaction()
    {
        Model_impl model;
        add_solvated_solute(model);
        Common_interactions& main = *model.kit().interaction().main();
        CX_CHECK(main.name() == "Solvation_interactions");
        const double mismatch = bonded_forces_mismatch(
            model, [&] { main.add_local_force(); }, [&] { main.force(); });
        CX_CHECK_MSG("relative difference " + Text(mismatch), mismatch < 1e-9);
    }

    // The installation's test models with implicit solvation on: every force component is minus
    // the gradient of the energy.
    void test_models()
    {
        for (const char* name : {"NN.cxm", "CC.cxm", "NC.cxm", "B_DNA_6.hin"}) {
            Model_impl model;
            CX_CHECK_MSG(Text("load ") + name, file_test::open_file(model, tests_folder() + name).done);
            CX_CHECK(model.atom_count() > 0);
            Solvation_interactions set(&model);
            set.solvation_settings.solvation_on = true;
            const Force_mismatch worst = check_set(model, set);
            CX_CHECK_MSG(Text(name) + ": " + worst_text(worst), forces_agree(worst));
            CX_CHECK(set.solvation_energy() != 0);
        }
    }

    // B-DNA with implicit solvation on and the settings of start-up: the solvation energy is the
    // one OpenMM computes for the same model (Generalized_Born_OpenMM_test), the total energy and
    // the force on the first atom those of this evaluation when its solvation energy was checked
    // so; the force is also the forward difference of the energy.
    void B_DNA_reference()
    {
        Model_impl model;
        CX_CHECK(file_test::open_file(model, tests_folder() + "B_DNA_6.hin").done);
        CX_CHECK(model.atom_count() > 0);
        if (model.atom_count() == 0)
            return;
        Solvation_interactions set(&model);
        set.solvation_settings.solvation_on = true;
        const double E0 = set.potential();
        CX_CHECK_MSG("solvation energy " + Text(set.solvation_energy(), 12),
                     std::abs(set.solvation_energy() - B_DNA_solvation_energy) <
                         1e-6 * std::abs(B_DNA_solvation_energy));
        CX_CHECK_MSG("energy " + Text(E0, 12), std::abs(E0 - B_DNA_energy) < 1e-6 * std::abs(B_DNA_energy));
        set.zero_forces();
        set.add_force();
        const double F = model.atom(0).kit().force().x();
        CX_CHECK_MSG("force " + Text(F, 12), std::abs(F - B_DNA_force_x) < 1e-6 * std::abs(B_DNA_force_x));
        Atom& atom = model.atom(0);
        atom.set_x(atom.x() + sqrt_tolerance_double);
        const double d = (E0 - set.potential()) / sqrt_tolerance_double;
        CX_CHECK_MSG("difference " + Text(d, 12), std::abs(F - d) < fourth_root_tolerance_double);
    }

    // Every Born-radius method, with the tanh option for one, in a box with a different edge on
    // each axis: the forces are the gradient.
    void solute_in_water()
    {
        Model_impl model;
        add_solvated_solute(model);
        Boundary_conditions& boundary = model.kit().boundary_conditions();
        boundary.set_type("Box");
        boundary.box().set_lattice(18, 22, 26, 90, 90, 90);
        Solvation_interactions set(&model);
        set.use_force_field_cutoff = true;
        model.kit().force_field().Rm = 8.5;
        for (int method = 0; method < 6; ++method) {
            Solvation_settings& s = set.solvation_settings;
            s = Solvation_settings{};
            s.solvation_on = true;
            s.Born_radii_method = method;
            s.use_tanh = method == 2;
            s.tanh_alpha = 0.05;
            s.GB_a = method == 2 ? 0.02 : 0.185;
            const Force_mismatch worst = check_set(model, set);
            CX_CHECK_MSG("method " + Text(method) + ": " + worst_text(worst), forces_agree(worst, 5e-5));
            CX_CHECK(set.potential() != 0 && set.solvation_energy() != 0);
        }
    }

    // Water pairs through water blocks and the solute through the pair list give the energy and
    // forces of the all-pairs path: a solute among three waters (a list scanned pair by pair), and
    // methanes in a box of 343 waters at 6 Å (a list searched in cells, the solute's pairs from
    // the solute alone).
    void lists_and_all_pairs_agree()
    {
        for (bool box : {false, true}) {
            Model_impl model;
            if (box) {
                make_solvated_box(model, 343);
                model.kit().force_field().Rm = 6.0;
            } else {
                add_solvated_solute(model);
            }
            Solvation_interactions set(&model);
            set.use_force_field_cutoff = box;
            set.list_settings.use_atom_pair_lists = true;
            const double listed = set.potential();
            const double listed_water = set.Van_der_Waals_energy() + set.electrostatic_energy();
            const std::vector<Vector_3D_impl> forces = forces_of(model, set);
            set.list_settings.use_atom_pair_lists = false;
            const double plain = set.potential();
            // The list keeps the coefficients in single precision.
            const double tolerance = (box ? 1e-5 : 1e-6) * std::abs(plain);
            CX_CHECK_EQUAL(listed, plain, tolerance);
            CX_CHECK_EQUAL(listed_water, set.Van_der_Waals_energy() + set.electrostatic_energy(), tolerance);
            const double worst = largest_difference(forces_of(model, set), forces);
            CX_CHECK_MSG(Text(box ? "box" : "three waters") + ": largest force difference " + Text(worst),
                         worst < 1e-5);
        }
    }

    // Water-water pairs leave the pair list for the oxygen blocks; the record list of the blocks
    // under the plain cut-off holds the nine site pairs of each water pair with the water types'
    // coefficients.
    void water_blocks()
    {
        Model_impl model;
        add_solvated_solute(model);
        Solvation_interactions set(&model);
        set.start();
        const int first_water = 12;
        auto is_water = [&](int i) { return i >= first_water; };
        int water_pairs = 0;
        for (const Pair_block& block : set.own_list)
            for (const Pair_entry& e : block.entries)
                if (e.A >= 0)
                    water_pairs += is_water(block.atom) && is_water(e.partner);
        CX_CHECK(water_pairs == 0);
        int oxygen_pairs = 0;
        for (const Water_block& block : set.water_blocks)
            for (int p : block.partners)
                oxygen_pairs += p >= 0;
        CX_CHECK(oxygen_pairs == 3);
        // Under the plain cut-off the record list holds the site pairs themselves.
        set.switch_method = 1;
        Pair_records records;
        set.make_list_from_blocks(records, 1000.0, Pair_blocks{});
        CX_CHECK(records.size() == 3 * 3 * 2);
        const Force_field& ff = model.kit().force_field();
        const int OW = Micro_object_type::instance().index("OW"), HW = Micro_object_type::instance().index("HW");
        int site_pairs = 0;
        bool coefficients = true;
        for (const Pair_record& r : records)
            for (auto [partner, A] : {std::pair{r.partner_1, r.A1}, std::pair{r.partner_2, r.A2}}) {
                if (A < 0)
                    continue;
                ++site_pairs;
                const int ta = model.atom(r.atom).kit().mm_type_index(), tb = model.atom(partner).kit().mm_type_index();
                coefficients = coefficients && A == static_cast<float>(ff.pair_table[ta][tb].A) &&
                               (ta == OW || ta == HW) && (tb == OW || tb == HW);
            }
        CX_CHECK(site_pairs == 27);
        CX_CHECK(coefficients);
        set.finish();
    }

    // A solute among 343 waters, the list built on four threads: the pairs with a solute atom are
    // those of the plain build in its order, packed block for block (several blocks to an atom)
    // and padded with the last record; its water pairs are the oxygen blocks', the same and in
    // the same order as one thread's. A second build into the same list gives the same.
    void solute_pairs_after_separation()
    {
        Model_impl model;
        add_methylacetamide(model);
        const int first_water = model.atom_count();
        make_water_box(model, 343);
        Solvation_interactions set(&model);
        set.use_force_field_cutoff = true;
        model.kit().force_field().Rm = 6.0;
        set.kernel_threads = 4;
        Lock<Solvation_interactions> hold(&set);
        const double skin = 2.0;
        Pair_blocks plain;
        set.List_interactions::make_list(plain, skin);
        constexpr int capacity = Pair_block::capacity;
        const int last = static_cast<int>(set.records.size()) - 1;
        Pair_blocks expected;
        int water_pairs = 0, most = 0;
        for (std::size_t b = 0; b < plain.size();) {
            const int atom = plain[b].atom;
            int listed = 0;
            for (; b < plain.size() && plain[b].atom == atom; ++b)
                for (const Pair_entry& e : plain[b].entries) {
                    if (e.A < 0)
                        continue;
                    if (atom >= first_water && e.partner >= first_water) {
                        ++water_pairs;
                        continue;
                    }
                    if (listed % capacity == 0) {
                        expected.emplace_back(last);
                        expected.back().atom = atom;
                    }
                    expected.back().entries[listed++ % capacity] = e;
                }
            most = std::max(most, listed);
        }
        CX_CHECK_MSG("most solute pairs of an atom " + Text(most), most > 2 * capacity);
        Pair_blocks separated;
        for (int build = 0; build < 2; ++build) {
            set.make_list(separated, skin);
            const bool same = separated.size() == expected.size() &&
                              std::memcmp(separated.data(), expected.data(), expected.size() * sizeof(Pair_block)) == 0;
            CX_CHECK_MSG("build " + Text(build), same);
            int oxygen_pairs = 0;
            for (const Water_block& block : set.water_blocks)
                for (int p : block.partners)
                    oxygen_pairs += p >= 0;
            CX_CHECK_MSG("oxygen pairs " + Text(oxygen_pairs) + " of " + Text(water_pairs),
                         oxygen_pairs == water_pairs && water_pairs > 1000);
        }
        const Water_blocks on_four = set.water_blocks;
        set.kernel_threads = 1;
        Pair_blocks alone;
        set.make_list(alone, skin);
        CX_CHECK(alone.size() == expected.size() &&
                 std::memcmp(alone.data(), expected.data(), expected.size() * sizeof(Pair_block)) == 0);
        CX_CHECK(same_water_blocks(set.water_blocks, on_four));
    }

    // Lists rebuilt into the same memory with more, fewer and again more water pairs hold the
    // water blocks of a fresh set's builds: the oxygen blocks of the own list, those kept with it
    // (whose water energy counts), and the near molecule pairs of two record lists cut from it,
    // the second cut from the first, and the energy.
    void rebuilt_water_blocks()
    {
        Model_impl model;
        make_water_box(model, 216);
        const auto same = same_water_blocks;
        Solvation_interactions reused(&model);
        reused.switch_method = 5;
        Lock<Solvation_interactions> hold(&reused);
        Pair_records inner, innermost;
        for (double skin : {3.0, 0.5, 2.0, 4.0}) {
            Solvation_interactions fresh(&model);
            fresh.switch_method = 5;
            Lock<Solvation_interactions> fresh_hold(&fresh);
            Pair_records fresh_inner, fresh_innermost;
            for (auto [set, first, second] :
                 {std::tuple{&reused, &inner, &innermost}, std::tuple{&fresh, &fresh_inner, &fresh_innermost}}) {
                set->make_list(skin);
                set->make_list_from_blocks(*first, 6.0, set->own_list);
                set->make_list(*second, 4.0, *first);
            }
            const Text at = "skin " + Text(skin, 2);
            CX_CHECK_MSG(at, !fresh.water_blocks.empty() && same(reused.water_blocks, fresh.water_blocks));
            CX_CHECK_MSG(at, !fresh.water_pairs_of(fresh_inner).empty() &&
                                 same(reused.water_pairs_of(inner), fresh.water_pairs_of(fresh_inner)));
            CX_CHECK_MSG(at, !fresh.water_pairs_of(fresh_innermost).empty() &&
                                 same(reused.water_pairs_of(innermost), fresh.water_pairs_of(fresh_innermost)));
            // The walks sum in an order of their own history: equal to rounding.
            const double a = reused.potential(), b = fresh.potential();
            CX_CHECK_MSG(at + " energies " + Text(a, 15) + " " + Text(b, 15), std::abs(a - b) <= 1e-12 * std::abs(b));
        }
    }

    // A lone hydrogen takes the hydrogen radius and a lone atom the whole sphere as its volume.
    void Born_set_up()
    {
        Model_impl model;
        model.kit().set_force_field("AMBER94");
        add_molecule(model, {{"H", "HC", 0, 0, 0, 0.1}, {"C", "CT", 9, 0, 0, -0.1}}, {});
        Solvation_interactions set(&model);
        set.start();
        const std::vector<Born_atom>& atoms = set.Born_atoms();
        CX_CHECK(atoms.size() == 2);
        CX_CHECK_EQUAL(atoms[0].intrinsic_radius, set.solvation_settings.R_H, 1e-15);
        const int CT = Micro_object_type::instance().index("CT");
        const double rho = model.kit().force_field().type_Van_der_Waals[CT].R * std::pow(2.0, -1.0 / 6);
        CX_CHECK_EQUAL(atoms[1].intrinsic_radius, rho, 1e-12);
        CX_CHECK_EQUAL(atoms[1].free_volume, 4.0 / 3 * std::numbers::pi * rho * rho * rho, 1e-9);
        set.finish();
        CX_CHECK(!set.method_excludes_neighbours());
        set.solvation_settings.Born_radii_method = 4;
        CX_CHECK(set.method_excludes_neighbours());
    }

    // Only the outermost start prepares: the Born step counter runs on through a nested one.
    void nested_starts()
    {
        Model_impl model;
        add_solvated_solute(model);
        Solvation_interactions set(&model);
        set.solvation_settings.solvation_on = true;
        set.start();
        set.force();
        CX_CHECK(set.step_count == 1);
        set.start();
        CX_CHECK(set.step_count == 1);
        set.finish();
        set.finish();
        set.start();
        CX_CHECK(set.step_count == 0);
        set.finish();
    }

    // A run's start leaves the own list to the first evaluation that reads it, under the run's
    // hold: the list it builds then (empty in a box of waters alone, whose pairs go to the water
    // blocks), and the energy, are those of a plain start, also after a plain start of the set.
    void own_list_left_to_evaluation()
    {
        Model_impl box, solute;
        make_water_box(box, 64);
        box.kit().force_field().Rm = 6.0;
        add_solvated_solute(solute);
        for (Model_impl* model : {&box, &solute}) {
            Solvation_interactions set(model);
            set.start();
            const std::size_t blocks = set.own_list.size();
            const double energy = set.potential();
            set.finish();
            CX_CHECK(energy != 0);
            Lock<Interaction> hold(&set);
            set.start_without_own_list();
            CX_CHECK(set.own_list.empty() && set.start_depth == 1);
            const double left = set.potential();
            CX_CHECK_MSG(Text(left, 12) + " against " + Text(energy, 12), left == energy);
            CX_CHECK(set.own_list.size() == blocks);
            set.finish();
        }
    }

    // In a periodic box of flexible waters each component of the virial is minus the derivative of
    // the energy by a stretch of the box and of every position along its axis, and the three
    // components add up to the scalar virial.
    // In a water box, and with a flexible solute among waters in a box of a different edge on
    // each axis, in implicit solvent and without it, the virial's components add up to its scalar
    // and each is minus the derivative of the energy when the box and the atoms are stretched
    // along that axis: bonds, angles, torsions, pairs, waters and the continuum all count.
    void water_box_virial()
    {
        Model_impl box;
        make_water_box(box, 64);
        box.kit().force_field().Rm = 6.0;
        virial_is_stretching_derivative("water box", box, false);
        Model_impl solute;
        add_solvated_solute(solute);
        Boundary_conditions& boundary = solute.kit().boundary_conditions();
        boundary.set_type("Box");
        boundary.box().set_lattice(18, 22, 26, 90, 90, 90);
        solute.kit().force_field().Rm = 8.5;
        virial_is_stretching_derivative("solute in implicit solvent", solute, true);
        virial_is_stretching_derivative("solute among waters", solute, false);
    }

    // The water energies that a force walk brings along serve the energy asked next at the same
    // positions, and not once an atom has moved.
    void energies_after_forces()
    {
        Model_impl box;
        make_water_box(box, 64);
        box.kit().force_field().Rm = 6.0;
        Solvation_interactions set(&box);
        set.use_force_field_cutoff = true;
        set.start();
        {
            Lock<Interaction> hold(&set);
            const double alone = set.potential();
            set.zero_forces();
            set.add_force();
            CX_CHECK_EQUAL(set.potential(), alone, 1e-12 * std::abs(alone));
            set.records[0].x += 0.05;
            const double moved = set.potential();
            CX_CHECK(moved != alone);
            set.zero_forces();
            set.add_force();
            CX_CHECK_EQUAL(set.potential(), moved, 1e-12 * std::abs(moved));
        }
        set.finish();
    }

    // Born: with generalized Born.
    void virial_is_stretching_derivative(const Text& label, Model& model, bool Born)
    {
        Solvation_interactions set(&model);
        set.solvation_settings.solvation_on = Born;
        set.use_force_field_cutoff = true;
        set.zero_forces();
        set.zero_virial();
        set.add_force();
        double component[3];
        const double W = set.virial(component[0], component[1], component[2]);
        // The bonded pairs' scalar holds their softening of r², the parts do not.
        const double largest = std::max({std::abs(component[0]), std::abs(component[1]), std::abs(component[2])});
        CX_CHECK_MSG(label, std::abs(component[0] + component[1] + component[2] - W) <= 1e-6 * largest);
        std::vector<Point_3D_impl> kept;
        for (int i = 0; i < model.atom_count(); ++i)
            kept.emplace_back(model.atom(i).position());
        Box& box = model.kit().boundary_conditions().box();
        const double edges[3] = {box.lx(), box.ly(), box.lz()};
        const Point_3D_impl origin(box.origin());
        auto stretched_energy = [&](int axis, double factor) {
            auto stretch = [&](const Point_3D& p) {
                double c[3] = {p.x(), p.y(), p.z()};
                c[axis] *= factor;
                return Point_3D_impl(c[0], c[1], c[2]);
            };
            for (int i = 0; i < model.atom_count(); ++i) {
                const Point_3D_impl p = stretch(kept[i]);
                model.atom(i).set_position_raw(p.x(), p.y(), p.z());
            }
            double e[3] = {edges[0], edges[1], edges[2]};
            e[axis] *= factor;
            box.set_lengths(e[0], e[1], e[2]);
            box.set_origin(stretch(origin));
            return set.potential();
        };
        const double h = 1e-5;
        for (int axis = 0; axis < 3; ++axis) {
            const double derivative = (stretched_energy(axis, 1 + h) - stretched_energy(axis, 1 - h)) / (2 * h);
            CX_CHECK_MSG(label + ", axis " + Text(axis) + ": virial " + Text(component[axis], 10) + ", -dE/de " +
                             Text(-derivative, 10),
                         std::abs(component[axis] + derivative) < 1e-5 * std::abs(W));
        }
        stretched_energy(0, 1);
    }

    // Radii at the clamp are reported once in a run of many evaluations, and again in the next run.
    void unstable_radii_once_per_run()
    {
        Model_impl model;
        add_solvated_solute(model);
        Solvation_interactions set(&model);
        set.solvation_settings.solvation_on = true;
        set.solvation_settings.GB_a = 50.0;
        Standard_output_capture log;
        for (int run = 0; run < 2; ++run) {
            set.start();
            for (int step = 0; step < 3; ++step)
                set.force();
            set.finish();
        }
        CX_CHECK(log.text().to_QString().count("Unstable Born radii") == 2);
    }

    // With the GPU on, the non-bonded forces (model off) or the Born-radius forces (model on)
    // come from the device and agree with the processor's to the device's single precision; the
    // device is chosen once per run.
    void GPU_dispatch()
    {
        Stand_in_GPU device;
        Model_impl model;
        add_solvated_solute(model);
        Solvation_interactions set(&model);
        for (bool solvation : {false, true}) {
            set.solvation_settings.solvation_on = solvation;
            device.manager.enabled = false;
            const std::vector<Vector_3D_impl> processor = forces_of(model, set);
            device.manager.enabled = true;
            const std::vector<Vector_3D_impl> gpu = forces_of(model, set);
            const double difference = largest_difference(gpu, processor);
            CX_CHECK_MSG("solvation " + Text(solvation ? "on" : "off") + ": force difference " + Text(difference),
                         difference < 1e-4 && difference > 0);
        }
        set.start();
        device.manager.enabled = false;
        CX_CHECK(set.GPU_in_use());
        set.finish();
        CX_CHECK(!set.GPU_in_use());
    }
};

static Solvation_interactions_test solvation_interactions_test;

} // namespace CX
