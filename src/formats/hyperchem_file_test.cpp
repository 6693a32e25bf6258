// HyperChem files: the read-write-read cycle of the test data, the exact text written, bonds
// listed from either end, residues, and the reasons a broken file gives.
#include "formats/hyperchem_file.h"
#include "formats/test_support/file_support.h"
#include "model/bond.h"
#include "model/molecule.h"
#include "model/residue.h"
#include "testing/test.h"

#include <string>

namespace CX
{

using namespace file_test;

// Puts one file through a full cycle: C20.hin is read, written to the scratch folder, and the copy
// is read into a second model. The counts are compared between the two models, while the
// neighbours of atom 0 are checked on the first one after its save, so a writer that disturbed the
// model it writes would show up here as well.
class Hyperchem_test : public Test
{
public:
    Hyperchem_test() : Test("correctness") {}

    void run() override
    {
        Own<Model> model = new_model();
        Own<Model> model_2 = new_model();
        load(model(), tests_folder() + "C20.hin");
        save_as(model(), tests_rubbish_folder() + "C20.hin");
        load(model_2(), tests_rubbish_folder() + "C20.hin");
        // The sums are 62 atoms and 61 bonds. One bond fewer than atoms fits a single connected
        // molecule without rings, so a bond dropped or made twice breaks the pattern.
        CX_CHECK(model().atom_count() == (20 + 40 + 2));
        CX_CHECK(model().atom_count() == model_2().atom_count());
        CX_CHECK(model().bond_count() == (40 + 20 + 1));
        CX_CHECK(model().bond_count() == model_2().bond_count());
        CX_CHECK(model().atom(0).bound_count() == 4);
        // The order of the neighbours is part of the check: the carbon comes first, then the three
        // hydrogens. A reader that makes the same bonds in another sequence fails here.
        CX_CHECK(model().atom(0).bound(0).element() == Element("C"));
        CX_CHECK(model().atom(0).bond(0).order() == Order('s'));
        CX_CHECK(model().atom(0).bound(1).element() == Element("H"));
        CX_CHECK(model().atom(0).bound(2).element() == Element("H"));
        CX_CHECK(model().atom(0).bound(3).element() == Element("H"));
        end_sub_test();
    }
};

// Three independent parts, each with models of its own: the exact text a save gives, what a read
// makes of unusual but valid files, and the refusal of broken ones.
class Hyperchem_file_test : public Test
{
public:
    Hyperchem_file_test() : Test("correctness") {}

