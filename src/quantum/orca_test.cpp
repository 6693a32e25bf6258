// The ORCA input file and options: the basis sets offered per method and functional, the D3
// test, two whole files built from the documented examples, the keyword-line rules, and model
// names that try to end ORCA's comment. The output reader fed from hand-made output: energies
// with and without optimisation steps, both forms of the convergence table (the first has no
// energy change), coordinates and error lines.
#include "model/atom_kit.h"
#include "quantum/orca_input.h"
#include "quantum/orca_output.h"
#include "quantum/test_support/quantum_support.h"
#include "testing/test.h"
#include "testing/text_checks.h"

#include <sstream>

namespace CX
{

namespace
{

using namespace quantum_test;

// Checks both directions of the ORCA link: the input text built from an options record, and the
// messages and atom positions that come from output lines. On the input side, options_of fills
// four fields and leaves the rest at the record's defaults, orca_input writes the file, and the
// result is compared as a whole, by its fifth line or by fragments. On the output side, hand-made
// lines go through a reader while a Recording_user collects its messages. Comparisons are exact
// down to blanks, so a change of spacing in the writer or the reader must be made here too.
Orca_options options_of(const char* method, const char* functional, const char* basis, bool Stuttgart_Dresden)
{
    Orca_options options;
    options.method = method;
    options.functional = functional;
    options.basis = basis;
    options.Stuttgart_Dresden = Stuttgart_Dresden;
    return options;
}

// The keyword line of the input: its fifth line.
std::string keyword_line(const Text& input)
{
    std::istringstream stream(input.c_str());
    std::string line;
    // The four lines skipped are the title, two general "!" lines and a blank one; a line added
    // above the keywords in orca_input would shift this count.
    for (int i = 0; i < 5; ++i)
        std::getline(stream, line);
    return line;
}

} // namespace

class Orca_test : public Test
{
public:
    Orca_test() : Test("correctness") {}

    // Each group builds its own models, options and readers, so no group depends on what an
    // earlier one left behind.
    void run() override
    {
        basis_sets_and_D3();
        end_sub_test();
        whole_inputs();
        end_sub_test();
        keyword_lines();
        end_sub_test();
        names_that_try_to_add_input();
        end_sub_test();
        energies_and_steps();
        end_sub_test();
        coordinates_and_errors();
        end_sub_test();
    }

private:
    void basis_sets_and_D3()
    {
        struct Case {
            const char* method;
            const char* functional;
            bool Stuttgart_Dresden;
            std::size_t count;
            const char* first;
        };
        // Each case gives the length and first item of one list. The core potentials cut the MP2
        // list from 41 sets to 4, and a functional that already names its basis offers that basis
        // alone.
        for (const Case& c :
             {Case{"F12-MP2", "PBE0", false, 3, "cc-pVQZ"}, Case{"F12-CCSD", "PBE0", true, 3, "cc-pVQZ"},
              Case{"DFT", "PBE0 def2-SVP GCP(DFT/SVP)", false, 1, "Def2-SVP"},
              Case{"DFT", "PBE0 def2-TZVP GCP(DFT/TZ)", true, 1, "Def2-TZVP"},
              Case{"MP2", "PBE0", false, 41, "Def2-SVP"}, Case{"MP2", "PBE0", true, 4, "Def2-SVP"},
              Case{"LPNO-CEPA/1 AutoAux", "PBE0", false, 19, "Def2-SVP"},
              Case{"LPNO-pCCSD/1a", "PBE0", true, 9, "Def2-SVP"}, Case{"DLPNO-CCSD(T)", "PBE0", false, 14, "Def2-SVP"},
              Case{"DFT", "RI-B2PLYP", true, 4, "Def2-SVP"}, Case{"SCS-MP3 RIJCOSX", "PBE0", false, 9, "Def2-SVP"},
              Case{"DFT", "BP86", false, 9, "Def2-SVP"}, Case{"DFT", "BP86", true, 4, "Def2-SVP"},
              // The functional counts only for DFT.
              Case{"MP2", "BP86", true, 4, "Def2-SVP"}}) {
            const std::vector<const char*> sets = orca_basis_sets(c.method, c.functional, c.Stuttgart_Dresden);
            // The size is compared first, and each expected count is at least 1, so front() is not
            // reached on an empty list.
            CX_CHECK_MSG(Text(c.method) + " " + c.functional + " " + Text(int(sets.size())),
                         sets.size() == c.count && Text(sets.front()) == c.first);
        }
        // The arguments of the 41-item case again, now to pin the spelling and place of an inner
        // item and the last one.
        const std::vector<const char*> all = orca_basis_sets("MP2", "PBE0", false);
        CX_CHECK(Text(all[4]) == "def2-svpd" && Text(all.back()) == "6-311++G(3df,3pd)");
        int with_D3 = 0;
        for (const char* functional : orca_functionals())
            with_D3 += orca_D3_applicable(functional);
        // Each functional that takes D3 adds 1; on whole numbers the tolerance of 0.5 means
        // exactly 12.
        CX_CHECK_EQUAL(with_D3, 12, 0.5);
        // "x GCP(y)" is a made-up name, so the answer must come from part of the name and not from
        // a place in the list of functionals.
        CX_CHECK(!orca_D3_applicable("B3LYP") && orca_D3_applicable("TPSS") && orca_D3_applicable("x GCP(y)"));
        // An item added to or removed from either list must change these counts as well.
        CX_CHECK(orca_methods().size() == 37 && orca_solvents().size() == 15);
    }

