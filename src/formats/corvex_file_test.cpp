// The native format: the exact text the writer produces, a round trip that keeps every value
// the format holds, rows that are read in the tolerant ways the format allows, broken files
// that leave the open model as it was, the torsions a file carries, the simulators' desired
// temperature and pressure, and the force field a file names.
#include "core/system_of_units.h"
#include "forcefield/force_field.h"
#include "formats/corvex_file.h"
#include "formats/test_support/file_support.h"
#include "model/bond.h"
#include "model/box.h"
#include "model/joint.h"
#include "model/molecule.h"
#include "model/residue.h"
#include "simulation/md_simulator.h"
#include "testing/test.h"

#include <cmath>
#include <string>

namespace CX
{

using namespace file_test;

namespace
{

// The count 3 is part of the text, so this header fits only the water model; written_text spells
// out its own header with count 0 for the empty model. Whole files are compared, so the spacing
// here must match the lines in Corvex_writer::atoms to the character.
const char* const atoms_header =
    "@Table Atoms  3\n"
    "str  str double     double     double     double str            str str double  str  double double   double str\n"
    "ID Element X          Y          Z          Q    Type           Mol Res Qint    Flag R*     Epsilon  Mass   "
    "Comment\n";

// What the writer must produce for water(). A row without a comment still ends in the space that
// closes its last column. The joint owned by the residue carries the residue's id 1 and the
// comment "cap", while the loose joint stops after its three atoms.
const char* const water_tables =
    "0    O     0.00000    0.00000    0.11730 -0.8340 -                0   1  0.5000    s      -        -      - "
    "water oxygen\n"
    "1    H     0.75720    0.00000   -0.46920  0.4170 -                0   1  0.0000    -      -        -      - \n"
    "2    H    -0.75720    0.00000   -0.46920  0.4170 -                0   1  0.0000    f      -        -      - \n"
    "\n"
    "@Table Bonds  2\n"
    "str  str  str   double   double   str\n"
    "ID1  ID2 Order R-eqv    Force    Comment\n"
    "   0    1    s        -        - \n"
    "   0    2    d        -        - odd bond\n"
    "\n"
    "@Table Residues  1\n"
    "str  str   str   str       str\n"
    "ID   Alias Short Name      Comment\n"
    "   1   HOH     W      water two words\n"
    "\n"
    "@Table Joints\n"
    "str  str  str  str   str\n"
    "ID1  ID2  ID3  ResID Comment\n"
    "   1    0    2    1 cap\n"
    "   2    0    1 \n"
    "\n"
    "@End\n"
    "\n";

} // namespace

// The sub-tests share no model: each builds its own and writes files under names of its own.
// Checks that index into a model come after a check of its counts, with an early return where a
// wrong count would make the index run past the end.
class Corvex_file_test : public Test
{
public:
    Corvex_file_test() : Test("correctness") {}