    void run() override
    {
        written_text();
        end_sub_test();
        reading();
        end_sub_test();
        broken_files();
        end_sub_test();
    }

private:
    void written_text()
    {
        Own<Model> model = new_model();
        // The input differs on purpose from the text expected back: another comment, amber96 as
        // the force field, a coordinate with nine digits, and bond letters that disagree between
        // the two ends. Atom 3 of molecule 1 stands after "endres", so it belongs to the molecule
        // but to no residue.
        const Text path = write_file("peptide.hin", "; a fragment\n"
                                                    "forcefield amber96\nsys 0\nmol 1\nres 1 ALA 0 - -\n"
                                                    "atom 1 N N N - -0.4157 0 0 0 2 2 s 3 s\n"
                                                    "atom 2 H H H - 0.2719 1.01 0 0 1 1 s\n"
                                                    "endres 1\n"
                                                    "atom 3 CA C CT - 0.0337 -0.5 1.3 123.456789 1 1 s\n"
                                                    "endmol 1\nmol 2\natom 1 O O OW - -0.834 5 5 5 2 2 d 3 a\n"
                                                    "atom 2 H H HW - 0.417 5.9 5 5 1 1 s\n"
                                                    "atom 3 H H HW - 0.417 4.1 5 5 1 1 s\nendmol 2\n");
        CX_CHECK(load(model(), path).done);
        model().kit().set_comment_line("A fragment");
        const Text out = scratch_path("peptide_out.hin");
        CX_CHECK(save_as(model(), out).done);
        // In molecule 2 atom 1 lists its bonds as "2 d 3 a", while atoms 2 and 3 both call theirs
        // "s". The lower-numbered end decides, so the copy has d and a at both ends. The
        // coordinate 123.456789 comes out as 123.457, with six significant digits.
        CX_CHECK(read_file(out) == "; A fragment\n"
                                   ";\n"
                                   "forcefield amber94\n"
                                   "sys 0\n"
                                   "mol 1\n"
                                   "res 1 ALA 0 - -\n"
                                   "atom 1 N N N - -0.4157 0 0 0 2 2 s 3 s\n"
                                   "atom 2 H H H - 0.2719 1.01 0 0 1 1 s\n"
                                   "endres 1\n"
                                   "atom 3 CA C CT - 0.0337 -0.5 1.3 123.457 1 1 s\n"
                                   "endmol 1\n"
                                   "mol 2\n"
                                   "atom 1 O O OW - -0.834 5 5 5 2 2 d 3 a\n"
                                   "atom 2 H H HW - 0.417 5.9 5 5 1 1 d\n"
                                   "atom 3 H H HW - 0.417 4.1 5 5 1 1 a\n"
                                   "endmol 2\n");
        // Asking for comments adds the line of column names between "sys 0" and the first "mol".
        // Only that stretch is searched for, as the rest was compared above.
        CX_CHECK(save_as(model(), out, true).done);
        CX_CHECK(read_file(out).find("sys 0\n; atom <at#> <name> <element> <type> <flags> <charge> <x> <y> <z> "
                                     "<bonds> <nbor# nbor-bond>\nmol 1\n") != std::string::npos);
        // Extensions are compared as written when saving, so "HIN" in capitals is refused although
        // the format's own extension is "hin".
        const Outcome wrong = save_as(model(), scratch_path("peptide.HIN"));
        CX_CHECK(!wrong.done && wrong.told("peptide.HIN is a wrong file name."));
    }

    void reading()
    {
        Own<Model> model = new_model();
        // Bonds listed on one end only are made from the lower-numbered end.
        const Outcome read = load(model(), write_file("ends.hin", ";  two blanks kept\nmol 1\n"
                                                                  "atom 1 C1 C CT - 0 0 0 0 1 2 s\n"
                                                                  "atom 2 C2 C CT - 0 1.5 0 0 1 3 d\n"
                                                                  "atom 3 C3 C CT - 0 3 0 0 1 2 s\nendmol 1\n"));
        // The comment's two leading blanks must survive into the status message, in addition to
        // the blanks the message puts after "Status:".
        CX_CHECK(read.done && read.told("Status:    two blanks kept"));
        CX_CHECK(model().atom_count() == 3 && model().bond_count() == 2 && model().molecule_count() == 1);
        // Atom 1 alone lists the bond 1-2, as s. Atoms 2 and 3 both list 2-3, as d and s, and the
        // d of atom 2 wins. The guard keeps a wrong bond count from leading to a request for a
        // bond that does not exist.
        if (model().bond_count() == 2)
            CX_CHECK(model().bond(0).order() == Order('s') && model().bond(1).order() == Order('d'));
        CX_CHECK(model().atom(0).kit().hyperchem().name() == "C1" && model().atom(0).kit().hyperchem().number() == 1);

        // Two molecules numbered 1..n each; residues come back.
        CX_CHECK(load(model(), tests_folder() + "B_DNA_6.hin").done);
        // The model still held the molecule of ends.hin before this load. Finding exactly 2
        // molecules, not 3, shows that a successful load replaces the earlier contents.
        CX_CHECK(model().molecule_count() == 2 && model().atom_count() == 384);
        const Text path = scratch_path("dna.hin");
        CX_CHECK(save_as(model(), path).done);
        Own<Model> copy = new_model();
        CX_CHECK(load(copy(), path).done && copy().molecule_count() == 2 &&
                 copy().bond_count() == model().bond_count());
        CX_CHECK(copy().residue_count() == model().residue_count());
    }

