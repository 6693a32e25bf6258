// PDB files: the public crambin entry read and written, elements from names and from columns
// 77-78, temperature factors that are not charges, residues per chain and insertion code,
// the first model only, joint remarks, and the exact lines written.
#include "formats/pdb_file.h"
#include "formats/test_support/file_support.h"
#include "formats/test_support/pdb_fixtures.h"
#include "model/box.h"
#include "model/joint.h"
#include "model/model_kit.h"
#include "model/residue.h"
#include "model/rigid_body.h"
#include "testing/test.h"

#include <string>

namespace CX
{

using namespace file_test;

// Reads the crambin entry once and saves the same model under two extensions into the rubbish
// folder. run() drops the three outcomes, so what is read and written is compared in Pdb_file_test
// below, not here.
class Pdb_test : public Test
{
public:
    Pdb_test() : Test("correctness") {}

    void run() override
    {
        Own<Model> model = new_model();
        load(model(), tests_folder() + "1crn.pdb");
        save_as(model(), tests_rubbish_folder() + "1crn.xyz");
        save_as(model(), tests_rubbish_folder() + "1crn.ent");
        end_sub_test();
    }
};

namespace
{

// An ATOM or HETATM line of the standard layout.
std::string atom_line(const char* record, int serial, const char* name, const char* residue, char chain, int number,
                      char insertion, double x, double y, double z, double b_factor, const char* element)
{
    // The widths of the format add up to 78 columns; with the newline and the closing zero that is
    // 80 characters, which leaves 16 to spare. A value wider than its field, such as a five-letter
    // name, would push every later field out of its columns.
    char line[96];
    // The name is left-justified from column 13, so a short name does not stand where the standard
    // would put it: "CA" becomes "CA  ", which by name alone is calcium. The element in columns
    // 77-78 settles it, so callers must pass the right one. Column 17 (alternate location) stays
    // blank and the occupancy is 1.00; alternate_locations() overwrites both.
    std::snprintf(line, sizeof line, "%-6s%5d %-4s %3s %c%4d%c   %8.3f%8.3f%8.3f%6.2f%6.2f          %2s\n", record,
                  serial, name, residue, chain, number, insertion, x, y, z, 1.0, b_factor, element);
    return line;
}

} // namespace

// Each sub-test builds its own models and uses file names no other sub-test here uses, so one can
// be changed or moved without touching the rest. Most make their input from atom_line(), load it,
// and compare both the model and the words of the outcome: the texts the reader tells the user are
// checked too, so rewording a message means changing it here as well.
class Pdb_file_test : public Test
{
public:
    Pdb_file_test() : Test("correctness") {}

    void run() override
    {
        crambin();
        end_sub_test();
        elements();
        end_sub_test();
        residues_and_models();
        end_sub_test();
        joints();
        end_sub_test();
        written_lines();
        end_sub_test();
        alternate_locations();
        end_sub_test();
        cells();
        end_sub_test();
        connections();
        end_sub_test();
    }

private:
    void crambin()
    {
        Own<Model> model = new_model();
        CX_CHECK(load(model(), tests_folder() + "1crn.pdb").done);
        CX_CHECK(model().atom_count() == 327 && model().residue_count() == 46);
        // The checks below reach for atom 326, the last of 327, which a shorter model does not
        // have.
        if (model().atom_count() != 327)
            return;
        const Atom& first = model().atom(0);
        CX_CHECK(first.element() == Element("N") && first.x() == 17.047 && first.z() == 3.625);
        CX_CHECK(first.kit().pdb().name() == "N" && first.kit().pdb().residue_name() == "THR");
        // Columns 61-66 of a standard file hold temperature factors.
        CX_CHECK(first.own_charge() == 0 && model().atom(326).own_charge() == 0);
        CX_CHECK(model().atom(326).element() == Element("O"));
        // The second half is a round trip: the model is written, read into an empty model and
        // compared atom by atom. Positions can agree to 1e-9 because the entry gives them with
        // three decimals and the writer keeps three.
        const Text path = scratch_path("crambin.pdb");
        CX_CHECK(save_as(model(), path).done);
        Own<Model> copy = new_model();
        CX_CHECK(load(copy(), path).done && copy().atom_count() == 327 && copy().residue_count() == 46);
        // Bounded by both counts, since the copy may hold fewer or more atoms than expected when
        // the check above has failed.
        for (int i = 0; i < copy().atom_count() && i < 327; ++i)
            if (copy().atom(i).element() != model().atom(i).element() ||
                copy().atom(i).kit().pdb().name() != model().atom(i).kit().pdb().name() ||
                copy().atom(i).position().distance(model().atom(i).position()) > 1e-9) {
                CX_CHECK_MSG(Text("atom ") + Text(i), false);
                // One wrong atom is enough to report; a shift by one record would otherwise fail
                // for nearly the whole chain.
                break;
            }
        CX_CHECK(copy().bond_count() == model().bond_count());
    }