    void run() override
    {
        // Not used by name. It is declared before the first sub-test and lives until the last has
        // ended, so it outlasts the models that the sub-tests hold in local variables.
        Test_file_models models;
        written_text();
        end_sub_test();
        round_trip();
        end_sub_test();
        tolerant_rows();
        end_sub_test();
        broken_files();
        end_sub_test();
        torsions();
        end_sub_test();
        simulation_conditions();
        end_sub_test();
        force_field();
        end_sub_test();
    }

private:
    // Builds the model that written_text compares with water_tables and that round_trip saves and
    // reads back. A change of any value, or of the order in which things are added, has to be made
    // in water_tables too.
    static void water(Model& model)
    {
        Default_builder builder;
        // The order of adding gives the identifiers in the file: oxygen is 0 and the hydrogens are
        // 1 and 2. The coordinates have at most four decimals, so the five that the writer prints
        // lose nothing and round_trip can compare within 1e-12.
        Atom& o = add_atom(model, "O", 0, 0, 0.1173);
        Atom& h1 = add_atom(model, "H", 0.7572, 0, -0.4692);
        Atom& h2 = add_atom(model, "H", -0.7572, 0, -0.4692);
        o.set_charge(-0.834);
        h1.set_charge(0.417);
        h2.set_charge(0.417);
        o.kit().set_Qint(0.5);
        o.kit().set_file_comment("water oxygen");
        // One selected and one frozen atom, with a plain one between them, cover the flags "s",
        // "-" and "f" of the atom rows.
        model.kit().selection().select(o, true);
        h2.kit().set_frozen(true);
        Molecule& molecule = *builder.add_molecule(model);
        Residue& residue = *builder.add_residue(model);
        for (Atom* atom : {&o, &h1, &h2}) {
            molecule.add_atom(*atom);
            residue.add_atom(*atom);
        }
        residue.set_alias("HOH");
        residue.set_short_alias("W");
        residue.set_name("water");
        residue.set_comment_line("two words");
        // Left without a comment on purpose of the commented save, which then fills the column
        // with the order and the elements, "Single O-H".
        builder.add_bond(model, o, h1, Order('s'));
        // A double bond differs from the single order that a row without an order gets, so an
        // order lost in writing or reading shows up.
        builder.add_bond(model, o, h2, Order('d'))->kit().set_comment("odd bond");
        // The atoms are given out of index order, so the row reads 1 0 2 and a mix-up of the three
        // columns cannot go unnoticed. This joint is handed to the residue below; the second one
        // stays loose, to cover both kinds of row.
        Joint& joint = *builder.add_joint(model, h1, o, h2);
        joint.comment = "cap";
        residue.add_joint(joint);
        builder.add_joint(model, h2, o, h1);
        // The writer puts out an @Box line only when the boundary conditions are a box. The third
        // length differs from the other two, so exchanging it with one of them would fail the
        // checks.
        model.kit().boundary_conditions().set_type("Box");
        model.kit().boundary_conditions().box().set_lengths(20, 20, 30);
        model.kit().set_alias("water");
        model.kit().set_comment_line("A water model");
    }

    void written_text()
    {
        Own<Model> model = new_model();
        water(model());
        const Text path = scratch_path("water.cxm");
        CX_CHECK(save_as(model(), path).done);
        // No short alias was set, so no @Short_alias line is expected. The force field,
        // temperature and pressure are those of a new model, as water() does not touch them; a
        // change of these defaults changes this text.
        CX_CHECK(
            read_file(path) ==
            std::string("# Corvex format (*.cxm).\n\n@Model        ") + path.c_str() +
                "\n@Comment_line A water model\n@Alias        water\n@Force_field  AMBER94\n\n@Box  20  20  30\n\n" +
                "@Temperature  298.15\n@Pressure     0\n\n" + atoms_header + water_tables);

        // Without atoms the Atoms and Bonds tables are still written, with count 0, while the
        // Residues and Joints tables are left out. The missing @Box line leaves its two
        // surrounding empty lines next to each other.
        Own<Model> empty = new_model();
        const Text empty_path = scratch_path("empty.cxm");
        CX_CHECK(save_as(empty(), empty_path).done);
        CX_CHECK(read_file(empty_path) ==
                 std::string("# Corvex format (*.cxm).\n\n@Model        ") + empty_path.c_str() +
                     "\n@Force_field  AMBER94\n\n\n@Temperature  298.15\n@Pressure     0\n\n@Table Atoms  0\n"
                     "str  str double     double     double     double str            str str double  str  double "
                     "double   double str\n"
                     "ID Element X          Y          Z          Q    Type           Mol Res Qint    Flag R*     "
                     "Epsilon  Mass   Comment\n\n"
                     "@Table Bonds  0\nstr  str  str   double   double   str\nID1  ID2 Order R-eqv    Force    "
                     "Comment\n\n@End\n\n");

        // With comments: the help lines precede their tables, every added line is a comment,
        // and a bond without a comment names its order and elements.
        CX_CHECK(save_as(model(), path, true).done);
        // The commented save goes to the same path, so this text replaces the one compared above.
        // Only chosen passages are searched for, which lets the help wording change elsewhere
        // without touching the test.
        const std::string help = read_file(path);
        CX_CHECK(help.find("# Corvex format (*.cxm).\n\n# Comments (#) and empty lines are ignored.\n") == 0);
        CX_CHECK(help.find("# to molecular mechanics type in a unique fashion but not in opposite direction.\n#\n"
                           "@Table Atoms  3\n") != std::string::npos);
        CX_CHECK(help.find("   0    1    s        -        -   Single O-H\n") != std::string::npos);
        CX_CHECK(help.find("# @Table Joints\n") < help.find("@Table Joints\n"));

        // A backup name that holds ".cxm" is written; an upper-case extension is not.
        CX_CHECK(save_as(model(), scratch_path("water.cxm.bak")).done);
        // The name goes straight into the kit and the save through Storable, so the outcome can be
        // examined. Both the failure and the message that names the file are required. This comes
        // last because it leaves the model with the refused name.
        const Outcome upper = outcome_of([&] {
            Storable storable(model());
            model().kit().set_file_name(scratch_path("water.CXM"));
            return storable.save(false);
        });
        CX_CHECK(!upper.done && upper.told("water.CXM is a wrong file name."));
    }

