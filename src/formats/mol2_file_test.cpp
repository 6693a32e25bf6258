// SYBYL mol2 files: elements from atom types, atom ids per MOLECULE record, "nc" bonds,
// continued lines, the molecule name kept out of the file name, and each error's line.
#include "formats/mol2_file.h"
#include "formats/test_support/file_support.h"
#include "model/bond.h"
#include "testing/test.h"

#include <string>

namespace CX
{

using namespace file_test;

// Each sub-test builds what it needs, so none depends on the one before it.
class Mol2_file_test : public Test
{
public:
    Mol2_file_test() : Test("correctness") {}

    void run() override
    {
        atom_types();
        end_sub_test();
        two_molecules();
        end_sub_test();
        broken_files();
        end_sub_test();
    }

private:
    void atom_types()
    {
        struct Case {
            const char* type;
            const char* element;
        };
        // "Fe" is the one type here without a table row and goes through the element symbol
        // fallback; the others come from the table, including those whose element is a special
        // name such as "Dummy".
        const Case cases[] = {{"C.3", "C"},       {"Fe", "Fe"},    {"Hal", "Unknown"}, {"Het", "Unknown"},
                              {"Hev", "Unknown"}, {"Du", "Dummy"}, {"LP", "Lp"},       {"Any", "Any"},
                              {"O.co2", "O"},     {"N.pl3", "N"},  {"S.o2", "S"},      {"H.t3p", "H"}};
        for (const Case& c : cases) {
            Element element;
            CX_CHECK_MSG(c.type, Mol2_file::element_of_type(c.type, element) && element == Element(c.element));
        }
        // "C.AR" and "c.3" differ from valid types by case alone, and "Xx" is neither a table row
        // nor an element symbol.
        for (const char* wrong : {"C.AR", "Xx", "c.3"}) {
            Element element;
            CX_CHECK_MSG(wrong, !Mol2_file::element_of_type(wrong, element));
        }
    }

    // One file covers the cases that must work together: both molecules number their atoms from 1,
    // a comment stands between atom lines, the last atom is continued over two lines, and the last
    // bond type is in capitals. The first molecule's name looks like a path, to show that it does
    // not touch the model's file name.
    void two_molecules()
    {
        Own<Model> model = new_model();
        // Taken before loading, so that the check at the end can tell whether the name changed.
        const Text before = model().kit().file_name();
        const Outcome read = load(model(), write_file("two.mol2", "# made by hand\n"
                                                                  "@<TRIPOS>MOLECULE\n../../escape\n3 2\nSMALL\n"
                                                                  "USER_CHARGES\n****\nfirst molecule\n"
                                                                  "@<TRIPOS>ATOM\n"
                                                                  "      1 C1   0 0 0 C.3 1 ETH 0.1\n"
                                                                  "      2 O1   1.4 0 0 O.3 1 ETH -0.4\n"
                                                                  "# between data lines\n"
                                                                  "      3 FE   5 0 0 Fe 1 ETH 0.3\n"
                                                                  "@<TRIPOS>BOND\n     1 1 2 1\n     2 2 3 nc\n"
                                                                  "@<TRIPOS>SUBSTRUCTURE\n1 ETH 1\n"
                                                                  "@<TRIPOS>MOLECULE\nsecond\n2 1\nPOLYMER\n"
                                                                  "NO_CHARGES\n****\nsecond comment\n"
                                                                  "@<TRIPOS>ATOM\n1 C 0 5 0 C.ar\n2 N 1.3 5 0 \\\n"
                                                                  "N.ar\n@<TRIPOS>BOND\n1 1 2 AR\n"));
        // "POLYMER" is no known molecule type, yet the reading must finish and only give a
        // warning.
        CX_CHECK(read.done && read.told("Problem in line:\nPOLYMER"));
        // Three atoms and two atoms make five. Of the three bond lines one is "nc", which leaves
        // two bonds, though the first molecule's announced 2 is still met because that line
        // counts.
        CX_CHECK(model().atom_count() == 5 && model().bond_count() == 2);
        // The checks below index up to atom 4 and bond 1, so they run only when those exist.
        if (model().atom_count() != 5 || model().bond_count() != 2)
            return;
        const char* elements[] = {"C", "O", "Fe", "C", "N"};
        for (int i = 0; i < 5; ++i)
            CX_CHECK_MSG(elements[i], model().atom(i).element() == Element(elements[i]));
        // Atom 4 has no columns after its type, so its charge must be the default 0.
        CX_CHECK(model().atom(0).own_charge() == 0.1 && model().atom(2).own_charge() == 0.3 &&
                 model().atom(4).own_charge() == 0);
        CX_CHECK(model().atom(1).kit().mm_type() == "O1");
        // Ids hold within their MOLECULE record, and "nc" joins nothing.
        CX_CHECK(&model().bond(0).atom(0) == &model().atom(0) && &model().bond(0).atom(1) == &model().atom(1));
        // Bond 1 names atom id 1, which in the second molecule is the model's atom 3; with the ids
        // of the first molecule it would have been atom 0. "AR" must give the same order as "ar".
        CX_CHECK(&model().bond(1).atom(0) == &model().atom(3) && model().bond(1).order() == Order('a'));
        // The unconnected iron counts as a molecule of its own: C-O, Fe and C-N make three.
        CX_CHECK(model().molecule_count() == 3);
        // The alias and comment come from the second molecule, which replaced those of the first.
        CX_CHECK(model().kit().file_name() == before && model().kit().alias() == "second" &&
                 model().kit().comment_line() == "second comment");

        // The format is read, never written: Save says so.
        Storable storable(model());
        Outcome save = outcome_of([&] {
            storable.reopen(scratch_path("two.mol2"), "auto detect");
            return storable.save(false);
        });
        CX_CHECK(!save.done && save.told("cannot be written; use Save as."));
    }