    void whole_inputs()
    {
        Model_pointer model = water();
        model->kit().set_file_name("water.cxm");
        // The remaining options are defaults and show up in the text: memory 2000 as %maxcore, 500
        // SCF iterations as maxiter, D3 with BJ as D3BJ, and no open electrons as multiplicity 1.
        // BP86 also brings RI and the matching "/J" set.
        const Text BP86 = orca_input(*model, options_of("DFT", "BP86", "Def2-SVP", false));
        const Text expected_BP86 = "# water.cxm Def2-SVP Energy\n"
                                   "! NoMOPrint PrintBasis  # MINIPRINT SMALLPRINT LARGEPRINT\n"
                                   "! ALLPOP XYZFILE \n"
                                   "\n"
                                   "! BP86 RI D3BJ Def2-SVP Def2-SVP/J TightSCF Grid4 GridX5 PModel  #DecontractAux \n"
                                   "#! PrintBasis \n"
                                   "#! KDIIS \n"
                                   "#! VerySlowConv \n"
                                   " %maxcore 2000 \n"
                                   " %scf  maxiter   500  end \n"
                                   "\n"
                                   "\n"
                                   "#! PAL4\n"
                                   "\n"
                                   "* xyz 0   1\n"
                                   "       O   0.00000000   0.00000000   0.11730000   # 0\n"
                                   "       H   0.00000000   0.75720000  -0.46920000   # 1\n"
                                   "       H   0.00000000  -0.75720000  -0.46920000   # 2\n"
                                   "* \n"
                                   "\n";
        CX_CHECK_MSG(BP86, BP86 == expected_BP86);

        // The index is counted from zero, as in the input: atom 1 is the first hydrogen and
        // appears as "{ C 1 C }" among the constraints. It stays frozen for the energy run further
        // down.
        model->atom(1).kit().set_frozen(true);
        // A coupled-cluster method brings the %mdci block and, when optimising, NUMGRAD. PBE0 is
        // set but does not appear in the text, because the method is not "DFT".
        Orca_options coupled = options_of("CCSD(T)", "PBE0", "cc-pVDZ", false);
        coupled.run_type = coupled.page = "Optimize";
        coupled.charge = -1;
        // Two unpaired electrons give multiplicity 3, so with the charge the coordinate header
        // reads "* xyz -1   3".
        coupled.open = 2;
        // With 4 processes the "! PAL4" line is active; with the default of 1 in the first file it
        // is commented out.
        coupled.processes = 4;
        const Text optimise = orca_input(*model, coupled);
        const Text expected_optimise = "# water.cxm cc-pVDZ Optimize\n"
                                       "! NoMOPrint PrintBasis  # MINIPRINT SMALLPRINT LARGEPRINT\n"
                                       "! ALLPOP XYZFILE \n"
                                       "\n"
                                       "! CCSD(T) cc-pVDZ TightSCF Grid4 GridX5 PModel  #DecontractAux \n"
                                       "#! PrintBasis \n"
                                       "#! KDIIS \n"
                                       "#! VerySlowConv \n"
                                       " %maxcore 2000 \n"
                                       " %scf  maxiter   500  end \n"
                                       "\n"
                                       " %mdci \n"
                                       "  maxiter 500\n"
                                       "#  STol  1e-8\n"
                                       "  LShift 1.0\n"
                                       "#  MaxDIIS 20\n"
                                       " end \n"
                                       "! Opt   NUMGRAD \n"
                                       "\n"
                                       " %geom MaxIter 2000  TolRMSG 1e-06 end \n"
                                       "\n"
                                       "%geom Constraints \n"
                                       " { C 1 C }\n"
                                       " end\n"
                                       "end\n"
                                       "\n"
                                       "\n"
                                       "! PAL4\n"
                                       "\n"
                                       "* xyz -1   3\n"
                                       "       O   0.00000000   0.00000000   0.11730000   # 0\n"
                                       "       H   0.00000000   0.75720000  -0.46920000   # 1\n"
                                       "       H   0.00000000  -0.75720000  -0.46920000   # 2\n"
                                       "* \n"
                                       "\n";
        CX_CHECK_MSG(optimise, optimise == expected_optimise);
        // Only the run type changes: the page is still "Optimize" and the atom still frozen, so
        // the constraints must depend on the run type.
        coupled.run_type = "Energy";
        CX_CHECK(!text_has(orca_input(*model, coupled), "Constraints"));
        // A model without atoms still gets the coordinate header and its closing star, with
        // nothing between them.
        Model_pointer empty = model_of({});
        CX_CHECK(text_has(orca_input(*empty, coupled), "* xyz -1   3\n* \n\n"));
    }