    void round_trip()
    {
        Own<Model> model = new_model();
        water(model());
        // These words differ from the numbers the writer uses in the file, so the check after
        // saving can tell whether the model got its own words back. The copy read later has the
        // numbers instead: local id "1" for "W7" and comment "2" for the last atom.
        model().residue(0).set_local_id("W7");
        model().molecule(0).set_name("solvent");
        model().atom(2).set_comment("second hydrogen");
        const Text path = scratch_path("round.cxm");
        CX_CHECK(save_as(model(), path).done);
        // Writing numbers what it writes, not the model.
        CX_CHECK(model().atom(2).comment() == "second hydrogen" && model().residue(0).local_id() == "W7" &&
                 model().molecule(0).name() == "solvent");
        Own<Model> copy = new_model();
        CX_CHECK(load(copy(), path).done);
        Model& m = copy();
        CX_CHECK(m.atom_count() == 3 && m.bond_count() == 2 && m.molecule_count() == 1 && m.residue_count() == 1 &&
                 m.joint_count() == 2);
        // Everything below indexes into these lists, so a failed count ends the sub-test here
        // instead of reaching past the end of one.
        if (m.atom_count() != 3 || m.bond_count() != 2 || m.residue_count() != 1 || m.joint_count() != 2)
            return;
        // The identifier of a row becomes the comment of the atom read, so atom i must have the
        // comment i. The y values are not compared, as they are all zero in this model.
        for (int i = 0; i < 3; ++i) {
            CX_CHECK(m.atom(i).element() == model().atom(i).element());
            CX_CHECK_EQUAL(m.atom(i).x(), model().atom(i).x(), 1e-12);
            CX_CHECK_EQUAL(m.atom(i).z(), model().atom(i).z(), 1e-12);
            CX_CHECK_EQUAL(m.atom(i).own_charge(), model().atom(i).own_charge(), 1e-12);
            CX_CHECK(m.atom(i).comment() == Text(i));
        }
        // Exact comparison works for 0.5, which has an exact binary value and prints in four
        // decimals without loss.
        CX_CHECK(m.atom(0).kit().Qint() == 0.5 && m.atom(0).kit().file_comment() == "water oxygen");
        CX_CHECK(m.atom(0).kit().is_selected() && !m.atom(1).kit().is_selected() && m.atom(2).kit().is_frozen());
        CX_CHECK(m.bond(0).order() == Order('s') && m.bond(1).order() == Order('d'));
        CX_CHECK(m.bond(1).kit().comment() == "odd bond");
        const Residue& residue = m.residue(0);
        CX_CHECK(residue.alias() == "HOH" && residue.short_alias() == "W" && residue.name() == "water" &&
                 residue.comment_line() == "two words" && residue.local_id() == "1" && residue.atom_count() == 3);
        // Addresses are compared: the residue must refer to the very joint that the model lists,
        // not to another one with equal atoms. It has index 0 because the writer puts out the
        // joints of residues before the loose ones.
        CX_CHECK(residue.joint_count() == 1 && &residue.joint(0) == &m.joint(0) && m.joint(0).comment == "cap");
        // The row "1 0 2" must come back as first, second and third atom in that order, pointing
        // at the atoms of the copy.
        CX_CHECK(m.joint(0).atom_1 == &m.atom(1) && m.joint(0).atom_2 == &m.atom(0) && m.joint(0).atom_3 == &m.atom(2));
        CX_CHECK(m.joint(1).atom_1 == &m.atom(2));
        CX_CHECK(m.molecule(0).atom_count() == 3 && m.molecule(0).residue_count() == 1);
        const Box& box = m.kit().boundary_conditions().box();
        CX_CHECK(m.kit().boundary_conditions().is_box() && box.a_length() == 20 && box.b_length() == 20 &&
                 box.c_length() == 30);
        CX_CHECK(m.kit().alias() == "water" && m.kit().comment_line() == "A water model");

        // An atom in no molecule and no residue, without a fine type, keeps its values.
        Own<Model> loose = new_model();
        // Type, Mol and Res stand between Q and Qint and have no value here. Written as "-", they
        // keep 0.2500 and "f" in the Qint and Flag columns; left blank, they would let 0.2500 be
        // read as the type.
        Atom& atom = add_atom(loose(), "C", 1, 2, 3);
        atom.kit().set_Qint(0.25);
        atom.kit().set_frozen(true);
        const Text loose_path = scratch_path("loose.cxm");
        CX_CHECK(save_as(loose(), loose_path).done);
        Own<Model> back = new_model();
        CX_CHECK(load(back(), loose_path).done && back().atom_count() == 1);
        if (back().atom_count() == 1) {
            const Atom_kit& kit = back().atom(0).kit();
            CX_CHECK(kit.Qint() == 0.25 && kit.is_frozen() && !kit.has_fine_type());
            // Either a null pointer or the shared Residue::none() counts as having no residue.
            CX_CHECK(kit.residue() == nullptr || kit.residue() == &Residue::none());
        }
    }

