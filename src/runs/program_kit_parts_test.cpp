// The program's model kits: a model made and loaded as the run modes make it has its force
// field, interactions, simulators and file front; test parts replace them only for a while.
#include "runs/program_kit_parts.h"

#include "core/paths.h"
#include "core/prototype_repository.h"
#include "forcefield/force_field.h"
#include "formats/test_support/file_support.h"
#include "interactions/composite_interaction.h"
#include "interactions/test_support/test_kit_parts.h"
#include "model/atom_kit.h"
#include "simulation/md_simulator.h"
#include "testing/test.h"

namespace CX
{

class Program_kit_parts_test : public Test
{
public:
    Program_kit_parts_test() : Test("correctness") {}

    void run() override
    {
        loaded_model();
        end_sub_test();
        scoped_factories();
        end_sub_test();
    }

private:
    // The water box of the test data, loaded through the model's own file operations.
    void loaded_model()
    {
        Own<Model> model = file_test::new_model();
        CX_CHECK(model().kit().has_parts() && model().kit().parts().has_simulators());
        Standard_output_capture quiet;
        CX_CHECK(model().load(tests_folder() + "Water_27.cxm", "auto detect"));
        CX_CHECK(model().atom_count() == 81 && model().bond_count() == 54 && model().molecule_count() == 27);
        if (model().atom_count() != 81)
            return;
        Model_kit& kit = model().kit();
        CX_CHECK(kit.force_field().name == "AMBER94");
        CX_CHECK(model().atom(0).kit().mm_type() == Text("OW") && model().atom(1).kit().mm_type() == Text("HW"));
        CX_CHECK(kit.interaction().main() != nullptr);
        CX_CHECK(kit.current_simulator == &kit.md_simulator() && &kit.second_simulator() != &kit.md_simulator());
        CX_CHECK(kit.md_simulator().monitor_count() > 0);
        CX_CHECK(kit.boundary_conditions().is_box());
        CX_CHECK(model().save_as(file_test::scratch_path("water_copy.cxm"), "auto detect"));
    }

    // Test parts while a scope lives, the program's parts again after it.
    void scoped_factories()
    {
        Kit_parts_factory* program = kit_parts_factory();
        CX_CHECK(dynamic_cast<Program_kit_parts_factory*>(program) != nullptr);
        {
            Test_models<> models;
            CX_CHECK(kit_parts_factory() != program);
            Own<Model> model = file_test::new_model();
            CX_CHECK(!model().kit().parts().has_simulators());
        }
        CX_CHECK(kit_parts_factory() == program);
    }
};

static Program_kit_parts_test program_kit_parts_test;

} // namespace CX
