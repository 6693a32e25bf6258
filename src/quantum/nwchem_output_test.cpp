// The NWChem output reader fed line by line: energy messages and the stored energies, the
// continued-fraction estimate, dipoles, optimisation steps, coordinates and ESP charges into the
// model (the charge in the sixth or the seventh column), error lines, and a model deleted while
// its calculation runs.
#include "quantum/nwchem_output.h"
#include "quantum/test_support/quantum_support.h"
#include "testing/test.h"

namespace CX
{

using namespace quantum_test;

// Feeds the reader short pieces of NWChem output and checks the messages, stored energies and
// model it leaves behind, without starting NWChem. Each case builds its own recording user and
// reader, so the cases do not depend on one another. Within a case the reader keeps its state from
// one feed to the next, and several checks rely on that: energies from an earlier piece serve a
// later one, and a table can be left open while the model is deleted. Expected messages are
// compared with their exact spacing and digits.
class Nwchem_output_test : public Test
{
public:
    Nwchem_output_test() : Test("correctness") {}

    void run() override
    {
        energies();
        end_sub_test();
        dipole_and_errors();
        end_sub_test();
        optimisation_steps_and_coordinates();
        end_sub_test();
        coordinates_outside_an_optimisation();
        end_sub_test();
        esp_charges();
        end_sub_test();
        model_deleted_during_the_run();
        end_sub_test();
    }

private:
    // Adds no begin_run() and no closing line, so a list may stop in the middle of a table and the
    // next call carries on from there.
    static void feed(Nwchem_output_reader& reader, std::initializer_list<const char*> lines)
    {
        for (const char* line : lines)
            reader.read_line(line);
    }

    void energies()
    {
        // Not handed to the reader: the messages arrive here through user(), which the reader
        // calls itself.
        Recording_user user;
        Nwchem_output_reader reader;
        // Energies need no model, so null is passed; only the coordinate and ESP tables touch
        // atoms.
        reader.begin_run(nullptr, false);
        // Three ways through the marker table: an energy that is stored, one that is only shown,
        // and a marker whose value is not a number, which gives no message.
        feed(reader, {"         Total SCF energy =    -74.963023128776",
                      "      CR-CCSD(T) total energy / hartree       =       -76.3",
                      "         Total DFT energy =    not-a-number"});
        CX_CHECK_MSG(user.all_messages(), user.infos.size() == 2 &&
                                              user.infos[0] == " E &nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;= "
                                                               "-74.963023128776 Hartree   -47040.0172580332 kcal/mol");
        CX_CHECK(user.infos[1] == " E CR-CCSD(T) = -76.3 Hartree   -47878.9830904 kcal/mol");
        // The unreadable DFT line also aims at scf_energy, so this shows that a failed read leaves
        // the earlier value alone.
        CX_CHECK_EQUAL(reader.scf_energy, -74.963023128776, 1e-12);
        // The CR-CCSD(T) line contains the text of the plain CCSD(T) marker. A zero here proves
        // that the longer marker was matched first.
        CX_CHECK(reader.ccsd_energy == 0 && reader.ccsd_t_energy == 0);

        // S = -76.0, C = -76.2, T = -76.21: E = S / (1 - (dC / S) / (1 - dT / dC)).
        user.clear();
        feed(reader, {" Total SCF energy = -76.0", " CCSD total energy / hartree       =       -76.2",
                      " CCSD(T) total energy / hartree       =      -76.21"});
        // Four messages from three lines: the CCSD(T) line yields its own energy and then the
        // estimate.
        CX_CHECK_MSG(user.all_messages(), user.infos.size() == 4 &&
                                              user.infos[1] == " E    CCSD = -76.2 Hartree   -47816.2321296 kcal/mol" &&
                                              user.infos[3] == " E CCSD(T)-cf = -76.2111111111111 Hartree   "
                                                               "-47823.2044585778 kcal/mol");
        // No longer the total: the estimate has replaced it with -76.2 - (-76.0) = -0.2, and the
        // CCSD(T) value below with -76.21 - (-76.2) = -0.01.
        CX_CHECK_EQUAL(reader.ccsd_energy, -0.2, 1e-12);
        CX_CHECK_EQUAL(reader.ccsd_t_energy, -0.01, 1e-12);
        // Without a correlation part the estimate is no number.
        user.clear();
        // Gives new totals for CCSD and CCSD(T), while the SCF energy of -76.0 comes from the feed
        // before. Both differences are then 0. These lines use the other wording of the markers,
        // with the value in word 4.
        feed(reader, {" Total CCSD energy: -76.0", " Total CCSD(T) energy: -76.0"});
        CX_CHECK_MSG(user.all_messages(), user.infos.back() == " E CCSD(T)-cf = n/a");

        // In an optimisation the energies are neither shown nor kept.
        user.clear();
        reader.begin_run(nullptr, true);
        feed(reader, {"         Total SCF energy =    -70.0"});
        // The value -76.0 dates from before the second begin_run(), so this checks two things: the
        // new run did not clear it and the -70.0 was not stored.
        CX_CHECK(user.infos.empty() && reader.scf_energy == -76.0);
    }