    void keyword_lines()
    {
        Model_pointer model = water();
        struct Case {
            Orca_options options;
            const char* line;
        };
        // The plain LPNO-pCCSD/1a case in the table uses the same basis, so the two lines differ
        // by RI-JK and the "/JK" set it adds.
        Orca_options pCCSD = options_of("LPNO-pCCSD/1a RI-JK", "PBE0", "aug-cc-pVQZ", false);
        // D3 stays on by default here, yet the expected line has no D3 keyword, because B3LYP is
        // not among the functionals that take it. "Fast" gives LooseSCF and Grid2 with no GridX
        // keyword.
        Orca_options loose = options_of("DFT", "B3LYP", "Def2-TZVPP", true);
        loose.UHF = loose.COSMO = true;
        loose.solvent = "Toluene";
        loose.accuracy = "Fast";
        // D3 stays on and only its damping changes, so D3BJ becomes D3ZERO; "Accurate" selects
        // VeryTightSCF, Grid6 and GridX7.
        Orca_options zero = options_of("DFT", "TPSS", "def2-svpd", false);
        zero.BJ = false;
        zero.accuracy = "Accurate";
        // TPSS does take D3, so the missing keyword here can only come from the switch.
        Orca_options no_D3 = options_of("DFT", "TPSS", "Def2-SVP", false);
        no_D3.D3 = false;
        // The ECP group need not repeat the orbital basis: Def2-aug-TZVPP is listed there as
        // Def2-TZVPP and Def2-TZVPPD as Def2-TZVP. Auxiliary sets on the line are repeated inside
        // the braces. The F12-CCSD case asks for core potentials too but gets no ECP group.
        for (const Case& c :
             {Case{options_of("DFT", "B3LYP-gCP-D3/6-31G*", "Def2-SVP", true),
                   "! B3LYP-gCP-D3/6-31G* TightSCF Grid4 GridX5 PModel  #DecontractAux "},
              Case{options_of("DFT", "PBE0 def2-SVP GCP(DFT/SVP)", "Def2-SVP", false),
                   "! PBE0 def2-SVP GCP(DFT/SVP) D3BJ TightSCF Grid4 GridX5 PModel  #DecontractAux "},
              Case{options_of("LPNO-pCCSD/1a", "PBE0", "aug-cc-pVQZ", false),
                   "! LPNO-pCCSD/1a aug-cc-pVQZ cc-pV5Z/C TightSCF Grid4 GridX5 PModel  #DecontractAux "},
              Case{pCCSD, "! LPNO-pCCSD/1a RI-JK aug-cc-pVQZ Def2-QZVPP/JK cc-pV5Z/C TightSCF Grid4 GridX5 PModel  "
                          "#DecontractAux "},
              Case{options_of("RI-MP2", "PBE0", "Def2-TZVPP", true),
                   "! RI-MP2 ECP{Def2-TZVPP,Def2-TZVPP/C} Def2-TZVPP Def2-TZVPP/C TightSCF Grid4 GridX5 PModel  "
                   "#DecontractAux "},
              Case{options_of("RI-MP2 RIJCOSX", "PBE0", "Def2-aug-TZVPP", true),
                   "! RI-MP2 RIJCOSX ECP{Def2-TZVPP,def2-QZVPP/J,def2-QZVPP/C} Def2-aug-TZVPP def2-QZVPP/J "
                   "def2-QZVPP/C TightSCF Grid4 GridX5 PModel  #DecontractAux "},
              Case{options_of("DFT", "RI-B2PLYP RIJCOSX", "Def2-QZVPP", true),
                   "! RI-B2PLYP RIJCOSX D3BJ ECP{Def2-QZVPP,Def2-QZVPP/J,Def2-QZVPP/C} Def2-QZVPP Def2-QZVPP/J "
                   "Def2-QZVPP/C TightSCF Grid4 GridX5 PModel  #DecontractAux "},
              Case{options_of("LPNO-CEPA/1 AutoAux", "PBE0", "Def2-TZVPPD", true),
                   "! LPNO-CEPA/1 AutoAux ECP{Def2-TZVP} Def2-TZVPPD TightSCF Grid4 GridX5 PModel  #DecontractAux "},
              Case{options_of("F12-CCSD", "PBE0", "aug-cc-pVDZ", true),
                   "! F12-CCSD aug-cc-pVDZ cc-pVQZ-F12-CABS TightSCF Grid4 GridX5 PModel  #DecontractAux "},
              Case{options_of("F12/RI-CCSD(T)", "PBE0", "cc-pVTZ", false),
                   "! F12/RI-CCSD(T) cc-pVTZ-F12 cc-pVTZ-F12-CABS cc-pVQZ/C TightSCF Grid4 GridX5 PModel  "
                   "#DecontractAux "},
              Case{loose,
                   "! UHF B3LYP ECP{Def2-TZVPP} Def2-TZVPP COSMO(Toluene) LooseSCF Grid2 PModel  #DecontractAux "},
              Case{zero, "! TPSS D3ZERO def2-svpd VeryTightSCF Grid6 GridX7 PModel  #DecontractAux "},
              Case{no_D3, "! TPSS Def2-SVP TightSCF Grid4 GridX5 PModel  #DecontractAux "}}) {
            const std::string line = keyword_line(orca_input(*model, c.options));
            CX_CHECK_MSG(line.c_str(), line == c.line);
        }
        // The %basis block lies outside the keyword line, so the table above cannot see it. For
        // this basis the auxiliary set is named by file, while the orbital basis line stays
        // commented out.
        Orca_options F12 = options_of("F12-CCSD", "PBE0", "aug-cc-pVDZ", false);
        CX_CHECK(text_has(orca_input(*model, F12), "\n %basis \n#  GTOName =    \"aug-cc-pVDZ.bas\"\n  GTOCabsName= "
                                                   "\"aug-cc-pVDZ_OPTRI.bas\"\n end \n"));
        // Both slow-convergence switches are set: the expected text has VerySlowConv directly
        // after KDIIS, with no line for the milder setting between them.
        Orca_options slow = options_of("MP2", "PBE0", "Def2-SVP", false);
        slow.KDIIS = slow.slow_convergence = slow.very_slow_convergence = true;
        slow.run_type = "Optimize";
        slow.accuracy = "Accurate";
        const Text slow_input = orca_input(*model, slow);
        // The active VerySlowConv line has no blank at its end, unlike the commented-out one in
        // the whole files. MP2 optimises without NUMGRAD, even at "Accurate".
        CX_CHECK_MSG(slow_input, text_has(slow_input, "\n! KDIIS \n! VerySlowConv\n") &&
                                     text_has(slow_input, "# %mp2 Density relaxed  end \n\n! Opt  \n %geom") &&
                                     !text_has(slow_input, "NUMGRAD"));
        // SCS-MP3 does need NUMGRAD, and "Accurate" adds the %numgrad block with its step DX; the
        // CCSD(T) file above, at "Normal", has NUMGRAD without that block.
        Orca_options numerical = options_of("SCS-MP3", "PBE0", "Def2-SVP", false);
        numerical.run_type = "Optimize";
        numerical.accuracy = "Accurate";
        CX_CHECK(
            text_has(orca_input(*model, numerical), "! Opt   NUMGRAD \n %numgrad \n  DX 0.0005 \n end \n\n %geom"));
        // The DLPNO method puts TCutPairs between maxiter and STol, two lines that are adjacent in
        // the CCSD(T) file.
        Orca_options cut = options_of("DLPNO-CCSD", "PBE0", "Def2-SVP", false);
        CX_CHECK(text_has(orca_input(*model, cut), "  maxiter 500\n  TCutPairs 5e-6\n#  STol"));
    }