    void tolerant_rows()
    {
        // The "t" and "n" lines stand for the two header lines of a table, and the comment and
        // empty lines around them are skipped, not counted as headers. "#1" is an identifier
        // because spaces come before its "#". Rows of the Distances table are passed over, and the
        // text after @End is not read.
        Own<Model> model = new_model();
        const Outcome read = load(model(), write_file("tolerant.cxm", "@Model anything at all\n"
                                                                      "@Table Atoms\n# a comment\nt\n\nn\n"
                                                                      "0 C 0 0 0 0\n"
                                                                      "  #1 C 1.5 0 0 0.1 - - - - s\n"
                                                                      "2 - 3 0 0 0\n"
                                                                      "@Table Distances\nt\nn\n1 2 3 anything\n"
                                                                      "@Table Bonds\nt\nn\n"
                                                                      "0 #1\n"
                                                                      "0 7\n"
                                                                      "@Box 10 11 12\n"
                                                                      "  #1 2 D\n"
                                                                      "@End\n"
                                                                      "this line is never read\n"));
        CX_CHECK(read.done && model().atom_count() == 3 && model().bond_count() == 2);
        // A bond to an unknown atom is reported and its row dropped, but the reading goes on:
        // three bond rows give two bonds. A joint to an unknown atom, in contrast, makes the whole
        // file fail, as broken_files checks.
        CX_CHECK(read.told("Atom with ID2 '7' does not found."));
        if (model().atom_count() != 3 || model().bond_count() != 2)
            return;
        // A row without its order is single; the @Box line did not end the Bonds table.
        CX_CHECK(model().bond(0).order() == Order('s') && model().bond(1).order() == Order('d'));
        CX_CHECK(model().atom(1).comment() == "#1" && model().atom(1).own_charge() == 0.1);
        // In row #1 the Qint column holds "-" and the Flag column "s". The expected result is a
        // Qint of 0 and an atom that is not selected: a flag behind a Qint without a number is not
        // taken.
        CX_CHECK(!model().atom(1).kit().is_selected() && model().atom(1).kit().Qint() == 0);
        // A "-" in the Element column gives the unknown element; the row is kept, with its
        // coordinates.
        CX_CHECK(model().atom(2).element() == Element("Unknown"));
        // Rows without a molecule: the molecules are found from the bonds.
        CX_CHECK(model().molecule_count() == 1);
        CX_CHECK(model().kit().boundary_conditions().box().c_length() == 12);

        // A file cut before its @End line is refused: the rest of the model is missing.
        const Outcome no_end = load(model(), write_file("no_end.cxm", "@Table Atoms\nt\nn\n0 C 0 0 0 0\n"));
        // The count of 3 is that of the tolerant file loaded before, as the refused file has one
        // atom. A failed load must leave the earlier content in place.
        CX_CHECK(!no_end.done && no_end.told("ends before its @End line") && model().atom_count() == 3);
    }

