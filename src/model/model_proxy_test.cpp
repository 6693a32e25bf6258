// The proxy answers for whatever model it stands for; the null model holds nothing and keeps
// nothing it is given.
#include "model/model_proxy.h"

#include <memory>

#include "core/prototype_repository.h"
#include "model/atom_impl.h"
#include "model/molecule.h"
#include "testing/test.h"

namespace CX
{

class Model_proxy_test : public Test
{
public:
    Model_proxy_test() : Test("correctness") {}

    void run() override
    {
        proxy();
        end_sub_test();
        null_model();
        end_sub_test();
    }

private:
    void proxy()
    {
        Own<Model> first(prototype<Model>().clone());
        Own<Model> second(prototype<Model>().clone());
        // Two unbonded carbons make two molecules, and 2 atoms against 1 tells the targets apart
        // in the checks below.
        for (int i = 0; i < 2; ++i)
            first().add_atom(new Atom_impl(Element("C")));
        second().add_atom(new Atom_impl(Element("N")));
        first().detect_molecules();
        Model_proxy proxy(&first());
        // Addresses are compared, so a proxy that returned copies of the target's objects would
        // fail.
        CX_CHECK(proxy.invariant() && proxy.atom_count() == 2 && &proxy.atom(1) == &first().atom(1));
        CX_CHECK(proxy.molecule_count() == 2 && &proxy.kit() == &first().kit());
        // Nothing but the pointer changes, and the next call must already answer for the second
        // model.
        proxy.target = &second();
        CX_CHECK(proxy.atom_count() == 1 && proxy.atom(0).element() == Element("N"));
        {
            // The clone is deleted at the end of this block; the check after it shows that the
            // second model survives.
            std::unique_ptr<Model> copy(proxy.clone());
            CX_CHECK(copy->atom_count() == 1 && &copy->atom(0) == &second().atom(0));
        }
        CX_CHECK(second().atom_count() == 1);
        // The residue-list erase of the proxy is the target's whole erase pass.
        second().atom(0).set_erased(true);
        proxy.remove_erased_residues();
        CX_CHECK(second().atom_count() == 0);
        // From here invariant() must answer without touching the target; a count would go through
        // the null pointer.
        proxy.target = nullptr;
        CX_CHECK(!proxy.invariant());
    }

    void null_model()
    {
        No_model& none = No_model::instance();
        CX_CHECK(&none == &No_model::instance());
        CX_CHECK(none.atom_count() == 0 && none.bond_count() == 0 && none.molecule_count() == 0 &&
                 none.residue_count() == 0 && none.joint_count() == 0);
        CX_CHECK(!none.save() && !none.save_as("x.cxm", "auto detect") && none.clone() == nullptr);
        // On the stack on purpose: a model that took ownership would delete an object that was not
        // made with new.
        Atom_impl atom(Element("C"));
        none.add_atom(&atom);
        CX_CHECK(atom.owner() == nullptr && atom.links().owner() == nullptr && none.atom_count() == 0);
        Molecule_impl molecule;
        CX_CHECK(none.remove_molecule(molecule) == nullptr);
    }
};

namespace
{
Model_proxy_test model_proxy_test;
}

} // namespace CX
