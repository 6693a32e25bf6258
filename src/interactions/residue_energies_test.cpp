// The conventional energy terms of the twenty residues of the library under AMBER94 and OPLS,
// loaded one after another into one model, against an independent evaluation of the same data
// files (tools/forcefield/residue_energies.py); their forces against central differences; and
// crambin's residues typed from its PDB file, by kind and with its atoms shuffled.
#include "forcefield/atom_matching.h"
#include "forcefield/force_field.h"
#include "interactions/conventional_interactions.h"
#include "interactions/test_support/finite_differences.h"
#include "model/bond.h"
#include "model/molecular_detector.h"
#include "model/residue.h"
#include "model/test_support/test_files.h"
#include "testing/test.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <vector>

namespace CX
{

using namespace file_test;

namespace
{

// Energies in kcal/mol.
struct Terms {
    // The zero defaults matter in residue_kinds(): sums[...] creates an entry on first use, and
    // its += has to start from zero. The field order is shared by values(), the tables and the
    // return of fragment_terms(), all of which fill or read it by position.
    double bond = 0, angle = 0, improper = 0, torsion = 0, Van_der_Waals = 0, electrostatic = 0;
};

// Lets the checks loop over the terms by index. The "term k" of a failure message follows this
// order: 0 is bond, 2 improper, 5 electrostatic.
std::array<double, 6> values(const Terms& t)
{
    return {t.bond, t.angle, t.improper, t.torsion, t.Van_der_Waals, t.electrostatic};
}

// The kind is compared with what kind_of() cuts from a fine type, so a row must be spelled exactly
// like the template, as in "CYX" or "NTHR".
struct Kind_terms {
    const char* kind;
    Terms terms;
};

// Every residue of crambin, typed and completed, taken alone (its atoms and the bonds between
// them) under AMBER94, summed per residue kind: tools/forcefield/residue_energies.py data
// --residue-kinds crambin_AMBER94.cxm, the file this test writes.
const Kind_terms crambin_kinds[] = {
    {"ALA", {4.32973307932, 5.13745786352, 0, 0.0655935541986, 2.43013045704, 109.168302753}},
    {"ARG", {1.98877876144, 4.09431356498, 0.17004367578, 1.85023511185, 4.27660659536, -223.660627074}},
    {"ASN", {3.00177858306, 2.94426515934, 0.0545038875767, 9.14494809099, 3.35623993009, -107.959970504}},
    {"ASP", {1.02327940595, 2.46192906212, 0.000696617590688, 0.0527324704852, 2.27386098536, 22.4983919461}},
    {"CASN", {1.25311419056, 2.12872828136, 0.0551042925299, 4.12847226236, 2.64615114328, -54.4054886829}},
    {"CYX", {6.80998629242, 3.71939137601, 0, 0.471112582106, 4.63861109979, 126.853869367}},
    {"GLU", {3.79083912807, 0.997596613477, 0.0125653578246, 0.487541263798, 1.46105728196, 29.7950287515}},
    {"GLY", {3.67195480885, 3.03019986573, 0, 0, 0.677070659296, 68.4682089579}},
    {"ILE", {13.7152246623, 6.53481471782, 0, 5.2974717035, 24.4272070288, 74.5255199765}},
    {"LEU", {1.14141793179, 3.55697554407, 0, 2.02887805292, 3.02686391899, -4.74996587913}},
    {"NTHR", {1.7890442254, 5.65561961025, 0, 2.72501857591, 2.84813861248, -55.2011164883}},
    {"PHE", {2.78556229018, 1.13352130797, 0.0040716988531, 0.216297026409, 3.42760081089, 20.4232849957}},
    {"PRO", {9.68679475689, 21.5190552066, 0, 28.0073749142, 2.36676212256, 48.8449958263}},
    {"SER", {2.97314917376, 0.993229938277, 0, 0.19772410927, 2.87367075555, 34.1810499156}},
    {"THR", {11.1254299151, 9.23908429846, 0, 3.84183091458, 9.92364501641, -27.6148598527}},
    {"TYR", {6.68240506786, 3.9158358283, 0.00775346280584, 5.9875893501, 9.14341474512, 5.04870084427}},
    {"VAL", {2.68313570788, 1.26352216166, 0, 0.868016612032, 6.36370126755, -2.83723363527}},
};

// The conventional terms of the atoms alone, typed by their fine types under AMBER94.
Terms fragment_terms(const std::vector<Atom*>& atoms)
{
    // The atoms are copied into a model of their own, so the source model keeps its atoms and
    // bonds and only bonds within the list can contribute.
    Own<Model> fragment = new_model();
    // Maps each source atom to its copy. It also serves as the test of whether a bound atom
    // belongs to the fragment.
    std::map<const Atom*, Atom*> copy;
    for (Atom* atom : atoms) {
        // Copies are added in the order of the list, so the caller decides the atom order of the
        // fragment; shuffled() relies on this.
        Atom& made = add_atom(fragment(), atom->element().symbol(), atom->x(), atom->y(), atom->z());
        made.kit().set_fine_type(atom->kit().fine_type());
        copy[atom] = &made;
    }
    // A second pass, because a bond can be made only when both of its ends have been copied.
    for (Atom* atom : atoms)
        for (int k = 0; k < atom->bound_count(); ++k) {
            // A neighbour outside the list is not found and its bond is dropped, which cuts a
            // residue from its chain. A bond inside the list is met twice, once from each end; the
            // address comparison keeps the meeting at the lower address, so it is added once.
            const auto other = copy.find(&atom->bound(k));
            if (other != copy.end() && atom < other->first)
                Default_builder().add_bond(fragment(), *copy[atom], *other->second, atom->bond(k).order());
        }
    // Detection waits until the last bond is in, so that it works on the complete bond graph of
    // the fragment.
    Molecular_detector(fragment()).detect();
    fragment().kit().set_force_field("AMBER94");
    Conventional_interactions set(&fragment());
    // The returned total is not used. The call comes before the six getters because they report
    // the terms of an evaluation.
    set.potential();
    return {set.bond_stretching_energy(), set.angle_bending_energy(), set.improper_torsional_energy(),
            set.torsional_energy(),       set.Van_der_Waals_energy(), set.electrostatic_energy()};
}

// The template of an atom's fine type: "NTHR" of "NTHR_CA".
Text kind_of(const Atom& atom)
{
    const std::string type = atom.kit().fine_type();
    // For "NTHR_CA" the underscore is at index 4 and the first four characters are kept. Without
    // an underscore find() gives npos and substr() returns the whole type.
    return type.substr(0, type.find('_')).c_str();
}

// One row of a force field's table: a file name relative to amino_acids_folder() and the six terms
// expected for it.
struct Residue_energies {
    const char* file;
    Terms terms;
};

// Improper values such as 2.55e-9 for Ala.cxm lie below the 1e-8 floor of check_term(), so for
// those rows the check only demands that the computed term is practically zero.
const Residue_energies AMBER94_residues[] = {
    {"Ala.cxm", {0.502597428481, 1.62407724432, 2.55280130368e-09, 4.42319263091, 3.04118868843, -31.6321531845}},
    {"Arg+.cxm", {1.88526362008, 2.01701733642, 0.034294490407, 5.70278468494, 2.71374947791, -157.236011017}},
    {"Asn.cxm", {0.582920205738, 0.932147301187, 0.00502557907572, 8.54455334018, 2.40105454878, -107.174156823}},
    {"Asp-.cxm", {0.552170410262, 2.60981276606, 0.112783845742, 5.21110692036, 2.7892681644, -25.9229012721}},
    {"Cys.cxm", {0.199107488554, 0.603870706665, 2.03520711395e-09, 4.84324008906, 3.43736618435, -26.2987533378}},
    {"Gln.cxm", {0.616052422466, 2.95189714433, 0.000420494958294, 8.92462429675, 2.78976666059, -97.4438620614}},
    {"Glu-.cxm", {0.914482305824, 1.46622306794, 0.0965781059465, 4.56987572544, 2.11371081544, -26.9899904392}},
    {"Gly.cxm", {0.0800244120885, 0.192047926595, 2.28932917068e-09, 3.60249258303, 3.25058246211, -36.8418361704}},
    {"His+.cxm", {0.331563580369, 21.5430531073, 0.0260471343861, 4.84422239741, 2.43831943221, 15.3484064568}},
    {"Ile.cxm", {0.621242266112, 1.12773883616, 1.41870648562e-09, 5.02830965231, 8.04492578524, -38.6405493617}},
    {"Leu.cxm", {0.384038792594, 1.07202153685, 7.17673898087e-09, 5.0311434379, 4.45920433776, -57.0917656964}},
    {"Lys+.cxm", {0.568015869399, 1.18687481777, 5.87684367837e-09, 7.34356703583, 3.5535133539, 8.44971405296}},
    {"Met.cxm", {0.456195889273, 0.776775966178, 1.40261380288e-09, 5.16054511492, 2.47330869032, -35.1049801217}},
    {"Phe.cxm", {0.591649239887, 1.66572744597, 0.00369061693276, 4.62172676071, 7.03283660502, -32.522155265}},
    {"Pro.cxm", {0.36185428522, 5.44565632737, 2.8913282879e-09, 8.59677303665, 9.13542851442, -22.1430648618}},
    {"Ser.cxm", {0.444010886727, 1.08899025758, 7.28742621803e-10, 4.43442012493, 2.8487131972, -35.6112909843}},
    {"Thr.cxm", {0.297209811768, 1.58739855785, 3.45300454896e-09, 4.42527992006, 3.73669942316, -58.466773979}},
    {"Trp.cxm", {0.575432240873, 1.663931807, 0.00188648934687, 5.44034232518, 2.32924442003, -26.744571111}},
    {"Tyr.cxm", {0.626725906529, 1.41320431791, 0.0318294462509, 5.8599335107, 5.38490649116, -49.5059367163}},
    {"Val.cxm", {0.514327016339, 1.3570996256, 2.95262703176e-09, 4.74542033899, 5.25565901175, -55.1921722941}},
};

// The files are those of the AMBER94 table in the same order. The improper terms are also the same
// except for Trp.cxm, while the torsion terms differ throughout.
const Residue_energies OPLS_residues[] = {
    {"Ala.cxm", {0.492540830764, 1.61656382253, 2.55280130368e-09, 9.16023853787, 4.75191134922, -43.0748254068}},
    {"Arg+.cxm", {1.77185898096, 2.27593000834, 0.034294490407, 16.498037957, 5.47192136355, -39.2906410498}},
    {"Asn.cxm", {0.56044956615, 1.13759273553, 0.00502557907572, 13.7973006307, 6.34151885863, -67.4714818642}},
    {"Asp-.cxm", {0.498344974766, 2.79428114433, 0.112783845742, 11.6575000635, 5.57882094276, -51.4348814693}},
    {"Cys.cxm", {0.194980902802, 0.788146525674, 2.03520711395e-09, 16.9509322147, 6.49035117135, -39.674098487}},
    {"Gln.cxm", {0.556492373156, 2.95695019704, 0.000420494958294, 15.2491058106, 5.02399875437, -75.1836953677}},
    {"Glu-.cxm", {0.836302337798, 1.6886615766, 0.0965781059465, 16.7787538275, 3.8271289177, -58.234804792}},
    {"Gly.cxm", {0.0800244120885, 0.363636846342, 2.28932917068e-09, 3.24230689799, 4.75427493367, -44.4107522263}},
    {"His+.cxm", {0.34461918813, 7.77874824858, 0.0260471343861, 14.4792778665, 6.4339487163, -22.3219120274}},
    {"Ile.cxm", {0.480209264202, 1.85858579019, 1.41870648562e-09, 14.6440156774, 11.1272505551, -38.082259622}},
    {"Leu.cxm", {0.308615071183, 1.99221939837, 7.17673898087e-09, 13.5084547314, 5.83107905205, -40.0220144169}},
    {"Lys+.cxm", {0.516688157274, 1.68438209442, 5.87684367837e-09, 17.4612821726, 5.4649425821, -27.6573920906}},
    {"Met.cxm", {0.401309199301, 1.22908576687, 1.40261380288e-09, 14.1479362859, 4.54662856863, -42.9968074983}},
    {"Phe.cxm", {0.571018123599, 1.79966530137, 0.00369061693276, 10.728022802, 11.0146711946, -39.877630239}},
    {"Pro.cxm", {0.366553499132, 7.35165895824, 2.8913282879e-09, 35.8672293764, 12.5193976977, -23.0381460527}},
    {"Ser.cxm", {0.556634875839, 1.23120734326, 7.28742621803e-10, 21.9296696722, 5.42034810637, -35.0049896918}},
    {"Thr.cxm", {0.412606960944, 1.63195898827, 3.45300454896e-09, 23.3358281892, 6.80597164686, -36.1746315513}},
    {"Trp.cxm", {0.551252761366, 1.76672459589, 0.00131910194784, 12.1856574878, 7.41524685937, -47.3113157757}},
    {"Tyr.cxm", {0.788243922014, 1.47843700697, 0.0318294462509, 13.6819442892, 10.6117231562, -45.6557942888}},
    {"Val.cxm", {0.454212832901, 2.17665804975, 2.95262703176e-09, 13.3208667202, 8.12471772774, -37.6621120274}},
};

// The fine types with their force-field types and charges, as the program registers them at
// start-up.
void register_fine_types()
{
    // The model is only a vehicle for opening the file and goes when the function returns; what
    // the tests need is the registration that the opening brings about.
    Own<Model> types = new_model();
    open_file(types(), force_field_folder() + "FineType.cxm");
}

} // namespace

// One body for both force fields: every residue replaces the one before in the same model and
// is evaluated by the same interaction set.
class Residue_energies_test : public Test
{
public:
    // The parameter is a reference to an array of exactly 20 rows, so a table of another length
    // does not compile. The rows are not copied, and the table must outlive the test object.
    Residue_energies_test(const char* force_field, const Residue_energies (&residues)[20])
        : Test("correctness"), force_field_(force_field), residues_(residues)
    {
    }