    void broken_files()
    {
        // The content is a whole file; the message is only a part of what must be told, starting
        // at the line number.
        struct Case {
            const char* content;
            const char* message;
        };
        const Case cases[] = {
            {"@Table Atoms\nt\nn\n0 C 0 0 0 0\n0 C 1 0 0 0\n@End\n",
             "line 5:\n0 C 1 0 0 0\nAtom ID '0' already exist."},
            {"@Table Atoms\nt\nn\n0 Qq 0 0 0 0\n", "line 4:\n0 Qq 0 0 0 0\n'Qq' is unknown element."},
            {"@Table Atoms\nt\nn\n0 C 0 0 zero 0\n", "line 4:\n0 C 0 0 zero 0\nFormat of atom data line"},
            {"# c\n@Table atoms\nt\nn\n", "line 4:\n'@Table atoms' - is not a Corvex Record Type Indicator."},
            {"@table Atoms\n", "line 1:\n'@table Atoms' - is not a Corvex Record Type Indicator."},
            {"0 C 0 0 0 0\n", "line 1:\n0 C 0 0 0 0\nA data row before the first @Table line."},
            {"@Box 1 2\n", "line 1:\n@Box 1 2\nFormat of box line"},
            {"@Temperature warm\n", "line 1:\n@Temperature warm\n@Temperature should be followed by a number."},
            {"@Force_field ../../elsewhere\n", "line 1:\n@Force_field ../../elsewhere\nThe force field should be"},
            {"@Table Atoms\nt\nn\n0 C 0 0 0 0\n@Table Joints\nt\nn\n0 0 7\n",
             "line 8:\n0 0 7\nAtom with ID3 '7' does not found."},
            {"@Table Atoms\nt\nn\n0 C 0 0 0 0\n@Table Joints\nt\nn\n0 0 0 9\n",
             "line 8:\n0 0 0 9\nResidue with ID '9' does not found."},
            {"@Table Atoms\nt\nn\n0 C 0 0 0 0\n1 C 1 0 0 0\n@Table Bonds\nt\nn\n0 1 zz\n",
             "line 9:\n0 1 zz\n'zz' is no"},
            {"@Table MM_types\nt\nType PDB\n", "line 3:\n@Table MM_types\nFirst column in 'MM_types'"},
        };
        for (const Case& c : cases) {
            // The nitrogen atom stands for the open model. No case contains nitrogen, so atoms
            // left over from a broken reading would change the count or the element checked at the
            // end of the loop.
            Own<Model> model = new_model();
            add_atom(model(), "N", 1, 1, 1);
            const Text path = write_file("broken.cxm", c.content);
            const Outcome read = load(model(), path);
            // The content is passed along as the message, which tells the cases apart when one
            // fails, since they share one check and one file name.
            CX_CHECK_MSG(c.content, !read.done && read.told(std::string("File ") + path.c_str() + " is broken at ") &&
                                        read.told(c.message));
            CX_CHECK_MSG(c.content, model().atom_count() == 1 && model().atom(0).element() == Element("N"));
        }
    }