    void broken_files()
    {
        struct Case {
            const char* content;
            const char* message;
        };
        // The message is a fragment to be found in the error. Lines count from 1, and the line
        // named is that of the faulty atom record, even when the fault needs the whole molecule to
        // be known: bound atom 5 is out of range 1-1 because "endmol" closed a molecule of one
        // atom. The row with bond letter x names a missing atom 2 too, yet the letter is what gets
        // reported.
        const Case cases[] = {
            {"atom 1 C1 C CT - 0 0 0 0 0\n", "line 1:\nCurrent molecule should exist."},
            {"mol 1\natom 1 C1 C CT - 0 0 0 0 0\nendmol 1\natom 2 C2 C CT - 0 1 0 0 0\n",
             "line 4:\nCurrent molecule should exist."},
            {"mol 1\natom 0 C1 C CT - 0 0 0 0 0\n", "line 2:\nAtom number should be more then 0."},
            {"mol 1\natom 1 CARBO C CT - 0 0 0 0 0\n", "Atom name should have up to four characters."},
            {"mol 1\natom 1 C'1 C CT - 0 0 0 0 0\n", "Atom name cannot contain quotes."},
            {"mol 1\natom 1 C1 Qq CT - 0 0 0 0 0\n", "Don't chemical element symbol."},
            {"mol 1\natom 1 C1 C CTXXX - 0 0 0 0 0\n", "Atom type should have up to four characters."},
            {"mol 1\natom 1 C1 C CT q 0 0 0 0 0\n", "Atom flags cannot contain characters other then 'hixs-'."},
            {"mol 1\natom 1 C1 C CT - 0 0 0 0 13\n",
             "The number of covalently bound atoms (cn) should be from 0 to 12."},
            {"mol 1\natom 2 C1 C CT - 0 0 0 0 0\n", "Internal error: atom numbers inconsistency."},
            {"mol 1\natom 1 C1 C CT - 0 0 0 0 1 2 x\n", "Bond type cannot be other then s, d, t or a."},
            {"mol 1\natom 1 C1 C CT - 0 0 0 0 1 5 s\nendmol 1\n", "line 2:\nBound atom number 5 is out of range 1-1."},
            // As every reader refuses them: a bond of an atom with itself, a bond listed twice.
            {"mol 1\natom 1 C1 C CT - 0 0 0 0 1 1 s\nendmol 1\n",
             "line 2:\nAtom 1, bound atom 1: A bond cannot join an atom with itself."},
            {"mol 1\natom 1 C1 C CT - 0 0 0 0 2 2 s 2 d\natom 2 C2 C CT - 0 1.5 0 0 1 1 s\nendmol 1\n",
             "line 2:\nAtom 1, bound atom 2: The two atoms are bonded already: a bond is listed twice."},
            {"mol 1\natom 1 C1 C CT - 0 0 zero 0 0\n", "line 2:\nFormat of atom line"},
        };
        for (const Case& c : cases) {
            Own<Model> model = new_model();
            // One atom is put in beforehand so that the last check can tell an untouched model
            // from an emptied or half-filled one: after the failed read the count must be 1,
            // neither 0 nor 2.
            add_atom(model(), "N", 1, 1, 1);
            const Text path = write_file("broken.hin", c.content);
            const Outcome read = load(model(), path);
            // The place and the reason are looked for separately, since some rows give only the
            // reason. The file's content labels the check, which tells the rows apart when one
            // fails.
            CX_CHECK_MSG(c.content, !read.done && read.told(std::string("File ") + path.c_str() + " is broken at ") &&
                                        read.told(c.message));
            CX_CHECK_MSG(c.content, model().atom_count() == 1);
        }
    }
};

namespace
{
Hyperchem_test hyperchem_test;
Hyperchem_file_test hyperchem_file_test;
} // namespace

} // namespace CX