    void elements()
    {
        // The name is the whole four-character field, blanks included, because its alignment
        // carries meaning: " CA " is an alpha carbon and "CA  " a calcium ion.
        struct Case {
            const char* name;
            const char* element;
        };
        // Ions as programs write them without element columns: a two-letter symbol left-aligned or
        // one column in, CHARMM's names.
        const Case from_names[] = {{" CA ", "C"},       {"CA  ", "Ca"}, {"1HB ", "H"},  {"'H1 ", "H"},
                                   {"HG  ", "H"},       {"FE  ", "Fe"}, {" N  ", "N"},  {"    ", "Unknown"},
                                   {"9X  ", "Unknown"}, {" Cl ", "Cl"}, {" Na ", "Na"}, {"CL  ", "Cl"},
                                   {"MG  ", "Mg"},      {"ZN  ", "Zn"}, {"SOD ", "Na"}, {"CLA ", "Cl"},
                                   {"POT ", "K"},       {" OH2", "O"},  {" HN ", "H"}};
        for (const Case& c : from_names)
            CX_CHECK_MSG(c.name, Pdb_file::element_from_name(c.name) == Element(c.element));

        // Columns 77-78 win, trimmed and in either case; a ligand name left-justified keeps its
        // element through them.
        Own<Model> model = new_model();
        // Each name is chosen to mislead or to test the spelling of the element. "HG" lands as "HG
        // ", which the table above reads as hydrogen, yet columns 77-78 make it mercury; " C" must
        // be trimmed, and "CL" and "Fe" show that either case will do. The atoms stand 5 Å apart.
        const std::string content = atom_line("HETATM", 1, "HG", "HG", 'A', 1, ' ', 0, 0, 0, 20, "HG") +
                                    atom_line("HETATM", 2, "CL1", "LIG", 'A', 2, ' ', 5, 0, 0, 20, "CL") +
                                    atom_line("HETATM", 3, "C1", "LIG", 'A', 2, ' ', 10, 0, 0, 20, " C") +
                                    atom_line("HETATM", 4, "FE", "HEM", 'A', 3, ' ', 15, 0, 0, 20, "Fe");
        CX_CHECK(load(model(), write_file("elements.pdb", content)).done && model().atom_count() == 4);
        const char* expected[] = {"Hg", "Cl", "C", "Fe"};
        for (int i = 0; i < model().atom_count() && i < 4; ++i) {
            CX_CHECK_MSG(expected[i], model().atom(i).element() == Element(expected[i]));
            // The records carry 20.00 in columns 61-66. Without the charge remark that is a
            // temperature factor and must not turn into a charge of 20.
            CX_CHECK(model().atom(i).own_charge() == 0);
        }
    }