    // The desired temperature (K) and pressure (atm) of the model's simulator travel with the
    // file to both simulators of the model read; a file without them leaves the settings alone.
    void simulation_conditions()
    {
        // Only the first simulator is given values here, yet the copy is checked on both, because
        // reading hands the conditions to the two of them.
        Own<Model> model = new_model();
        add_atom(model(), "Ar", 0, 0, 0);
        set_conditions(model().kit().md_simulator(), 310.5, 101325);
        const Text path = scratch_path("conditions.cxm");
        CX_CHECK(save_as(model(), path).done);
        // 101325 Pa times 9.8692e-6 gives 0.99999669 atm, not 1, because the factor itself is
        // rounded. The empty lines around the two records are part of the text searched for.
        CX_CHECK(read_file(path).find("\n@Temperature  310.5\n@Pressure     0.99999669\n\n") != std::string::npos);
        Own<Model> copy = new_model();
        CX_CHECK(load(copy(), path).done);
        check_conditions(copy(), 310.5, 101325);

        // Dividing by the same factor gives the expected pascals: 2.5 / 9.8692e-6 is about 253313
        // Pa. The file needs no atoms for its conditions to be applied.
        CX_CHECK(load(copy(), write_file("hot.cxm", "@Temperature 450\n@Pressure 2.5\n@End\n")).done);
        check_conditions(copy(), 450, 2.5 / Corvex_file::atm_per_pascal);
        // Neither record is present, so the 450 K and 2.5 atm of the load before must survive.
        CX_CHECK(load(copy(), write_file("plain.cxm", "@End\n")).done);
        check_conditions(copy(), 450, 2.5 / Corvex_file::atm_per_pascal);
    }

    // The simulator takes its temperature as a unit object but its pressure as a plain number in
    // AKMA units, so the pascals are converted first. check_conditions goes the opposite way.
    static void set_conditions(MD_simulator_impl& simulator, double kelvin, double pascal)
    {
        Temperature_unit T;
        T.set(kelvin, "K");
        simulator.set_desired_temperature(T);
        Pressure_unit P;
        P.set(pascal, "Pa");
        simulator.set_desired_pressure(AKMA_units().pressure(P));
    }

    void check_conditions(Model& model, double kelvin, double pascal)
    {
        for (MD_simulator_impl* simulator : {&model.kit().md_simulator(), &model.kit().second_simulator()}) {
            CX_CHECK_EQUAL(simulator->desired_temperature().value("K"), kelvin, 1e-12);
            Pressure_unit P;
            AKMA_units().set_pressure(P, simulator->desired_pressure());
            // The tolerance grows with the pressure, about 0.1 Pa at 101325 Pa, to leave room for
            // the conversions to atmospheres and AKMA units and back. The temperature needs no
            // conversion and is held to 1e-12.
            CX_CHECK_EQUAL(P.value("Pa"), pascal, 1e-6 * pascal);
        }
    }