    void run() override
    {
        // Comes first because the residue files and the crambin typing of the derived tests both
        // depend on the registered types.
        register_fine_types();
        residue_terms();
        end_sub_test();
        more_tests();
    }

protected:
    // Hook for checks that belong to one force field. run() calls it after the twenty residues,
    // with the fine types already registered.
    virtual void more_tests() {}

    // The interaction's force on every atom against central differences of its energy.
    void check_forces(Model& model, Conventional_interactions& set, const Text& what)
    {
        // compare_forces() takes the forces once and then calls the energy twice for each
        // coordinate, so a model of n atoms costs 6n evaluations. It puts the positions back, but
        // the set has last evaluated a displaced geometry.
        const Force_mismatch worst = compare_forces(
            model, [&] { return set.potential(); },
            [&] {
                // add_force() adds to what the atoms already hold. In the HNCCO test forces have
                // been added before this check, and without the zeroing they would count twice.
                set.zero_forces();
                set.add_force();
            });
        // A component may differ by 1e-5 of the force, or by 1e-5 absolute when the force is below
        // 1: a force of 50 allows 5e-4. A model without atoms leaves atom at -1 and fails.
        CX_CHECK_MSG(what + ": atom " + Text(worst.atom) + " component " + Text(worst.component) + " force " +
                         Text(worst.force, 12) + " difference " + Text(worst.difference, 12),
                     forces_agree(worst));
    }