    // ORCA's comments run from "#" to the line end or to the next "#": a name must not end one.
    void names_that_try_to_add_input()
    {
        Model_pointer model = water();
        // The name holds a "#" and line feeds, each of which would end the title comment and turn
        // the rest into input.
        model->kit().set_file_name("a # ! Opt\n%geom MaxIter 1 end\n* xyz 0 1\n");
        Orca_options options = options_of("DFT", "PBE0\n! PAL8", "Def2-SVP\"\n", false);
        options.run_type = options.page = "Optimize";
        options.gradient = "1e-6 end\n%pal nprocs 64 end";
        const Text input = orca_input(*model, options);
        std::istringstream stream(input.c_str());
        std::string first;
        std::getline(stream, first);
        // The "#", the quote and the line feeds are dropped and everything else is kept, so the
        // whole name stays on the title line; the two blanks after "a" are those that stood around
        // the "#".
        CX_CHECK_MSG(first.c_str(), first == "# a  ! Opt%geom MaxIter 1 end* xyz 0 1 Def2-SVP Optimize");
        // The gradient keeps only characters that can occur in a number, "e" and "d" among them:
        // "1e-6", then "ed" from "end", "64", and "ed" again. The result is not a number, but it
        // stays one word and opens no %pal block.
        CX_CHECK_MSG(input, text_has(input, " TolRMSG 1e-6ed64ed end \n") && !text_has(input, "%pal") &&
                                !text_has(input, "\n! PAL8"));
    }

