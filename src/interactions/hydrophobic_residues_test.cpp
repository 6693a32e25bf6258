// The rough hydrophobic interaction set on files of the installation: its force on an atom of two
// charged hydrogens ("HH.hin") against a forward difference of its energy, and the hydrophobic
// term of the twenty residues of the library under AMBER94 and OPLS, printed to standard output
// beside the residues' measured transfer energies (cyclohexane-water, octanol-water) and Still's
// solvation energies.
#include "core/paths.h"
#include "core/tolerances.h"
#include "interactions/hydrophobic_interactions.h"
#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/test_support/test_files.h"
#include "testing/test.h"

#include <cmath>
#include <iostream>

namespace CX
{

using namespace file_test;

namespace
{

struct Residue_row {
    const char* file;
    const char* AMBER94; // the row text before the computed value, 28 characters
    const char* OPLS;
};

const Residue_row residue_rows[] = {
    {"Ala.cxm", "Ala   1.81   0.52  -12.3860 ", "Ala   1.81   0.52  -13.0805 "},
    {"Arg+.cxm", "Arg+ -14.92 -1.32  -75.5872 ", "Arg+ -14.92 -1.32  -80.5023 "},
    {"Asn.cxm", "Asn  -6.64  -0.01  -27.3687 ", "Asn  -6.64  -0.01  -28.4528 "},
    {"Asp-.cxm", "Asp- -8.72   ----  -79.7101 ", "Asp- -8.72   ----  -84.6869 "},
    {"Cys.cxm", "Cys   1.28   ----  -13.4418 ", "Cys   1.28   ----  -15.2745 "},
    {"Gln.cxm", "Gln  -5.54  -0.07  -24.9896 ", "Gln  -5.54  -0.07  -24.3874 "},
    {"Glu-.cxm", "Glu- -6.81  -0.79  -88.1826 ", "Glu- -6.81  -0.79  -94.5898 "},
    {"Gly.cxm", "Gly   0.94   0.00  -13.2011 ", "Gly   0.94   0.00  -13.7098 "},
    {"His+.cxm", "His+ -4.66   0.95  -74.4488 ", "His+ -4.66   0.95  -76.6452 "},
    {"Ile.cxm", "Ile   4.92   2.04  -10.9896 ", "Ile   4.92   2.04  -12.0019 "},
    {"Leu.cxm", "Leu   4.92   1.76  -10.7380 ", "Leu   4.92   1.76  -11.8656 "},
    {"Lys+.cxm", "Lys+ -5.55   0.08  -84.4491 ", "Lys+ -5.55   0.08  -95.8007 "},
    {"Met.cxm", "Met   2.35   1.32  -14.1034 ", "Met   2.35   1.32  -17.8222 "},
    {"Phe.cxm", "Phe   2.98   2.09  -11.4356 ", "Phe   2.98   2.09  -11.8131 "},
    {"Pro.cxm", "Pro   ---    ----  -11.7816 ", "Pro   ---    ----  -12.7124 "},
    {"Ser.cxm", "Ser  -3.40   0.04  -16.8811 ", "Ser  -3.40   0.04  -17.6971 "},
    {"Thr.cxm", "Thr  -2.57   0.27  -15.0150 ", "Thr  -2.57   0.27  -16.4848 "},
    {"Trp.cxm", "Trp   2.33   2.51  -14.8535 ", "Trp   2.33   2.51  -15.5688 "},
    {"Tyr.cxm", "Tyr  -0.14   1.63  -16.2236 ", "Tyr  -0.14   1.63  -17.5330 "},
    {"Val.cxm", "Val   4.04   1.18  -11.7038 ", "Val   4.04   1.18  -12.5206 "},
};

} // namespace

class Rough_hydrophobic_residues_test : public Test
{
public:
    Rough_hydrophobic_residues_test() : Test("correctness") {}

    void run() override
    {
        derivative();
        table("AMBER94", "\n\n####### AMBER94 ##############\n");
        derivative();
        table("OPLS", "\n\n########  OPLS  ##############\n");
    }

private:
    // With unit charges on the two hydrogens, the force on the first along x is the forward
    // difference of the energy.
    void derivative()
    {
        Own<Model> model = new_model();
        model().kit().set_force_field("AMBER94");
        Rough_hydrophobic_interactions set(&model());
        CX_CHECK(open_file(model(), tests_folder() + "HH.hin").done);
        CX_CHECK(model().atom_count() >= 2);
        if (model().atom_count() < 2)
            return;
        Atom& atom = model().atom(0);
        const double x0 = atom.x();
        atom.set_charge(1.0);
        model().atom(1).set_charge(1.0);
        set.zero_forces();
        set.add_force();
        const double F = atom.kit().force().x();
        const double E0 = set.potential();
        atom.set_x(x0 + sqrt_tolerance_double);
        const double E1 = set.potential();
        atom.set_x(x0);
        const double d = (E0 - E1) / sqrt_tolerance_double;
        CX_CHECK_MSG("force " + Text(F, 12) + ", difference " + Text(d, 12), std::fabs(d - F) < 1e-5);
    }

    // The residues' hydrophobic terms under the force field, one row each after its fixed text.
    void table(const char* force_field, const char* title)
    {
        Own<Model> model = new_model();
        model().kit().set_force_field(force_field);
        Rough_hydrophobic_interactions set(&model());
        std::cout << title << "res chx-wat oct-wat still   rough\n";
        const bool OPLS = Text(force_field) == Text("OPLS");
        for (const Residue_row& row : residue_rows) {
            open_file(model(), amino_acids_folder() + row.file);
            if (OPLS) {
                model().kit().set_force_field(force_field);
                model().kit().strip(false);
            }
            set.potential();
            std::cout << (OPLS ? row.OPLS : row.AMBER94) << set.hydrophobic_energy() << "\n";
        }
        std::cout << "##############################\n";
    }
};

namespace
{
Rough_hydrophobic_residues_test rough_hydrophobic_residues_test;
}

} // namespace CX
