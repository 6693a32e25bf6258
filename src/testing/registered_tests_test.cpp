// The exact set of registered test classes: a test file dropped by the linker, or a test
// registered twice or in the wrong suite, shows up here. Add each new test class below.
#include "testing/test.h"
#include "testing/test_suite.h"

#include <map>

namespace CX
{

// Compares the table with the registry in both directions, so that neither a missing nor a surplus
// test goes unnoticed. A renamed class fails twice: its old name is not found among the registered
// ones, and its new name has no row. A class moved to another suite fails once, since the last
// loop looks at names alone.
class Registered_tests_test : public Test
{
public:
    // Test's constructor adds this object to the "correctness" suite, so the walk in run() meets
    // this test too; that is why it has a row of its own in the table.
    Registered_tests_test() : Test("correctness") {}

    // Makes three passes over two maps: the first fills registered and catches repeated names, the
    // second looks up each expected row, the third looks for names without a row. The first must
    // finish before the others start, as a suite visited late may hold a test they ask for.
    void run() override
    {
        // A row pairs the class name as Test::name() gives it, without its namespace, with the
        // name of its suite. The map sorts the rows, so their order here is free. Of two rows with
        // the same name it keeps the first and silently drops the other, so a repeated row with a
        // different suite would have no effect.
        const std::map<Text, Text> expected = {
            {"Amber_energy_test", "correctness"},
            {"Add_builder_test", "correctness"},
            {"Aminoacid_name_test", "correctness"},
            {"Crystal_builder_test", "correctness"},
            {"Model_information_test", "correctness"},
            {"Torsion_list_test", "correctness"},
            {"Anint_test", "correctness"},
            {"Any_test", "correctness"},
            {"Array_of_test", "correctness"},
            {"Array_test", "correctness"},
            {"Atom_grid_test", "correctness"},
            {"Atom_group_as_md_subject_test", "correctness"},
            {"Atom_test", "correctness"},
            {"Barostat_statistics_test", "correctness"},
            {"Berendsen_barostat_test", "correctness"},
            {"Bond_detector_test", "correctness"},
            {"Bond_test", "correctness"},
            {"Box_test", "correctness"},
            {"Checked_cast_test", "correctness"},
            {"Cleaner_test", "correctness"},
            {"Clone_test", "correctness"},
            {"Collect_scalar_test", "correctness"},
            {"Geometric_monitors_test", "correctness"},
            {"Performance_monitor_test", "correctness"},
            {"Water_properties_test", "correctness"},
            {"Dipole_monitors_test", "correctness"},
            {"Liquid_monitors_test", "correctness"},
            {"Second_virial_test", "correctness"},
            {"Simulator_monitors_test", "correctness"},
            {"Phase_trajectory_test", "correctness"},
            {"Structure_monitors_test", "correctness"},
            {"Superposition_test", "correctness"},
            {"Thermodynamic_monitors_test", "correctness"},
            {"Combining_rules_test", "correctness"},
            {"Common_interactions_test", "correctness"},
            {"Conventional_interactions_test", "correctness"},
            {"Fine_type_test", "correctness"},
            {"Cuda_manager_test", "correctness"},
            {"Generalized_Born_OpenMM_test", "correctness"},
            {"Gpu_drivers_test", "correctness"},
            {"Gpu_solvation_test", "correctness"},
            {"Generalized_Born_test", "correctness"},
            {"Solvation_interactions_test", "correctness"},
            {"Solvation_lists_test", "correctness"},
            {"Pair_cells_test", "correctness"},
            {"Interaction_test", "correctness"},
            {"Rough_hydrophobic_interactions_test", "correctness"},
            {"Yakub_Ronchi_interactions_test", "correctness"},
            {"Water_pairs_test", "correctness"},
            {"Component_test", "correctness"},
            {"Configuration_test", "correctness"},
            {"Console_test", "correctness"},
            {"Default_id_test", "correctness"},
            {"Editor_test", "correctness"},
            {"Element_test", "correctness"},
            {"Event_test", "correctness"},
            {"Example_test", "demo"},
            {"Water_dynamics_demo_test", "demo"},
            {"Flaw_test", "correctness"},
            {"Force_field_definition_test", "correctness"},
            {"Force_field_test", "correctness"},
            {"Generic_parameters_test", "correctness"},
            {"HSV_limits_test", "correctness"},
            {"HSV_test", "correctness"},
            {"Hash_table_test", "correctness"},
            {"Input_test", "correctness"},
            {"Installed_force_fields_test", "correctness"},
            {"Integrator_energy_test", "correctness"},
            {"Integrator_reversibility_test", "correctness"},
            {"Integrator_sequence_test", "correctness"},
            {"Isokinetic_factors_test", "correctness"},
            {"Isokinetic_kick_test", "correctness"},
            {"Joint_test", "correctness"},
            {"Length_test", "correctness"},
            {"Level_forces_test", "correctness"},
            {"Linear_combination_test", "correctness"},
            {"List_interactions_test", "correctness"},
            {"Lock_test", "correctness"},
            {"Logger_test", "correctness"},
            {"MD_method_registry_test", "correctness"},
            {"MD_run_test", "correctness"},
            {"MD_test", "correctness"},
            {"Andersen_statistics_test", "correctness"},
            {"Berendsen_statistics_test", "correctness"},
            {"Bussi_Donadio_Parrinello_statistics_test", "correctness"},
            {"Gaussian_isokinetic_statistics_test", "correctness"},
            {"Isokinetic_statistics_test", "correctness"},
            {"Lowe_statistics_test", "correctness"},
            {"Nose_Hoover_chain_liquid_statistics_test", "correctness"},
            {"Nose_Hoover_chain_statistics_test", "correctness"},
            {"Nose_Hoover_liquid_statistics_test", "correctness"},
            {"Nose_Hoover_per_atom_liquid_statistics_test", "correctness"},
            {"Nose_Hoover_statistics_test", "correctness"},
            {"Velocity_rescaling_statistics_test", "correctness"},
            {"Thermostat_test", "correctness"},
            {"Machine_info_test", "correctness"},
            {"Maxwell_Boltzmann_test", "correctness"},
            {"Measure_geometry_test", "correctness"},
            {"Measure_test", "correctness"},
            {"Mersenne_twister_test", "correctness"},
            {"Minimizer_test", "correctness"},
            {"Worker_context_test", "correctness"},
            {"Model_adapter_test", "correctness"},
            {"HMC_test", "correctness"},
            {"Replica_exchange_test", "correctness"},
            {"Micro_object_type_test", "correctness"},
            {"Mm_type_names_test", "correctness"},
            {"Model_as_md_subject_test", "correctness"},
            {"Model_kit_test", "correctness"},
            {"Model_measures_test", "correctness"},
            {"Model_proxy_test", "correctness"},
            {"Model_test", "correctness"},
            {"Module_test", "correctness"},
            {"Molecular_detector_test", "correctness"},
            {"Molecular_iterator_test", "correctness"},
            {"Molecule_test", "correctness"},
            {"Own_test", "correctness"},
            {"Owner_test", "correctness"},
            {"Pair_kernels_test", "correctness"},
            {"Pair_list_builder_test", "correctness"},
            {"Paths_test", "correctness"},
            {"Point_3D_test", "correctness"},
            {"Profiler_test", "correctness"},
            {"Project_test", "correctness"},
            {"Protocol_test", "correctness"},
            {"Protocol_run_test", "correctness"},
            {"Program_kit_parts_test", "correctness"},
            {"Prototype_repository_test", "correctness"},
            {"Registered_tests_test", "correctness"},
            {"Selection_test", "correctness"},
            {"Simulation_test", "correctness"},
            {"Simulator_test", "correctness"},
            {"Slot_pool_test", "correctness"},
            {"System_of_Units_test", "correctness"},
            {"Table_test", "correctness"},
            {"Test_suite_test", "correctness"},
            {"Text_test", "correctness"},
            {"Tolerances_test", "correctness"},
            {"Transform_axis_line_test", "correctness"},
            {"Transform_matrix_3D_test", "correctness"},
            {"Unit_test", "correctness"},
            {"Vector_3D_test", "correctness"},
            {"Building_from_files_test", "correctness"},
            {"Corvex_file_test", "correctness"},
            {"Corvex_types_test", "correctness"},
            {"File_types_test", "correctness"},
            {"Hyperchem_file_test", "correctness"},
            {"Hyperchem_test", "correctness"},
            {"Mol2_file_test", "correctness"},
            {"Nonbonded_interactions_test", "correctness"},
            {"Nonbonded_interactions_test_performance", "performance"},
            {"Open_babel_test", "correctness"},
            {"Pdb_file_test", "correctness"},
            {"Pdb_test", "correctness"},
            {"Storable_test", "correctness"},
            {"Test_data_models_test", "correctness"},
            {"Xyz_file_test", "correctness"},
            {"AMBER94_interactions_test", "correctness"},
            {"OPLS_interactions_test", "correctness"},
        };
        // What the registry really holds, in the same form as the table: class name to suite name.
        // For a name met more than once it keeps the suite met first.
        std::map<Text, Text> registered;
        // Covers the registry as it stands at this moment, suites other than "correctness"
        // included; a suite without tests adds neither an entry nor a check.
        for (const Own<Test_suite>& suite : Test_suite::registry())
            for (const Test* test : suite().tests()) {
                // emplace leaves an existing entry alone and then gives false in second. If a
                // class were met in "demo" and later in "correctness", the first visit would store
                // "demo" and give true, the second would give false and leave "demo" in place. Two
                // objects of one class in a single suite, or two classes that differ in namespace
                // alone, collide the same way.
                const bool first = registered.emplace(test->name(), suite().name()).second;
                CX_CHECK_MSG("Registered once: " + test->name(), first);
            }
        // count comes first because at throws std::out_of_range for a missing name, which would
        // end run() as a crash in Test::execute() and leave the remaining rows unchecked. For
        // {"Example_test", "demo"} an absent class fails at the first half of the condition, one
        // registered in "correctness" at the second.
        for (const auto& [name, suite] : expected)
            CX_CHECK_MSG("Registered in " + suite + ": " + name,
                         registered.count(name) == 1 && registered.at(name) == suite);
        // The reverse direction catches a new class that has no row yet; without it, the later
        // loss of that class from the build would go unnoticed as well. Suites need no second
        // comparison, as the loop above has covered each name present in both maps.
        for (const auto& [name, suite] : registered)
            CX_CHECK_MSG("Expected: " + name, expected.count(name) == 1);
        // A single sub-test spans all three passes. The table is not empty, so checks have been
        // made by now and the summary line gets no mark for an untested part.
        end_sub_test();
    }
};

namespace
{
// Constructing this object is what registers the test; nothing refers to it by name. Were this
// object file itself left out by the linker, the test would vanish together with its checks, so it
// cannot report its own absence.
Registered_tests_test registered_tests_test;
}

} // namespace CX