    // A file that names another force field than the model's loads it, which re-types the atoms;
    // the atoms read keep the file's charges. Adding a file of the model's own force field
    // leaves the charges of the model's atoms alone.
    void force_field()
    {
        // The MM_types row gives ff_C a type and a charge for each scheme: CT and 0.1 for AMBER94,
        // CT and -0.2 for OPLS. The atom row has the charge 0.5, unlike both, so the checks can
        // tell a charge of the file from one set by typing.
        const Text path = write_file("typed.cxm", "@Force_field AMBER94\n"
                                                  "@Table MM_types\nt\nFine_type AMBER94 OPLS\nff_C CT 0.1 CT -0.2\n"
                                                  "@Table Atoms\nt\nn\n0 C 0 0 0 0.5 ff_C\n@End\n");
        Own<Model> model = new_model();
        // Starting from OPLS makes the force field named by the file a different one, so that the
        // load has to replace it.
        model().kit().set_force_field("OPLS");
        CX_CHECK(load(model(), path).done && model().atom_count() == 1);
        if (model().atom_count() != 1)
            return;
        CX_CHECK(model().kit().force_field().name == "AMBER94");
        CX_CHECK(model().atom(0).kit().mm_type() == Text("CT") && model().atom(0).own_charge() == 0.5);

        // The charge 0.75 occurs nowhere in the file, so a second typing of the first atom would
        // show. The model now has AMBER94 already, and the load with false adds to it instead of
        // replacing it: two atoms are expected.
        model().atom(0).set_charge(0.75);
        const Outcome added = outcome_of([&] { return Storable(model()).load(path, "auto detect", false); });
        CX_CHECK(added.done && model().atom_count() == 2);
        if (model().atom_count() == 2)
            CX_CHECK(model().atom(0).own_charge() == 0.75 && model().atom(1).own_charge() == 0.5 &&
                     model().atom(1).kit().mm_type() == Text("CT"));
    }

    void torsions()
    {
        Own<Model> model = new_model();
        // Used directly here because the file object has to outlive the reading: the torsions are
        // asked from it afterwards.
        Storable storable(model());
        // A row is a name, an angle in degrees, a residue id and perhaps a comment. "chi" has no
        // id and must get "-".
        const Text path = write_file("torsions.cxm", "@Table Torsions\nt\nn\nphi 180 1\npsi -60 1 comment\nchi 90\n"
                                                     "omega 10 2\n@End\n");
        CX_CHECK(outcome_of([&] { return storable.reopen(path, "auto detect"); }).done);
        // The format was detected, not asked for, so the file object may be of another type; the
        // cast then gives null and the rest is skipped.
        const auto* file = dynamic_cast<const Corvex_file*>(&storable.file());
        CX_CHECK(file != nullptr);
        if (file == nullptr)
            return;
        // Copied because torsions() returns a const reference, while start and next move the
        // current position inside the list. The four rows hold three different residue words (1, -
        // and 2), and three conformations are expected.
        Torsion_list list = file->torsions();
        CX_CHECK(list.size() == 4 && list.conformation_count() == 3);
        // Angles are kept in radians: 180 degrees must come back as pi, and the -60 of "psi" as
        // -pi/3.
        CX_CHECK_EQUAL(list.angle(0), M_PI, 1e-15);
        CX_CHECK(list.residue_id(2) == "-" && list.name(3) == "omega");
        Text name;
        double angle = 0;
        // Conformation 0 holds the two rows of residue 1, phi and then psi, and the position is no
        // longer valid after them. Conformation 1 is expected to begin with omega, of residue 2,
        // and not with chi, which names no residue.
        list.start(0);
        CX_CHECK(list.is_valid());
        list.current(name, angle);
        CX_CHECK(name == "phi");
        list.next();
        list.current(name, angle);
        CX_CHECK(name == "psi" && std::abs(angle + M_PI / 3) < 1e-15);
        list.next();
        CX_CHECK(!list.is_valid());
        list.start(1);
        list.current(name, angle);
        CX_CHECK(name == "omega");
    }
};

namespace
{
Corvex_file_test corvex_file_test;
}

} // namespace CX