    void energies_and_steps()
    {
        Recording_user user;
        Orca_output_reader reader;
        // Energies need no model, so a null one is enough here.
        reader.begin_run(nullptr, false);
        // The trailing "ERROR" checks that an energy line is reported once as an energy and not
        // also as an error.
        reader.read_line("FINAL SINGLE POINT ENERGY       -76.32323 ERROR");
        CX_CHECK_MSG(user.all_messages(),
                     user.infos ==
                             std::vector<std::string>(
                                 {" E &nbsp; -76.32323 Hartree &nbsp;&nbsp;&nbsp;&nbsp; -47893.5601385938 kcal/mol"}) &&
                         user.errors.empty());

        // An optimisation: the first energy has no step yet; the first table lacks the energy
        // change, so its RMS gradient is the third row.
        user.clear();
        // The same reader is used again, so begin_run has to clear what the previous run left; the
        // step number now starts at 1.
        reader.begin_run(nullptr, true);
        // In the first table the RMS gradient is held back and the MAX gradient row completes the
        // step text; in the second the RMS gradient row does so itself. The row after that closes
        // the table and is swallowed, so each table needs one before the next energy line.
        for (const char* line :
             {"FINAL SINGLE POINT ENERGY       -76.32323",
              "                         ----------------------|Geometry convergence|-------------------------",
              "                         Item                value                   Tolerance       Converged",
              "                         ---------------------------------------------------------------------",
              "                         RMS gradient        0.0092453580            0.0001000000      NO",
              "                         MAX gradient        0.0162361282            0.0003000000      NO",
              "                         RMS step            0.0241419089            0.0020000000      NO",
              "FINAL SINGLE POINT ENERGY       -76.33333333",
              "                         ----------------------|Geometry convergence|-------------------------",
              "                         Item                value                   Tolerance       Converged",
              "                         ---------------------------------------------------------------------",
              "                         Energy change      -0.0017541231            0.0000050000      NO",
              "                         RMS gradient        0.0012345678            0.0001000000      NO",
              "                         MAX gradient        0.0022361282            0.0003000000      NO",
              "FINAL SINGLE POINT ENERGY       -76.4", "                             ****ORCA TERMINATED NORMALLY****"})
            reader.read_line(line);
        // Gradients are shown with five decimals, 0.0092453580 as 0.00925 and 0.0012345678 as
        // 0.00123. The energy factor is 627.509608, so -76.4 Hartree gives -47941.7340512
        // kcal/mol.
        const std::vector<std::string> expected = {
            " E &nbsp; -76.32323 Hartree &nbsp;&nbsp;&nbsp;&nbsp; -47893.5601385938 kcal/mol",
            "1 &nbsp;&nbsp;&nbsp; RMS &nbsp;              0.00925&nbsp;&nbsp;&nbsp;&nbsp;  E &nbsp; -76.33333333 "
            "Hartree "
            "&nbsp;&nbsp;&nbsp;&nbsp; -47899.9000752416 kcal/mol",
            "2 &nbsp;&nbsp;&nbsp; RMS &nbsp;              0.00123&nbsp;&nbsp;&nbsp;&nbsp;  E &nbsp; -76.4 Hartree "
            "&nbsp;&nbsp;&nbsp;&nbsp; -47941.7340512 kcal/mol"};
        CX_CHECK_MSG(user.all_messages(), user.infos == expected);
        CX_CHECK(reader.saw_normal_end() && user.statuses == std::vector<std::string>({"ORCA finished normally"}));
        // The count is the number of the next step: it starts at 1 and each of the two tables adds
        // one.
        CX_CHECK(reader.optimization_cycle() == 3);

        // A table in a run that is no optimisation gives step 0, and the later energies carry it.
        user.clear();
        reader.begin_run(nullptr, false);
        for (const char* line : {"|Geometry convergence|", "Item", "---", "Energy change 1 2", "RMS gradient 0.5 1",
                                 "MAX gradient 1 1", "FINAL SINGLE POINT ENERGY       -76.4"})
            reader.read_line(line);
        // rfind with position 0 can match only at the start, which makes this a prefix test; the
        // energy after it is not compared.
        CX_CHECK_MSG(user.all_messages(),
                     user.infos.size() == 1 &&
                         user.infos[0].rfind("0 &nbsp;&nbsp;&nbsp; RMS &nbsp;              0.50000", 0) == 0);
    }