    void dipole_and_errors()
    {
        Recording_user user;
        Nwchem_output_reader reader;
        reader.begin_run(nullptr, false);
        // Of the three dipole lines only the first is taken. The nuclear one is excluded by name,
        // and the one already in Debye is passed over because the reader converts the atomic-unit
        // value itself.
        feed(reader, {"   Dipole moment        0.8605381326 A.U.", "   Nuclear Dipole moment (a.u.) ",
                      "   Dipole moment        0.2 Debye(s)", " Calculation failed to converge", " *** ERROR in input",
                      " ERROR! the basis", " EXECUTION OF NWChem TERMINATED ABNORMALLY ERROR!",
                      " Total times  cpu:        0.3s     wall:        0.8s"});
        // The empty first message is the spacer that dipole() sends ahead of its result.
        CX_CHECK_MSG(user.all_messages(),
                     user.infos.size() == 3 && user.infos[0].empty() &&
                         user.infos[1] == "   Dipole moment        0.8605381326 A.U.,   2.18727 Debye" &&
                         user.infos[2] == "Calculation failed to converge");
        // The termination line appears here as well as among the fatal errors, because it also
        // contains "ERROR!".
        CX_CHECK(user.errors == std::vector<std::string>({" *** ERROR in input", " ERROR! the basis",
                                                          " EXECUTION OF NWChem TERMINATED ABNORMALLY ERROR!"}));
        CX_CHECK(user.fatal_errors.size() == 1);
        CX_CHECK(reader.saw_normal_end() && user.statuses == std::vector<std::string>({"NWChem finished normally"}));
    }