    void residues_and_models()
    {
        Own<Model> model = new_model();
        // Five residues from six atoms: the same number 1 in chains A and B must give two
        // residues, the two atoms of B 52 one, and B 52A a further one that differs from B 52 by
        // its insertion code alone.
        std::string content = "MODEL        1\n" + atom_line("ATOM", 1, "N", "GLY", 'A', 1, ' ', 0, 0, 0, 5, "N") +
                              atom_line("ATOM", 2, "N", "GLY", 'B', 1, ' ', 5, 0, 0, 5, "N") +
                              atom_line("ATOM", 3, "N", "SER", 'B', 52, ' ', 10, 0, 0, 5, "N") +
                              atom_line("ATOM", 4, "CA", "SER", 'B', 52, ' ', 11.5, 0, 0, 5, "C") +
                              atom_line("ATOM", 5, "N", "ALA", 'B', 52, 'A', 15, 0, 0, 5, "N") + "TER\n" +
                              atom_line("HETATM", 6, "O", "HOH", 'W', 1, ' ', 20, 0, 0, 5, "O") + "ENDMDL\n";
        // A single model between MODEL and ENDMDL leaves nothing out, so the reader must not give
        // the warning here.
        Outcome one = load(model(), write_file("one_model.pdb", content));
        CX_CHECK(one.done && !one.told("Only first model") && model().atom_count() == 6);
        // Chain A 1, chain B 1, B 52, B 52A, W 1.
        CX_CHECK(model().residue_count() == 5);
        // The second model repeats atom 1 moved by 1 Å along z. If it were read too, the count
        // would be 7 instead of 6.
        content += "MODEL        2\n" + atom_line("ATOM", 1, "N", "GLY", 'A', 1, ' ', 0, 0, 1, 5, "N") + "ENDMDL\n";
        Outcome two = load(model(), write_file("two_models.pdb", content));
        CX_CHECK(two.done && two.told("Only first model was read") && model().atom_count() == 6);
    }

    // One conformer per residue: the location of the highest occupancy, the first of equal ones;
    // the reader says how many atoms it left out. Residue numbers that start again (past 9999)
    // make new residues.
    void alternate_locations()
    {
        // Turns a plain record into one of an alternate location. Index 16 is column 17, the
        // location letter, and the six characters from index 54 are columns 55-60, the occupancy.
        // The line is taken by value, so the caller's text is not changed.
        const auto located = [](std::string line, char location, double occupancy) {
            char field[8];
            std::snprintf(field, sizeof field, "%6.2f", occupancy);
            line[16] = location;
            return line.replace(54, 6, field);
        };
        // In SER 1 location B wins with 0.60 against 0.40, which drops the A atoms of CB and OG;
        // in GLY 2 both have 0.50 and the first, A, stays. That leaves out 3 of 11 atoms. The
        // waters numbered 1, 2, 1 in chain W make three residues, so there are five in all.
        const std::string content =
            atom_line("ATOM", 1, "N", "SER", 'A', 1, ' ', 0, 0, 0, 5, "N") +
            atom_line("ATOM", 2, "CA", "SER", 'A', 1, ' ', 1.45, 0, 0, 5, "C") +
            located(atom_line("ATOM", 3, "CB", "SER", 'A', 1, ' ', 2, 1.4, 0, 5, "C"), 'A', 0.4) +
            located(atom_line("ATOM", 4, "CB", "SER", 'A', 1, ' ', 2, -1.4, 0, 5, "C"), 'B', 0.6) +
            located(atom_line("ATOM", 5, "OG", "SER", 'A', 1, ' ', 3, 2, 0, 5, "O"), 'A', 0.4) +
            located(atom_line("ATOM", 6, "OG", "SER", 'A', 1, ' ', 3, -2, 0, 5, "O"), 'B', 0.6) +
            located(atom_line("ATOM", 7, "N", "GLY", 'A', 2, ' ', 5, 1, 0, 5, "N"), 'A', 0.5) +
            located(atom_line("ATOM", 8, "N", "GLY", 'A', 2, ' ', 5, -1, 0, 5, "N"), 'B', 0.5) +
            atom_line("HETATM", 9, "O", "HOH", 'W', 1, ' ', 10, 0, 0, 5, "O") +
            atom_line("HETATM", 10, "O", "HOH", 'W', 2, ' ', 13, 0, 0, 5, "O") +
            atom_line("HETATM", 11, "O", "HOH", 'W', 1, ' ', 16, 0, 0, 5, "O");
        Own<Model> model = new_model();
        const Outcome read = load(model(), write_file("alternate.pdb", content));
        // The reader's own messages are the text of the check, so a failure shows what was said
        // instead of the expected sentence.
        CX_CHECK_MSG(Text(read.messages.c_str()),
                     read.done && read.told("3 atoms of alternate locations were left out"));
        CX_CHECK(model().atom_count() == 8 && model().residue_count() == 5);
        if (model().atom_count() != 8)
            return;
        // The sign of y tells which location was kept: CB and OG come from B at -1.4 and -2, while
        // N of GLY 2 comes from A at +1.
        CX_CHECK(model().atom(2).kit().pdb().name() == "CB" && model().atom(2).y() == -1.4);
        CX_CHECK(model().atom(3).kit().pdb().name() == "OG" && model().atom(3).y() == -2);
        CX_CHECK(model().atom(4).kit().pdb().name() == "N" && model().atom(4).y() == 1);
    }