    const char* force_field_;

private:
    // For an expected 100 the tolerance is 1e-4 + 1e-8, for an expected 0 it is 1e-8. A computed
    // NaN fails, since its comparison with the tolerance is false.
    void check_term(const Text& what, double computed, double expected)
    {
        // Relative, with a floor for the improper terms of planar centres, which are rounding.
        const double tolerance = 1e-6 * std::abs(expected) + 1e-8;
        CX_CHECK_MSG(what + " " + Text(computed, 12) + " expected " + Text(expected, 12),
                     std::abs(computed - expected) <= tolerance);
    }

    void residue_terms()
    {
        Own<Model> model = new_model();
        model().kit().set_force_field(force_field_);
        // The set is given the address of the model, so it is declared after the model and
        // destroyed before it.
        Conventional_interactions set(&model());
        for (const Residue_energies& residue : residues_) {
            const Text what = Text(force_field_) + " " + residue.file;
            CX_CHECK_MSG(what, open_file(model(), amino_acids_folder() + residue.file).done);
            // Set again after each load, so that the terms do not depend on which force field the
            // opening of a file leaves in the model.
            model().kit().set_force_field(force_field_);
            model().kit().strip(true);
            // Has to follow the load and the settings and precede the six checks, which would
            // otherwise not be about this residue.
            set.potential();
            const Terms& expected = residue.terms;
            check_term(what + " bond", set.bond_stretching_energy(), expected.bond);
            check_term(what + " angle", set.angle_bending_energy(), expected.angle);
            check_term(what + " improper", set.improper_torsional_energy(), expected.improper);
            check_term(what + " torsion", set.torsional_energy(), expected.torsion);
            check_term(what + " van der Waals", set.Van_der_Waals_energy(), expected.Van_der_Waals);
            check_term(what + " electrostatic", set.electrostatic_energy(), expected.electrostatic);
            // Must stay behind the term checks: it evaluates the set again at displaced positions,
            // and the getters would then no longer describe the geometry of the file.
            check_forces(model(), set, what);
        }
    }

