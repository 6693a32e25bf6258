// The installation's test models as the model tests use them: the neighbour search and the
// cleaner on small HyperChem files, molecule detection that keeps the molecules a file made,
// and the molecular formulas of the test data.
#include "testing/test.h"
#include "model/atom_grid.h"
#include "model/bond.h"
#include "model/cleaner.h"
#include "model/molecular_detector.h"
#include "model/molecule.h"
#include "model/test_support/test_files.h"

#include <set>

namespace CX
{

using namespace file_test;

// Each sub-test loads its files into a model of its own, so none depends on what another left
// behind. The outcomes that open_file returns are ignored here: a file that failed to load shows
// up only through the counts checked after it.
class Test_data_models_test : public Test
{
public:
    Test_data_models_test() : Test("correctness") {}

    void run() override
    {
        neighbour_search();
        end_sub_test();
        cleaner();
        end_sub_test();
        detection_keeps_file_molecules();
        end_sub_test();
        formulas();
        end_sub_test();
    }

private:
    void neighbour_search()
    {
        Own<Model> model = new_model();
        open_file(model(), tests_folder() + "C20.hin");
        CX_CHECK(model().atom_count() == 62);
        // The check above does not replace this guard: atom(9) below needs at least ten atoms.
        if (model().atom_count() < 10)
            return;
        Atom_grid grid(model(), 2.5);
        const Point_3D& centre = model().atom(9).position();
        Atom_grid::Near near(grid, centre, 2.5);
        std::set<const Atom*> found;
        for (int i = 0; i < near.atom_count(); ++i)
            found.insert(&near.atom(i));
        // The comparison runs one way only. An atom the search left out must lie farther than 2.5
        // from the centre, while a found atom may lie beyond 2.5 without failing. A search may
        // therefore return too many atoms, but never miss one.
        for (int i = 0; i < model().atom_count(); ++i)
            if (found.count(&model().atom(i)) == 0)
                CX_CHECK(model().atom(i).position().distance(centre) > 2.5);
        // The centre is itself an atom of the model, at distance 0, and the search has to return
        // it too.
        CX_CHECK(found.count(&model().atom(9)) == 1);
    }

    void cleaner()
    {
        Own<Model> model = new_model();
        open_file(model(), tests_folder() + "C2.hin");
        CX_CHECK(model().bond_count() == 1);
        Cleaner cleaner(model());
        cleaner.clean();
        // With nothing added to cleaner.bonds the first clean must leave the bond alone. Once the
        // bond is listed, the second clean removes it but keeps both of its atoms.
        CX_CHECK(model().bond_count() == 1);
        if (model().bond_count() == 1)
            cleaner.bonds.add(&model().bond(0));
        cleaner.clean();
        CX_CHECK(model().bond_count() == 0);
        CX_CHECK(model().atom_count() == 2);
    }

    void detection_keeps_file_molecules()
    {
        Own<Model> model = new_model();
        open_file(model(), tests_folder() + "B_DNA_6.hin");
        CX_CHECK(model().molecule_count() == 2);
        if (model().molecule_count() != 2)
            return;
        // The types 1 and 2 serve as marks. If detection rebuilt or reordered the molecules, the
        // marks would be lost or swapped even though the count stayed 2.
        model().molecule(0).set_mm_type(1);
        model().molecule(1).set_mm_type(2);
        Molecular_detector(model()).detect();
        CX_CHECK(model().molecule_count() == 2);
        CX_CHECK(model().molecule(0).mm_type() == 1);
        CX_CHECK(model().molecule(1).mm_type() == 2);
    }

    void formulas()
    {
        Own<Model> model = new_model();
        open_file(model(), tests_folder() + "C20.hin");
        Molecular_detector detector(model());
        detector.detect();
        // C20H42 accounts for 20 + 42 = 62 atoms, the number neighbour_search expects from the
        // same file.
        CX_CHECK(model().molecule_count() == 1 && model().molecule(0).molecular_formula() == "C20H42");
        // The second file goes into the same model, and the detector still refers to that model.
        // The count of 2 also requires that the C20H42 molecule is gone.
        open_file(model(), tests_folder() + "B_DNA_6.hin");
        detector.detect();
        CX_CHECK(model().molecule_count() == 2);
        for (int i = 0; i < model().molecule_count(); ++i)
            CX_CHECK(model().molecule(i).molecular_formula() == "C60H69N21O36P6");
    }
};

namespace
{
Test_data_models_test test_data_models_test;
}

} // namespace CX