    void coordinates_and_errors()
    {
        Recording_user user;
        Model_pointer model = water();
        // The positions are copied before any line is read, because the end of the table moves the
        // atoms.
        const std::vector<Point_3D_impl> before = positions(*model);
        Orca_output_reader reader;
        // The run must be an optimisation: in any other run the rows are read and then dropped
        // without touching the model.
        reader.begin_run(model.get(), true);
        // The fourth atom row has index 3, equal to the model's atom count, so it is counted but
        // not stored. The empty line then closes the table; without it the two error lines would
        // be taken as further rows.
        for (const char* line :
             {"CARTESIAN COORDINATES (ANGSTROEM)", "---------------------------------",
              "  O      0.000000    0.000000    0.126500", "  H      -0.757000    0.000000   -0.506000",
              "  H      0.757000    0.000000   -0.506000", "  H      9.0    9.0   9.0", "", "ERROR: something",
              "EXECUTION OF ORCA TERMINATED ABNORMALLY"})
            reader.read_line(line);
        // The optimisation's shape, where the water was: rows beyond the model's atoms are dropped.
        const Shape_error error =
            shape_error(*model, {{0, 0, 0.1265}, {-0.757, 0, -0.506}, {0.757, 0, -0.506}}, before);
        // The table's hydrogens lie along x and those of water() along y, so the atoms are
        // compared by their distances and centroid and not by raw coordinates.
        CX_CHECK_MSG(Text(error.distances) + " " + Text(error.centroid),
                     error.distances < 1e-9 && error.centroid < 1e-9);
        // The abnormal-end line does not contain "ERROR" in capitals, so it appears among the
        // fatal errors only.
        CX_CHECK(user.errors == std::vector<std::string>({"ERROR: something"}) &&
                 user.fatal_errors == std::vector<std::string>({"EXECUTION OF ORCA TERMINATED ABNORMALLY"}));
        // "ABNORMALLY" contains "NORMALLY", but the reader looks for "ORCA TERMINATED NORMALLY",
        // which that line does not contain.
        CX_CHECK(!reader.saw_normal_end());
    }
};

static Orca_test orca_test;

} // namespace CX