    const Residue_energies (&residues_)[20];
};

class AMBER94_interactions_test : public Residue_energies_test
{
public:
    AMBER94_interactions_test() : Residue_energies_test("AMBER94", AMBER94_residues) {}

private:
    void more_tests() override
    {
        residue_kinds();
        end_sub_test();
        shuffled();
        end_sub_test();
    }

    // Types crambin from its PDB file, writes it as a model file, reads that back, evaluates each
    // residue as a fragment and adds the results up by kind. Working from the file read back gives
    // the same rounded positions that the independent evaluation reads.
    void residue_kinds()
    {
        Own<Model> typed = new_model();
        typed().kit().set_force_field("AMBER94");
        CX_CHECK(open_file(typed(), tests_folder() + "1crn.pdb").done);
        Atom_matching::match_pdb(typed());
        const Text path = scratch_path("crambin_AMBER94.cxm");
        CX_CHECK(save_file(typed(), path).done);
        Own<Model> model = new_model();
        CX_CHECK(open_file(model(), path).done);
        // Keyed by address, so the order of residues can vary between runs; that touches the sums
        // only by rounding. An entry arises only with its first atom, which makes atoms[0] below
        // valid.
        std::map<const Residue*, std::vector<Atom*>> residues;
        for (int i = 0; i < model().atom_count(); ++i)
            residues[model().atom(i).kit().residue()].push_back(&model().atom(i));
        std::map<Text, Terms> sums;
        for (const auto& [residue, atoms] : residues) {
            const Terms terms = fragment_terms(atoms);
            // The first atom's fine type stands for the whole residue. Terminal templates form
            // kinds of their own, so the residue typed NTHR is not added to THR.
            Terms& sum = sums[kind_of(*atoms[0])];
            sum.bond += terms.bond, sum.angle += terms.angle, sum.improper += terms.improper;
            sum.torsion += terms.torsion, sum.Van_der_Waals += terms.Van_der_Waals;
            sum.electrostatic += terms.electrostatic;
        }
        // Has to precede the loop, where sums[expected.kind] would insert a missing kind and so
        // change the count. A kind missing despite an equal count shows up there as six zeros
        // against a nonzero bond energy.
        CX_CHECK(sums.size() == std::size(crambin_kinds));
        for (const Kind_terms& expected : crambin_kinds) {
            const std::array<double, 6> computed = values(sums[expected.kind]), wanted = values(expected.terms);
            for (int k = 0; k < 6; ++k)
                CX_CHECK_MSG(Text(expected.kind) + " term " + Text(k) + " " + Text(computed[k], 12) + " expected " +
                                 Text(wanted[k], 12),
                             std::abs(computed[k] - wanted[k]) <= 1e-6 * std::abs(wanted[k]) + 1e-8);
        }
    }

