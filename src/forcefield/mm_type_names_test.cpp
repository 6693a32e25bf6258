// Atoms take their force-field types from the installed atom-type table.
#include "forcefield/micro_object_type.h"
#include "model/atom_impl.h"
#include "testing/test.h"

namespace CX
{

class Mm_type_names_test : public Test
{
public:
    Mm_type_names_test() : Test("correctness") {}

    void run() override
    {
        const Micro_object_type& types = Micro_object_type::instance();
        Atom_impl atom(Element("C"));
        atom.kit().set_mm_type("CT");
        CX_CHECK(atom.kit().mm_type_index() == types.index("CT") && atom.kit().mm_type_index() > 1);
        CX_CHECK(atom.kit().has_mm_type() && atom.kit().mm_type() == "CT");
        // A name the table lacks is kept as text, with index 0.
        atom.kit().set_mm_type("QQQQ");
        CX_CHECK(atom.kit().mm_type_index() == 0 && atom.kit().mm_type() == "QQQQ" && atom.kit().has_mm_type());
        atom.kit().set_mm_type_index(1);
        CX_CHECK_MSG("the wildcard", atom.kit().mm_type() == "*");
        end_sub_test();
    }
};

namespace
{
Mm_type_names_test mm_type_names_test;
}

} // namespace CX
