// Save through the model's file front: offered only for a model with a name in a format that
// is written, so that a new model or one read from a mol2 file goes to Save as instead.
#include "formats/test_support/file_support.h"
#include "testing/test.h"

namespace CX
{

using namespace file_test;

class File_front_test : public Test
{
public:
    File_front_test() : Test("correctness") {}

    void run() override
    {
        Test_file_models models;
        Own<Model> model = new_model();
        CX_CHECK(!model().kit().parts().can_save());
        const Text mol2 = write_file("one.mol2", "@<TRIPOS>MOLECULE\none\n1 0\nSMALL\nNO_CHARGES\n\n"
                                                 "@<TRIPOS>ATOM\n1 C1 0 0 0 C.3\n");
        CX_CHECK(outcome_of([&] { return model().load(mol2, "auto detect"); }).done && model().atom_count() == 1);
        CX_CHECK(!model().kit().parts().can_save());
        CX_CHECK(outcome_of([&] { return model().save_as(scratch_path("one.xyz"), "auto detect"); }).done);
        CX_CHECK(model().kit().parts().can_save());
        end_sub_test();
    }
};

static File_front_test file_front_test;

} // namespace CX