    // The cell of CRYST1 is the periodic box of a simulation cell (P 1, right angles), said with
    // its edges; a placeholder, a crystal's unit cell, a slanted cell and a cell as small as the
    // molecule in it are said to be left out, and why.
    void cells()
    {
        struct Case {
            const char* cryst1;
            double edge; // 0: no box
            const char* told;
        };
        // Gives the bare CRYST1 records an atom to go with. One oxygen at 1, 1, 1 is small enough
        // to fit the 30 Å cell.
        const std::string water = atom_line("HETATM", 1, "O", "HOH", 'W', 1, ' ', 1, 1, 1, 5, "O");
        const Case cases[] = {
            {"CRYST1   30.000   31.000   32.000  90.00  90.00  90.00 P 1           1", 30,
             "the CRYST1 cell 30 × 31 × 32 Å is the model's periodic box."},
            {"CRYST1   40.960   18.650   22.520  90.00  90.77  90.00 P 21          2", 0,
             "the CRYST1 cell 40.96 × 18.65 × 22.52 Å, angles 90° 90.77° 90°, space group P 21 is a crystal's unit "
             "cell, not a simulation cell; the model gets no periodic box."},
            {"CRYST1   30.000   30.000   30.000  60.00  60.00  90.00 P 1           1", 0, "is not rectangular"},
            {"CRYST1    1.000    1.000    1.000  90.00  90.00  90.00 P 1           1", 0,
             "the CRYST1 cell 1 × 1 × 1 Å is a placeholder, not a simulation cell; the model gets no periodic box."},
            {pdb_fixtures::capped_alanine_in_its_bounds, 0,
             "the CRYST1 cell 7.078 × 5.166 × 4.95 Å cannot hold the model as a periodic system: ACE A 1 to NME A 3 "
             "spans 7.08 Å along x, within 2 Å of its own image; the model gets no periodic box."},
        };
        for (const Case& c : cases) {
            Own<Model> model = new_model();
            // A text with a line break in it is a whole file already and is written as it stands;
            // a single CRYST1 record still needs its line end and the water.
            const bool whole = std::string(c.cryst1).find('\n') != std::string::npos;
            const Outcome read = load(
                model(), write_file("cell.pdb", whole ? std::string(c.cryst1) : std::string(c.cryst1) + "\n" + water));
            const Boundary_conditions& conditions = model().kit().boundary_conditions();
            CX_CHECK_MSG(Text(read.messages.c_str()), read.done && read.told(c.told));
            // Only the sign of edge is used. The lengths are compared with 30 and 32, those of the
            // one case that gives a box, so another such case with different edges needs these
            // numbers changed too.
            if (c.edge > 0)
                CX_CHECK_MSG(c.cryst1, conditions.is_box() && conditions.box().a_length() == 30 &&
                                           conditions.box().c_length() == 32);
            else
                CX_CHECK_MSG(c.cryst1, !conditions.is_box() || conditions.box().a_length() != 30);
        }
    }