    void optimisation_steps_and_coordinates()
    {
        Recording_user user;
        Model_pointer model = water();
        int positions_changed = 0;
        // Counts the model's announcements of changed positions and ignores its other hints, so
        // the test can tell how often a table was really applied.
        struct Counter : Command_1<Model_event::Hint> {
            int& count;
            explicit Counter(int& c) : count(c) {}
            void execute(Model_event::Hint hint) override { count += hint == Model_event::positions_changed; }
        };
        model->kit().events().add(new Counter(positions_changed));
        Nwchem_output_reader reader;
        int stops = 0;
        // Replaces the action that would end the NWChem process with a counter.
        reader.stop_run = [&] { ++stops; };
        const std::vector<Point_3D_impl> before = positions(*model);
        reader.begin_run(model.get(), true);
        // Two step blocks with a geometry between them. The line "ok ok" closes the first block;
        // without it the reader would swallow the next line instead. The SCF energy that follows
        // must give no message, as this is an optimisation, and the blank line after the third
        // atom is what applies the coordinates.
        feed(reader, {"@ Step       Energy      Delta E   Gmax     Grms     Xrms     Xmax   Walltime",
                      "@ ---- ---------------- -------- -------- -------- -------- -------- --------",
                      "@    0     -74.96302313  0.0D+00  0.03750  0.03109  0.00000  0.00000      0.1",
                      "                                     ok       ok", "         Total SCF energy =    -74.9659",
                      "                         Geometry \"geometry\" -> \"geometry\"",
                      " Output coordinates in angstroms (scale by  1.889725989 to convert to a.u.)", "",
                      "  No.       Tag          Charge          X              Y              Z",
                      " ---- ---------------- ---------- -------------- -------------- --------------",
                      "    1 O                    8.0000     0.00000000     0.00000000     0.12650000",
                      "    2 H                    1.0000    -0.75700000     0.00000000    -0.50600000",
                      "    3 H                    1.0000     0.75700000     0.00000000    -0.50600000", "",
                      "@ Step       Energy      Delta E   Gmax     Grms     Xrms     Xmax   Walltime",
                      "@ ---- ---------------- -------- -------- -------- -------- -------- --------",
                      "@    1     -74.96590119 -2.9D-03  0.00512  0.00400  0.01000  0.02000      0.2",
                      "                                     ok       ok"});
        // Only the two step rows speak. Step 0 is padded with three blanks, and the energy is the
        // third word, -74.96302313 Hartree, converted to kcal/mol.
        CX_CHECK_MSG(user.all_messages(),
                     user.infos.size() == 2 &&
                         user.infos[0] ==
                             "0 &nbsp;&nbsp;&nbsp;-47040.017258801228       kcal/mol,&nbsp;&nbsp;&nbsp; Grad "
                             "Max 0.03750      ,&nbsp;&nbsp;&nbsp; RMS 0.03109");
        CX_CHECK(user.infos[1].rfind("1 &nbsp;&nbsp;&nbsp;-47041.823269103632", 0) == 0);
        // The cycle starts at 1 and rises once for each of the two step rows, hence 3, although
        // the steps are shown as 0 and 1.
        CX_CHECK(reader.optimization_cycle() == 3 && positions_changed == 1 && stops == 0);
        // NWChem's table lies in its own frame (the molecule in the xz plane): the model takes its
        // shape where the water was, in the yz plane.
        const Shape_error error =
            shape_error(*model, {{0, 0, 0.1265}, {-0.757, 0, -0.506}, {0.757, 0, -0.506}}, before);
        CX_CHECK_MSG(Text(error.distances) + " " + Text(error.centroid),
                     error.distances < 1e-9 && error.centroid < 1e-9);
        CX_CHECK(std::abs(model->atom(0).x()) < 1e-9 && std::abs(model->atom(1).x()) < 1e-9 &&
                 std::abs(model->atom(2).x()) < 1e-9);

        // A table longer than the model stops the run at its first surplus row and is not taken.
        const std::vector<Point_3D_impl> optimised = positions(*model);
        // Three rows fit the water; the fourth triggers the stop. The blank line afterwards still
        // closes the table, so this also covers finish() being called on spoiled rows.
        feed(reader, {" Output coordinates", "", "header", "----", "1 O 8 0 0 0", "2 H 1 1 0 0", "3 H 1 -1 0 0",
                      "4 H 1 9 9 9", ""});
        CX_CHECK(stops == 1 && positions_changed == 1 && largest_shift(positions(*model), optimised) == 0);

        // A step block outside an optimisation is numbered -1 and ends the energy messages.
        user.clear();
        reader.begin_run(nullptr, false);
        // The cycle is 0 at the start, so the row is shown as 0 - 1 = -1 and then raises the cycle
        // to 1. The SCF line at the end is therefore dropped, and the step message stays the only
        // one.
        feed(reader, {"Delta E", "--", "@ 0 -1.0 0 0.1 0.2", "end", " Total SCF energy = -1.0"});
        CX_CHECK_MSG(user.all_messages(),
                     user.infos.size() == 1 && user.infos[0].rfind("-1 &nbsp;&nbsp;&nbsp;-627.5", 0) == 0);
    }

