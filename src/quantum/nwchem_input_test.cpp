// The NWChem input file: one whole file written as the charge fit of water needs it, then the
// rules that choose lines (symmetry, core potentials, coupled-cluster blocks, the charge fit, the
// optimisation), the number forms, and model names that try to add directives.
#include "model/atom_kit.h"
#include "quantum/nwchem_input.h"
#include "quantum/test_support/quantum_support.h"
#include "testing/test.h"

#include <sstream>

namespace CX
{

namespace
{

using namespace quantum_test;

// The newline that ends the last line adds no empty entry: "a\n\n" gives "a" and "". Blanks at the
// end of a line are kept, so expected lines must have them too.
std::vector<std::string> lines_of(const Text& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text.c_str());
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Compares whole lines: " symmetry c1 " is not found in an input that only has " symmetry c1 # d2h
// ".
bool has_line(const Text& text, const std::string& line)
{
    const std::vector<std::string> lines = lines_of(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The lines from the first that equals first, count of them.
std::vector<std::string> block(const Text& text, const std::string& first, int count)
{
    const std::vector<std::string> lines = lines_of(text);
    const auto start = std::find(lines.begin(), lines.end(), first);
    // Covers a first line that is missing, where the distance is 0, and an input that ends too
    // early. The empty result then differs from the expected lines, so the check fails without
    // reading past the end.
    if (lines.end() - start < count)
        return {};
    return std::vector<std::string>(start, start + count);
}

// Counts by prefix: rfind from position 0 can match only at the start of the line, and the
// comparison adds 1 or 0.
int lines_starting_with(const Text& text, const std::string& start)
{
    int count = 0;
    for (const std::string& line : lines_of(text))
        count += line.rfind(start, 0) == 0;
    return count;
}

// Everything not set here keeps its default, and the tests below lean on that: accuracy is Normal,
// the functional pbe0 with D3 on, and zero_H is on. page repeats the run type, which is why the
// title of the water input ends in Electrostatics.
Nwchem_options options_of(const char* run_type, const char* method, const char* basis)
{
    Nwchem_options options;
    options.run_type = options.page = run_type;
    options.method = method;
    options.basis = basis;
    return options;
}

} // namespace

// Each part builds small models, writes an input from options_of with a few changes, and looks for
// lines in it. Most checks pass the input along as their message, or compare a short block so that
// the order of lines is tested and not just their presence. The parts share no state and can be
// moved or extended one by one.
class Nwchem_input_test : public Test
{
public:
    Nwchem_input_test() : Test("correctness") {}

    void run() override
    {
        charge_fit_of_water();
        end_sub_test();
        option_questions();
        end_sub_test();
        symmetry_and_correlated_methods();
        end_sub_test();
        core_potentials();
        end_sub_test();
        charge_fit_and_properties();
        end_sub_test();
        optimisation_and_numbers();
        end_sub_test();
        names_that_try_to_add_directives();
        end_sub_test();
    }

private:
    void charge_fit_of_water()
    {
        Model_pointer model = water();
        model->kit().set_file_name("water.cxm");
        // Compared as one text, so a changed blank, an added line or a new default for the probe,
        // range, factor or spacing shows here first. The blanks before many of the line ends
        // belong to the format.
        const Text expected = "echo\n"
                              "start nw\n"
                              "title \"water.cxm MINI_(Huzinaga) Electrostatics\"\n"
                              "\n"
                              "#memory stack 910 mb  heap 75 mb global 455 mb\n"
                              "#memory stack 440 mb  heap 100 mb global 900 mb\n"
                              "memory stack 460 mb  heap 80 mb global 900 mb\n"
                              "\n"
                              "charge 0\n"
                              "\n"
                              "geometry    # noautoz noautosym\n"
                              " #symmetry d2h \n"
                              "       O   0.00000000   0.00000000   0.11730000   # 1\n"
                              "       H   0.00000000   0.75720000  -0.46920000   # 2\n"
                              "       H   0.00000000  -0.75720000  -0.46920000   # 3\n"
                              "end \n"
                              "\n"
                              "basis cartesian\n"
                              " * library MINI_(Huzinaga)\n"
                              "end \n"
                              "\n"
                              "scf \n"
                              " maxiter 200 \n"
                              "end \n"
                              "\n"
                              "esp \n"
                              " recalculate \n"
                              " probe   0.055\n"
                              " range   0.35\n"
                              " factor  1\n"
                              " spacing 0.015\n"
                              "end \n"
                              "\n"
                              "property \n"
                              " mulliken \n"
                              " nbofile  \n"
                              " dipole \n"
                              " quadrupole \n"
                              " octupole \n"
                              "end \n"
                              "\n"
                              "task scf property\n"
                              "task esp\n"
                              "\n"
                              "\n";
        const Text written = nwchem_input(*model, options_of("Electrostatics", "scf", "MINI_(Huzinaga)"));
        CX_CHECK_MSG(written, written == expected);
    }

    void option_questions()
    {
        struct Case {
            const char* run_type;
            const char* method;
            const char* accuracy;
            const char* operation;
            const char* convergence;
        };
        // The table crosses the two questions to save rows: the operation follows from run type
        // and method, the convergence from the accuracy. Slow and Scan are unknown names and must
        // give the word error. A DFT energy is run as property, while MP2 gives energy.
        for (const Case& c :
             {Case{"Energy", "DFT", "Fast", "property", "LOOSE"}, Case{"Energy", "MP2", "Normal", "energy", "DEFAULT"},
              Case{"Electrostatics", "MP2", "Accurate", "property", "TIGHT"},
              Case{"Optimize", "DFT", "Slow", "optimize", "error"},
              Case{"Scan", "DFT", "Normal", "error", "DEFAULT"}}) {
            Nwchem_options options = options_of(c.run_type, c.method, "sto-3g");
            options.accuracy = c.accuracy;
            CX_CHECK_MSG(c.run_type, nwchem_operation_keyword(options) == c.operation);
            CX_CHECK_MSG(c.accuracy, nwchem_convergence_keyword(options) == c.convergence);
        }
        // The kind depends on the family of the set: the correlation-consistent, sbsse and def2
        // names give spherical functions, while the Pople sets and also ano-rcc stay cartesian.
        for (const char* basis : {"aug-cc-pvdz", "maug-cc-pvqz", "sbsse-1", "def2-svp"})
            CX_CHECK_MSG(basis, nwchem_basis_kind(basis) == "spherical");
        for (const char* basis : {"ano-rcc", "6-31G*", "sto-3g", "crenbl_ecp"})
            CX_CHECK_MSG(basis, nwchem_basis_kind(basis) == "cartesian");
        // Asks about every functional on offer. The totals here and below change with the lists,
        // so adding a functional or a basis set means changing them too.
        int with_D3 = 0;
        for (const char* functional : nwchem_functionals())
            with_D3 += nwchem_D3_applicable(functional);
        CX_CHECK_EQUAL(with_D3, 14, 0.5);
        // Two names that differ only after the hyphen, so a match on becke97 alone would fail
        // here.
        CX_CHECK(!nwchem_D3_applicable("becke97-3") && nwchem_D3_applicable("becke97-d"));
        CX_CHECK_EQUAL(static_cast<int>(nwchem_functionals().size()), 84, 0.5);
        CX_CHECK_EQUAL(static_cast<int>(nwchem_basis_sets().size()), 42, 0.5);
        struct Counts {
            int cores, threads, processes;
        };
        // With more threads than cores the expected count is the mean of both, rounded down: 3 and
        // 8 give 5. With as many threads as cores it is one less than the cores, 4 giving 3, but a
        // single core still gives 1.
        for (const Counts& c : {Counts{4, 8, 6}, Counts{6, 12, 9}, Counts{3, 8, 5}, Counts{4, 4, 3}, Counts{1, 1, 1}})
            CX_CHECK_EQUAL(nwchem_default_processes(c.cores, c.threads), c.processes, 0.5);
    }

    void symmetry_and_correlated_methods()
    {
        // Two like atoms, two unlike ones and a larger molecule reach the three symmetry branches
        // for the contraction engine.
        Model_pointer nitrogen = model_of({{"N", 0, 0, 0}, {"N", 0, 0, 1.1}});
        Model_pointer monoxide = model_of({{"C", 0, 0, 0}, {"O", 0, 0, 1.13}});
        Model_pointer three = water();
        CX_CHECK(has_line(nwchem_input(*nitrogen, options_of("Energy", "CCSDT", "cc-pvdz")), " symmetry c1 # d2h "));
        CX_CHECK(has_line(nwchem_input(*monoxide, options_of("Energy", "CCSDT", "cc-pvdz")), " symmetry c1 "));
        CX_CHECK(has_line(nwchem_input(*three, options_of("Energy", "CCSDT", "cc-pvdz")),
                          "# symmetry c1 # cn c2v cnh sn d2 d2h "));
        // The same nitrogen without the contraction engine gets the commented line, so the two
        // atoms alone do not bring in c1.
        CX_CHECK(has_line(nwchem_input(*nitrogen, options_of("Energy", "scf", "cc-pvdz")), " #symmetry d2h "));

        struct Case {
            const char* method;
            bool UHF;
            const char* block;
            const char* method_line;
            const char* task;
        };
        // CCSD(T) and MP4 appear with and without UHF because UHF changes their block or their
        // keyword. With UHF, CCSD(T) moves from the CCSD block to TCE, and MP4 goes from
        // mbpt4sdq(t) to its own name. DIRECT_MP2 gets " tight " because the default accuracy is
        // not Fast.
        for (const Case& c : {Case{"CCSD(T)", false, "CCSD ", " freeze atomic ", "task CCSD(T) energy"},
                              Case{"CCSD(T)", true, "TCE ", " CCSD(T)", "task TCE energy"},
                              Case{"MP4", false, "TCE ", " mbpt4sdq(t)", "task TCE energy"},
                              Case{"MP4", true, "TCE ", " MP4", "task TCE energy"},
                              Case{"CCSD+T(CCSD)", true, "TCE ", " CCSD[T]", "task TCE energy"},
                              Case{"MCSCF", false, "MCSCF ", " ACTELEC 2 ", "task MCSCF energy"},
                              Case{"DIRECT_MP2", false, "mp2 ", " tight ", "task DIRECT_MP2 energy"}}) {
            Nwchem_options options = options_of("Energy", c.method, "cc-pvdz");
            options.UHF = c.UHF;
            const Text input = nwchem_input(*three, options);
            // Two lines are enough: the header of the block and the line after it, which differs
            // between the cases.
            const std::vector<std::string> lines = block(input, c.block, 2);
            CX_CHECK_MSG(input, lines.size() == 2 && lines[1] == c.method_line);
            // The blank after task keeps the count to task directives, and there must be exactly
            // one.
            CX_CHECK_MSG(input, has_line(input, c.task) && lines_starting_with(input, "task ") == 1);
        }
        Nwchem_options optimise = options_of("Optimize", "DIRECT_MP2", "cc-pvdz");
        CX_CHECK(has_line(nwchem_input(*three, optimise), "task DIRECT_MP2 optimize"));
    }

    void core_potentials()
    {
        Model_pointer iodide = model_of({{"I", 0, 0, 0}, {"H", 0, 0, 1.6}});
        Model_pointer bromide = model_of({{"Br", 0, 0, 0}, {"H", 0, 0, 1.4}});
        // The block starts at the library line, so it also shows that the ecp block follows the
        // end of the basis block. Hydrogen, below the limit, gets no line.
        CX_CHECK(
            block(nwchem_input(*iodide, options_of("Energy", "DFT", "def2-svpd")), " * library def2-svpd", 6) ==
            std::vector<std::string>({" * library def2-svpd", "end ", "ecp ", " I library def2-ecp ", "end ", ""}));
        // Bromine is 35 and def2 starts at 37, so not even an empty ecp block may appear.
        CX_CHECK(!has_line(nwchem_input(*bromide, options_of("Energy", "DFT", "def2-svpd")), "ecp "));
        Nwchem_options SBKJC = options_of("Energy", "DFT", "def2-svpd");
        SBKJC.SBKJC = true;
        // With SBKJC the limit falls to 3, and the same bromine gets its line.
        CX_CHECK(has_line(nwchem_input(*bromide, SBKJC), " Br library sbkjc_ecp "));
        // Elements by atomic number for def2, by first atom otherwise; never the pseudo-atom X.
        Model_pointer mixed = model_of({{"I", 0, 0, 0}, {"C", 1, 0, 0}, {"X", 2, 0, 0}, {"C", 3, 0, 0}});
        // Iodine comes first in the model, but 6 sorts before 53, so carbon leads.
        CX_CHECK(block(nwchem_input(*mixed, SBKJC), "ecp ", 4) ==
                 std::vector<std::string>({"ecp ", " C library sbkjc_ecp ", " I library sbkjc_ecp ", "end "}));
        // The same model through core_potential_block: iodine keeps its first place, and the
        // second carbon adds no line.
        CX_CHECK(block(nwchem_input(*mixed, options_of("Energy", "DFT", "crenbl_ecp")), "ecp ", 4) ==
                 std::vector<std::string>({"ecp ", " I library crenbl_ecp ", " C library crenbl_ecp ", "end "}));
        // A model without atoms must still give a well-formed input, with a geometry block that
        // opens and closes and no atom lines between.
        Model_pointer empty = model_of({});
        const Text nothing = nwchem_input(*empty, options_of("Energy", "scf", "crenbl_ecp"));
        CX_CHECK(block(nothing, "geometry    # noautoz noautosym", 3) ==
                 std::vector<std::string>({"geometry    # noautoz noautosym", " #symmetry d2h ", "end "}));
        // Here the empty ecp block is expected; the def2 path would leave it out.
        CX_CHECK(block(nothing, "ecp ", 3) == std::vector<std::string>({"ecp ", "end ", ""}));
        CX_CHECK(block(nwchem_input(*empty, options_of("Energy", "scf", "wtbs")), "basis cartesian", 4) ==
                 std::vector<std::string>(
                     {"basis cartesian", " H library MINI_(Scaled)", " * library wtbs  except H", "end "}));
    }

    void charge_fit_and_properties()
    {
        // Methane: the four hydrogens of an sp3 carbon have their charges held at zero.
        Model_pointer methane = model_of({{"C", 0, 0, 0},
                                          {"H", 0.63, 0.63, 0.63},
                                          {"H", -0.63, -0.63, 0.63},
                                          {"H", -0.63, 0.63, -0.63},
                                          {"H", 0.63, -0.63, -0.63},
                                          {"H", 5, 5, 5}});
        // Bonds go to atoms 1 to 4 only. The hydrogen at 5, 5, 5 stays without a bond and must not
        // be constrained.
        for (int i = 1; i <= 4; ++i)
            Default_builder().add_bond(*methane, methane->atom(0), methane->atom(i), Order(1));
        Nwchem_options fit = options_of("Electrostatics", "scf", "6-31G*");
        fit.restrain = true;
        fit.harmonic = false;
        fit.hyperbolic_strength = 0.005;
        const Text input = nwchem_input(*methane, fit);
        // Indices 1 to 4 are written as 2 to 5, and the empty line right after 5 shows that the
        // unbound hydrogen, number 6, was left out.
        CX_CHECK_MSG(input,
                     block(input, " restrain hyperbolic 0.005", 6) ==
                         std::vector<std::string>({" restrain hyperbolic 0.005", " constrain 0.  2 ",
                                                   " constrain 0.  3 ", " constrain 0.  4 ", " constrain 0.  5 ", ""}));
        // The restraint is still on, but no constrain line may remain.
        fit.zero_H = false;
        CX_CHECK(lines_starting_with(nwchem_input(*methane, fit), " constrain") == 0);

        Model_pointer with_X = model_of({{"O", 0, 0, 0}, {"X", 0, 0, 1}});
        const Text X_fit = nwchem_input(*with_X, options_of("Electrostatics", "scf", "sto-3g"));
        // X suppresses only the Mulliken line; its coordinates still belong in the geometry.
        CX_CHECK(!has_line(X_fit, " mulliken ") &&
                 has_line(X_fit, "       X   0.00000000   0.00000000   1.00000000   # 2"));
        // The property block of a DFT energy, none for other methods outside the fit.
        CX_CHECK(block(nwchem_input(*with_X, options_of("Energy", "DFT", "sto-3g")), "property ", 5) ==
                 std::vector<std::string>({"property ", " mulliken ", " nbofile  ", "end ", ""}));
        CX_CHECK(!has_line(nwchem_input(*with_X, options_of("Energy", "MP2", "sto-3g")), "property "));
        Nwchem_options mp2_fit = options_of("Electrostatics", "MP2", "sto-3g");
        // For MP2 the fit needs the gradient and the set line before task esp, so the order is
        // checked as well.
        CX_CHECK(block(nwchem_input(*with_X, mp2_fit), "task MP2 gradient", 3) ==
                 std::vector<std::string>({"task MP2 gradient", "set \"esp:input vectors\" nw.mp2nos", "task esp"}));
    }

    void optimisation_and_numbers()
    {
        // 12345.678 with 8 decimals takes 14 characters, more than its 12 columns. The number may
        // push the line wider, but a blank must still part it from the one before.
        Model_pointer model = model_of({{"C", -1.5, 12345.678, 0}, {"O", 0, 0, 1.2}, {"H", 0, 1, 0}});
        // Atoms 0 and 2 are frozen, so a gap lies between them and the constraint has to read 1 3.
        model->atom(0).kit().set_frozen(true);
        model->atom(2).kit().set_frozen(true);
        const Text energy = nwchem_input(*model, options_of("Energy", "scf", "sto-3g"));
        // The atoms are frozen here too, but an energy run must not take notice of them.
        CX_CHECK(has_line(energy, "geometry    # noautoz noautosym") && !has_line(energy, "constraints "));
        CX_CHECK(has_line(energy, "       C  -1.50000000 12345.67800000   0.00000000   # 1"));

        Nwchem_options accurate = options_of("Optimize", "DFT", "sto-3g");
        accurate.accuracy = "Accurate";
        accurate.gradient = "5e-6";
        accurate.max_steps = 30;
        const Text optimise = nwchem_input(*model, accurate);
        CX_CHECK(has_line(optimise, "geometry    noautoz # noautosym"));
        // Thirteen lines run from the driver through the constraints block, so the order, the
        // TIGHT of Accurate and the gradient text 5e-6 are tested together.
        CX_CHECK_MSG(optimise, block(optimise, "driver ", 13) ==
                                   std::vector<std::string>({"driver ", " lbfgs ", " clear ", " TIGHT", " eprec   5e-6",
                                                             " maxiter 30", "# trust 0.03 ", "end ", "", "constraints ",
                                                             " fix atom 1 3 ", "end ", ""}));
        CX_CHECK(has_line(optimise, " grid fine # xfine ") && has_line(optimise, " maxiter 1000 "));

        Nwchem_options B2PLYP = options_of("Energy", "DFT", "sto-3g");
        B2PLYP.functional = "B2-PLYP";
        // Two open shells are written twice, as nopen 2 in the scf block and as mult 3 in the dft
        // block.
        B2PLYP.open = 2;
        B2PLYP.UHF = true;
        B2PLYP.COSMO = true;
        const Text double_hybrid = nwchem_input(*model, B2PLYP);
        CX_CHECK(has_line(double_hybrid, " convergence energy 1e-8") &&
                 has_line(double_hybrid, " convergence energy 1d-7  density 1e-6  gradient 5e-5 "));
        // The default options ask for D3, but it does not apply to this functional, so no disp
        // line may appear.
        CX_CHECK(has_line(double_hybrid, " mult 3") && has_line(double_hybrid, " odft ") &&
                 has_line(double_hybrid, " nopen 2") && !has_line(double_hybrid, " disp vdw 3 "));
        CX_CHECK(block(double_hybrid, "cosmo ", 4) == std::vector<std::string>({"cosmo ", " dielec 78.4", "end ", ""}));
        Nwchem_options fast = options_of("Energy", "DFT", "sto-3g");
        // Fast must leave out the grid and the convergence lines, not write looser ones; pbe0 and
        // its D3 line come from the defaults.
        fast.accuracy = "Fast";
        const Text fast_input = nwchem_input(*model, fast);
        CX_CHECK(has_line(fast_input, " xc pbe0") && has_line(fast_input, " disp vdw 3 ") &&
                 lines_starting_with(fast_input, " grid") == 0 && lines_starting_with(fast_input, " convergence") == 0);
    }

    // NWChem runs shell commands for "task shell": no text of the user may begin a line of the
    // input, close its quotes or start a second directive on its line.
    void names_that_try_to_add_directives()
    {
        Model_pointer model = water();
        // Holds each character that could end the title or the line, or start a comment or a
        // second directive: quotes of both kinds, line feed, carriage return, semicolon and hash.
        model->kit().set_file_name("evil\"\ntask shell \"touch /tmp/owned\"\r\n; task shell 'ls' # .cxm");
        Nwchem_options options = options_of("Optimize", "scf\ntask shell \"id\"", "sto-3g\nend\ntask shell \"id\"");
        options.page = "Optimize\"\ntask shell";
        options.gradient = "1e-7\ntask shell \"rm -rf ~\"";
        const Text input = nwchem_input(*model, options);
        // The prefix has no blank after it, so any line starting with task counts; only the
        // writer's own task line may remain.
        CX_CHECK_MSG(input, lines_starting_with(input, "task") == 1);
        // The special characters are dropped and not replaced by blanks, so evil and task run
        // together, and the blanks around a removed hash both stay. The words do no harm within
        // the quotes.
        CX_CHECK_MSG(input, has_line(input, "title \"eviltask shell touch /tmp/owned task shell ls  .cxm "
                                            "sto-3gendtask shell id Optimizetask shell\""));
        // From the added text only the e of shell and the hyphen of -rf can be part of a number,
        // so 1e-7 is followed by e- and the line holds no further word.
        CX_CHECK_MSG(input, has_line(input, " eprec   1e-7e-"));
        // An optimisation writes quotes only around the title, so the whole input must have two. A
        // third would mean that a text had closed the title early.
        int quotes = 0;
        for (const char* c = input.c_str(); *c != '\0'; ++c)
            quotes += *c == '"';
        CX_CHECK_EQUAL(quotes, 2, 0.5);
    }
};

static Nwchem_input_test nwchem_input_test;

} // namespace CX