    // CONECT records bond the atoms they name, each bond once, also where distances would not
    // (a metal 2.9 Å from a sulphur), and after a second model; a record naming an atom the file
    // does not hold loses that bond alone and is said with its line; a damaged one is refused.
    void connections()
    {
        // The atoms lie on a line with gaps of 2.9, 1.8 and 4.0 Å. Only the 1.8 Å between S1 and
        // C1 is bonded by distance; Zn-S1 and C1-C2 can come from CONECT records alone, so the
        // bond count shows which records took effect.
        const std::string atoms = atom_line("HETATM", 1, "ZN", "ZN", 'A', 1, ' ', 0, 0, 0, 5, "ZN") +
                                  atom_line("HETATM", 2, "S1", "LIG", 'A', 2, ' ', 2.9, 0, 0, 5, "S") +
                                  atom_line("HETATM", 3, "C1", "LIG", 'A', 2, ' ', 4.7, 0, 0, 5, "C") +
                                  atom_line("HETATM", 4, "C2", "LIG", 'A', 2, ' ', 8.7, 0, 0, 5, "C");
        // Repeats the serial numbers 1 to 4 in a second model. A CONECT record after it must still
        // bond the atoms of the first model, the only ones kept.
        const std::string second_model = "ENDMDL\nMODEL        2\n" + atoms + "ENDMDL\n";
        struct Case {
            const char* name;
            std::string content;
            int bonds; // −1: refused; S1-C1 is also found by its distance
            const char* told;
        };
        const Case cases[] = {
            {"both ways", atoms + "CONECT    1    2\nCONECT    2    1    3\nCONECT    3    2    4\n", 3, ""},
            {"missing atom", atoms + "CONECT    1    2\nCONECT    3    4   99\n", 3,
             "missing.pdb, line 6: the CONECT record names atom 99, which the file does not hold; that bond was left "
             "out, the file's other bonds read."},
            {"after a second model", "MODEL        1\n" + atoms + second_model + "CONECT    1    2\n", 2,
             "Only first model was read"},
            {"damaged", atoms + "CONECT    1    x\n", -1,
             "is broken at line 5:\nThe atom serial number 'x' in columns 12-16 of the CONECT record is not a whole "
             "number."},
        };
        for (const Case& c : cases) {
            Own<Model> model = new_model();
            // The file is named after the first word of the case, because the message of "missing
            // atom" quotes missing.pdb. For a name without a blank, find gives npos and substr
            // takes the whole name.
            const std::string file = std::string(c.name).substr(0, std::string(c.name).find(' ')) + ".pdb";
            const Outcome read = load(model(), write_file(file.c_str(), c.content));
            // Works in both directions: a case that expects a complaint about a CONECT record must
            // get one, and a case that does not must hear nothing of CONECT at all.
            const bool said = std::string(c.told).find("CONECT") != std::string::npos;
            CX_CHECK_MSG(Text(c.name) + ": " + read.messages.c_str(),
                         read.done == (c.bonds >= 0) && read.told(c.told) && read.told("CONECT") == said);
            // A refused file has no bonds to count. In the other cases the bond between the first
            // two atoms is checked by itself, since the right count could also come from a wrong
            // pair.
            if (c.bonds >= 0)
                CX_CHECK_MSG(Text(c.name) + ": " + Text(model().bond_count()) + " bonds",
                             model().bond_count() == c.bonds && model().atom_count() == 4 &&
                                 model().atom(0).bound_with(model().atom(1), nullptr));
        }
    }

