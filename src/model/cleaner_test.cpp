// The cleaner: nothing listed changes nothing; listed objects go with what depends on them.
#include "model/cleaner.h"

#include "core/prototype_repository.h"
#include "model/atom_impl.h"
#include "model/model.h"
#include "model/test_support/hint_log.h"
#include "testing/test.h"

namespace CX
{

class Cleaner_test : public Test
{
public:
    Cleaner_test() : Test("correctness") {}

    void run() override
    {
        bonds_and_atoms();
        end_sub_test();
    }

private:
    // Three carbons in a chain, one molecule.
    static void fill(Model& model)
    {
        for (int i = 0; i < 3; ++i)
            model.add_atom(new Atom_impl(Element("C")));
        model.add_bond(new Default_bond(model.atom(0), model.atom(1), Order(1)));
        model.add_bond(new Default_bond(model.atom(1), model.atom(2), Order(1)));
        model.detect_molecules();
    }

    void bonds_and_atoms()
    {
        Model_impl model;
        fill(model);
        std::vector<int>& hints = Hint_log::attach(model);
        model.kit().selection().pick(model.atom(2));
        {
            Cleaner cleaner(model);
            cleaner.clean();
            CX_CHECK(cleaner.is_empty());
            CX_CHECK(model.bond_count() == 2 && hints.empty() && model.kit().selection().picked_count() == 1);

            cleaner.bonds.add(&model.bond(0));
            cleaner.bonds.add(&model.bond(0)); // listed twice, erased once
            cleaner.clean();
            CX_CHECK(model.bond_count() == 1 && model.atom_count() == 3 && hints.size() == 1);
            CX_CHECK(cleaner.is_empty() && model.kit().selection().picked_count() == 0);
        }
        CX_CHECK(hints.size() == 1); // the destructor's clean had nothing to do

        {
            // One atom of a bonded pair: the atom, its bond and its molecule, left empty, go.
            Cleaner cleaner(model);
            cleaner.atoms.add(&model.atom(0));
        }
        CX_CHECK(model.atom_count() == 2 && model.bond_count() == 1 && model.molecule_count() == 1);
        CX_CHECK(hints.size() == 2);
    }
};

namespace
{
Cleaner_test cleaner_test;
}

} // namespace CX