    // The energy does not hang on the order in which a file lists atoms and bonds, nor on how
    // the atoms got their types: crambin with its atoms (and so its bonds and every atom's bound
    // atoms) shuffled has the same terms, and so has crambin whose fine types a model file gives.
    void shuffled()
    {
        Own<Model> model = new_model();
        CX_CHECK(open_file(model(), tests_folder() + "1crn.pdb").done);
        Atom_matching::match_pdb(model());
        std::vector<Atom*> atoms;
        for (int i = 0; i < model().atom_count(); ++i)
            atoms.push_back(&model().atom(i));
        // All atoms go in, so unlike in residue_kinds() the bonds between residues are kept and
        // the terms are those of the whole protein.
        const Terms in_order = fragment_terms(atoms);
        // The fixed seed makes a failure repeatable with the same standard library.
        std::shuffle(atoms.begin(), atoms.end(), std::mt19937(7));
        const Terms shuffled = fragment_terms(atoms);
        const std::array<double, 6> a = values(in_order), b = values(shuffled);
        // Much tighter than the checks against the tables, as both sides come from the same code
        // and positions and may differ only by the order of summation: a term of 100 may differ by
        // about 1e-7.
        for (int k = 0; k < 6; ++k)
            CX_CHECK_MSG("term " + Text(k) + " " + Text(a[k], 15) + " shuffled " + Text(b[k], 15),
                         std::abs(a[k] - b[k]) <= 1e-9 * std::abs(a[k]) + 1e-9);
        // Keeps the comparisons from passing emptily: with no improper terms both orders would
        // agree at zero, and the tolerance of the last check, a fraction of this value, would be
        // zero too.
        CX_CHECK(in_order.improper > 0);

        const Text path = scratch_path("crambin_given.cxm");
        CX_CHECK(save_file(model(), path).done);
        Own<Model> given = new_model();
        // The count is compared only if the file opened. Equal counts show that no atom was lost
        // on the way through the file before energies are compared.
        CX_CHECK(open_file(given(), path).done && given().atom_count() == model().atom_count());
        std::vector<Atom*> read;
        for (int i = 0; i < given().atom_count(); ++i)
            read.push_back(&given().atom(i));
        // The file holds positions to 1e-5 Å.
        CX_CHECK_EQUAL(fragment_terms(read).improper, in_order.improper, 1e-4 * in_order.improper);
    }
};

class OPLS_interactions_test : public Residue_energies_test
{
public:
    OPLS_interactions_test() : Residue_energies_test("OPLS", OPLS_residues) {}

private:
    // N-methylacetamide typed in its HyperChem file: the force on its first atom against the
    // same independent evaluation (minus the central difference of its total energy).
    void more_tests() override
    {
        Own<Model> model = new_model();
        // Made while the model is still empty and has no force field set, so the set has to take
        // up both when it is evaluated.
        Conventional_interactions set(&model());
        CX_CHECK(open_file(model(), tests_folder() + "HNCCO.hin").done);
        model().kit().set_force_field(force_field_);
        CX_CHECK(model().atom_count() == 12);
        // Without atoms there is no atom(0) whose force could be read.
        if (model().atom_count() == 0)
            return;
        set.zero_forces();
        set.add_force();
        // Compared before check_forces() runs, which zeroes the forces and computes them anew. The
        // tolerance of 1e-6 is absolute for each component.
        const Vector_3D_impl& force = model().atom(0).kit().force();
        CX_CHECK_EQUAL(force.x(), -4.5154702244, 1e-6);
        CX_CHECK_EQUAL(force.y(), 12.0203811038, 1e-6);
        CX_CHECK_EQUAL(force.z(), -1.12669909047, 1e-6);
        check_forces(model(), set, "HNCCO");
        end_sub_test();
    }
};

namespace
{
// Both objects are built at program start, when these constructors only pass on a name and a
// table; files are opened later, in run().
AMBER94_interactions_test AMBER94_interactions;
OPLS_interactions_test OPLS_interactions;
} // namespace

} // namespace CX