    void joints()
    {
        Own<Model> model = new_model();
        // This atom takes index 0 before the read, so that the positions in the joint remarks and
        // the indices of the model differ.
        add_atom(model(), "Ar", 50, 50, 50);
        std::string atoms;
        for (int i = 1; i <= 5; ++i)
            atoms += atom_line("HETATM", i, "C", "LIG", 'A', 1, ' ', 1.4 * i, 0, 0, 0, "C");
        // The remarks stand before the atoms they name, so the joints can be built only once the
        // atoms are there. "hinge" is neither fixed nor float; the read must still succeed, with
        // one joint of each known kind.
        const std::string remarks = "REMARK @cx joint float 1 2 3\nREMARK @cx joint fixed 1 2 3 of 4 5\n"
                                    "REMARK @cx joint hinge 1 2 3\n";
        CX_CHECK(outcome_of([&] {
                     return Storable(model()).load(write_file("joints.pdb", remarks + atoms), "auto detect", false);
                 }).done);
        Rigid_body& body = model().kit().rigid_body();
        CX_CHECK(body.float_joint_count() == 1 && body.fixed_joint_count() == 1);
        // The joints are reached by index 0, which exists only if the counts checked above are
        // right.
        if (body.fixed_joint_count() == 1 && body.float_joint_count() == 1) {
            // The numbers count the atoms of this read, after the one the model held.
            CX_CHECK(body.float_joint(0).atom_1 == &model().atom(1) && body.fixed_joint(0).atom_3 == &model().atom(3));
            CX_CHECK(body.fixed_joint(0).position_1->x() == 1.4);
        }
        Outcome out_of_range = load(model(), write_file("bad_joint.pdb", "REMARK @cx joint float 1 2 9\n" + atoms));
        CX_CHECK(!out_of_range.done && out_of_range.told("is broken at line 1:\nThe joint remark names atom 9"));
        // The x field begins like a number. Reading up to the first bad character would give 1.0
        // and hide the damage, so the whole field has to be a number.
        Outcome garbage =
            load(model(), write_file("bad_x.pdb", "ATOM      1  N   GLY A   1      1.0x0   0.000   0.000\n"));
        CX_CHECK(!garbage.done && garbage.told("is broken at line 1:"));
    }

    void written_lines()
    {
        Own<Model> model = new_model();
        CX_CHECK(
            load(model(), write_file("thr.pdb",
                                     atom_line("ATOM", 1, "N", "THR", 'A', 7, ' ', 17.047, 14.099, 3.625, 13.79, "N") +
                                         atom_line("ATOM", 2, "HG21", "THR", 'A', 7, ' ', 0, 0, 0, 13.79, "H")))
                .done);
        // An atom that came from no PDB record, so it has no residue: it is expected as HETATM
        // with the residue columns blank.
        Atom& carbon = add_atom(model(), "C", 1.5, -2.25, 10);
        // Written as -0.500, six characters that exactly fill columns 61-66.
        carbon.set_charge(-0.5);
        const Text path = scratch_path("written.pdb");
        CX_CHECK(save_as(model(), path).done);
        // Compared byte for byte, blanks at the line ends included. The names move to their
        // standard places: "N" was read from column 13 and is written in column 14, while the four
        // letters of "HG21" start at 13. The 13.79 of the input does not come back, because the
        // reader takes no charge from it.
        CX_CHECK(read_file(path) ==
                 "REMARK   0 TIDEWELL PARTIAL CHARGES IN COLUMNS 61-66\n"
                 "ATOM      1  N   THR A   7      17.047  14.099   3.625                       N  \n"
                 "ATOM      2 HG21 THR A   7       0.000   0.000   0.000                       H  \n"
                 "HETATM    3  C                   1.500  -2.250  10.000      -0.500           C  \n");
        // Charges come back from the files this program wrote.
        Own<Model> copy = new_model();
        CX_CHECK(load(copy(), path).done && copy().atom_count() == 3 && copy().atom(2).own_charge() == -0.5);
        // An ending .bak after .pdb is accepted, while the same name in capitals is refused, with
        // a message that quotes the file name.
        CX_CHECK(save_as(model(), scratch_path("written.pdb.bak")).done);
        const Outcome upper = save_as(model(), scratch_path("written.PDB"));
        CX_CHECK(!upper.done && upper.told("written.PDB is a wrong file name."));
    }
};

namespace
{
// The only instances of the two classes in this file.
Pdb_test pdb_test;
Pdb_file_test pdb_file_test;
} // namespace

} // namespace CX