    // Every task prints the geometry it read, in NWChem's frame; only an optimisation's is taken.
    void coordinates_outside_an_optimisation()
    {
        Recording_user user;
        Model_pointer model = water_elsewhere();
        const std::vector<Point_3D_impl> before = positions(*model);
        Nwchem_output_reader reader;
        reader.begin_run(model.get(), false);
        // A complete table with the right number of rows, so that the missing optimisation is the
        // only reason for leaving it unused.
        feed(reader, {" Output coordinates in angstroms (scale by  1.889725989 to convert to a.u.)", "",
                      "  No.       Tag          Charge          X              Y              Z",
                      " ---- ---------------- ---------- -------------- -------------- --------------",
                      "    1 O                    8.0000     0.00000000     0.00000000     0.11730000",
                      "    2 H                    1.0000     0.00000000     0.75720000    -0.46920000",
                      "    3 H                    1.0000     0.00000000    -0.75720000    -0.46920000", ""});
        // Compared with exactly 0, without a tolerance: the atoms must not be written at all, not
        // even with nearly equal values.
        CX_CHECK(largest_shift(positions(*model), before) == 0);
    }

    void esp_charges()
    {
        Recording_user user;
        Model_pointer model = water();
        Nwchem_output_reader reader;
        reader.begin_run(model.get(), false);
        // Without constraints or restraints the table has six columns: the charge is the last.
        feed(reader, {"    Atom              Coordinates                           Charge",
                      "                                                  ESP   ",
                      "                                                        ", " ",
                      "    1 O     0.000000    0.000000    0.022167   -0.800442",
                      "    2 H     0.000000    0.143087   -0.088668    0.400070",
                      "    3 H     0.000000   -0.143087   -0.088668    0.400372",
                      "                                            ------------",
                      "         Total SCF energy =    -75.455154454918"});
        CX_CHECK_EQUAL(model->atom(0).own_charge(), -0.800442, 1e-9);
        CX_CHECK_EQUAL(model->atom(2).own_charge(), 0.400372, 1e-9);
        // Five messages: the empty spacer, the three atom rows passed on as they came, and the SCF
        // energy. The rule of dashes is not passed on.
        CX_CHECK(user.infos.size() == 5 && user.infos[1] == "    1 O     0.000000    0.000000    0.022167   -0.800442");
        // With constraints the seventh column holds the constrained charges.
        feed(reader,
             {"                                                  ESP         CESP", "", "  ----",
              "    1 O     0.0 0.0 0.0   -0.207528    0.000000", "    2 H     0.0 0.0 0.0    0.052077    0.100000",
              "    3 H     0.0 0.0 0.0    0.052077  x", " ------------"});
        // The zero replaces the -0.800442 of the first table, which shows that a charge of 0 in
        // word 7 counts as present.
        CX_CHECK(model->atom(0).own_charge() == 0 && model->atom(1).own_charge() == 0.1);
        // Word 7 is no number in this row, so the charge comes from word 6.
        CX_CHECK_EQUAL(model->atom(2).own_charge(), 0.052077, 1e-9);
        // An empty model ends the block at once.
        Model_pointer empty = model_of({});
        reader.begin_run(empty.get(), false);
        user.clear();
        // The atom row meets a model with no atoms: it closes the table and is not shown. The
        // energy line after it is scanned again, which leaves the spacer and the energy as the two
        // messages.
        feed(reader, {"   ESP", "", "", "   1 O 0 0 0 -0.8", " Total SCF energy = -1.0"});
        CX_CHECK(user.infos.size() == 2 && user.infos[1].rfind(" E ", 0) == 0);
    }

    void model_deleted_during_the_run()
    {
        Recording_user user;
        Model_pointer model = water();
        Nwchem_output_reader reader;
        reader.begin_run(model.get(), true);
        // Stops after the first of three atoms, so the model disappears while the table is open
        // and one row is already collected.
        feed(reader, {" Output coordinates", "", "", "", "    1 O  8.0  1.0 2.0 3.0"});
        model.reset();
        // The remaining rows are still collected and the blank line closes the table, but nothing
        // is applied. The ESP table then ends at its first atom row, and the energy is dropped
        // because the run is an optimisation.
        feed(reader, {"    2 H  1.0  1.0 2.0 3.0", "    3 H  1.0  1.0 2.0 3.0", "", "   ESP", "", "",
                      "  1 O 0 0 0 -0.8", " Total SCF energy = -1.0"});
        // The one message is the spacer sent when the ESP heading is found.
        CX_CHECK(user.errors.empty() && user.infos.size() == 1 && user.infos[0].empty());
    }
};

static Nwchem_output_test nwchem_output_test;

} // namespace CX