    // Each file has one error that must be reported with the file's path and, where the message
    // below includes it, the line number. The model holds an atom beforehand to show what a failed
    // load leaves behind.
    void broken_files()
    {
        const std::string molecule = "@<TRIPOS>MOLECULE\nm\n2 1\nSMALL\nUSER_CHARGES\n";
        struct Case {
            std::string content;
            const char* message;
        };
        const Case cases[] = {
            {molecule + "@<TRIPOS>ATOM\n1 C 0 0 0 C.AR\n", "line 7:\n'C.AR' is not a SYBYL atom type."},
            {molecule + "@<TRIPOS>ATOM\n1 C 0 0 0 C.3\n# c\n\n2 C 1.5 0 0 C.3\n@<TRIPOS>BOND\n1 9 2 1\n",
             "line 12:\n1 9 2 1\nOrigin atom 9 is not found."},
            {molecule + "@<TRIPOS>ATOM\n1 C 0 0 0 C.3\n2 C 1.5 0 0 C.3\n@<TRIPOS>BOND\n1 1 2 5\n",
             "5 is not a valid type.\nValid types: 1, 2, 3, am, ar, du, un, nc."},
            {molecule + "****\ncomment\nextra\n", "line 8:\nMOLECULE record should consist of six data lines"},
            {"@<TRIPOS>MOLECULE\nm\nmany\n", "line 3:\nmany\nSecond MOLECULE data line should contain number"},
            {"@<TRIPOS>MOLECULE\nm\n2\nSMALL\nCHARGED\n", "Fourth MOLECULE data line should contain the type"},
            {"@<TRIPOS>WRONG\n", "line 1:\n@<TRIPOS>WRONG\nThis is not TRIPOS Record Type Indicator."},
            {"1 C 0 0 0 C.3\n", "line 1:\n1 C 0 0 0 C.3\nA data line before the first TRIPOS"},
            {molecule + "@<TRIPOS>ATOM\n1 C 0 0 \\\n", "Blank line should not be here."},
            {molecule + "@<TRIPOS>ATOM\n1 C 0 zero 0 C.3\n", "Format of ATOM data line should be:"},
        };
        for (const Case& c : cases) {
            Own<Model> model = new_model();
            add_atom(model(), "N", 1, 1, 1);
            const Text path = write_file("broken.mol2", c.content);
            const Outcome read = load(model(), path);
            CX_CHECK_MSG(c.content.c_str(), !read.done &&
                                                read.told(std::string("File ") + path.c_str() + " is broken at ") &&
                                                read.told(c.message));
            // Only the nitrogen added above may remain, even in the cases where two carbons were
            // read before the faulty bond line.
            CX_CHECK_MSG(c.content.c_str(), model().atom_count() == 1);
        }
    }
};

namespace
{
Mol2_file_test mol2_file_test;
}

} // namespace CX
