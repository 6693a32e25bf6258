// A protein read from the Protein Data Bank, typed by its residue and atom names against the
// residue templates, completed with hydrogens and given the force field's types and charges.
#include "forcefield/atom_matching.h"
#include "forcefield/conventional_interactions.h"
#include "forcefield/fine_type.h"
#include "forcefield/force_field.h"
#include "formats/file_test_support.h"
#include "model/bond.h"
#include "model/format_attributes.h"
#include "model/molecular_detector.h"
#include "model/residue.h"
#include "testing/test.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>

namespace CX
{

using namespace file_test;

namespace
{

double total_charge(Model& model)
{
    double sum = 0;
    for (int i = 0; i < model.atom_count(); ++i)
        sum += model.atom(i).charge();
    return sum;
}

int untyped_atoms(Model& model)
{
    int count = 0;
    for (int i = 0; i < model.atom_count(); ++i)
        count += model.atom(i).kit().mm_type_index() == 0;
    return count;
}

// Heavy atoms whose hydrogens differ in number from their template's.
int incomplete_atoms(Model& model)
{
    int count = 0;
    for (int i = 0; i < model.atom_count(); ++i) {
        Atom& atom = model.atom(i);
        if (atom.element() == 1)
            continue;
        int hydrogens = 0;
        for (int k = 0; k < atom.bound_count(); ++k)
            hydrogens += atom.bound(k).element() == 1;
        count += hydrogens != Fine_type::hydrogen_count_of().at(atom.kit().fine_type());
    }
    return count;
}

// One ATOM record; the name in the columns the PDB convention gives it.
std::string atom_line(int number, const Text& name, const Text& residue, int residue_number, double x, double y,
                      double z, const char* element)
{
    char line[100];
    const Text field = name.size() < 4 ? " " + name : name;
    std::snprintf(line, sizeof line, "ATOM  %5d %-4s %-3s A%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n", number,
                  field.c_str(), residue.c_str(), residue_number, x, y, z, element);
    return line;
}

// The model's atoms written as a PDB file with the names of a naming convention ("PDB", "PDB2",
// or "Name", the names that molecular-dynamics packages write).
std::string protein_text(Model& model, const char* convention)
{
    std::string text;
    for (int i = 0; i < model.atom_count(); ++i) {
        Atom& atom = model.atom(i);
        const Pdb_attributes& pdb = atom.kit().pdb();
        const char* name = Fine_type::name_in(atom.kit().fine_type(), convention, nullptr);
        text += atom_line(i + 1, name ? name : "?", pdb.residue_name(), pdb.residue_number(), atom.x(), atom.y(),
                          atom.z(), atom.element().symbol());
    }
    return text + "END\n";
}

// Energies in kcal/mol.
struct Terms {
    double bond = 0, angle = 0, improper = 0, torsion = 0, Van_der_Waals = 0, electrostatic = 0;
};

std::array<double, 6> values(const Terms& t)
{
    return {t.bond, t.angle, t.improper, t.torsion, t.Van_der_Waals, t.electrostatic};
}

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
    Own<Model> fragment = new_model();
    std::map<const Atom*, Atom*> copy;
    for (Atom* atom : atoms) {
        Atom& made = add_atom(fragment(), atom->element().symbol(), atom->x(), atom->y(), atom->z());
        made.kit().set_fine_type(atom->kit().fine_type());
        copy[atom] = &made;
    }
    for (Atom* atom : atoms)
        for (int k = 0; k < atom->bound_count(); ++k) {
            const auto other = copy.find(&atom->bound(k));
            if (other != copy.end() && atom < other->first)
                Default_builder().add_bond(fragment(), *copy[atom], *other->second, atom->bond(k).order());
        }
    Molecular_detector(fragment()).detect();
    fragment().kit().set_force_field("AMBER94");
    Conventional_interactions set(&fragment());
    set.potential();
    return {set.bond_stretching_energy(), set.angle_bending_energy(), set.improper_torsional_energy(),
            set.torsional_energy(),       set.Van_der_Waals_energy(), set.electrostatic_energy()};
}

// The template of an atom's fine type: "NTHR" of "NTHR_CA".
Text kind_of(const Atom& atom)
{
    const std::string type = atom.kit().fine_type();
    return type.substr(0, type.find('_')).c_str();
}

} // namespace

class Protein_matching_test : public Test
{
public:
    Protein_matching_test() : Test("correctness") {}

    void run() override
    {
        Test_file_models models;
        Atom_matching::fill_tables();
        for (const char* force_field : {"AMBER94", "OPLS"}) {
            crambin(force_field);
            end_sub_test();
        }
        conventions();
        end_sub_test();
        unknown_names();
        end_sub_test();
        residue_kinds();
        end_sub_test();
        shuffled();
        end_sub_test();
    }

private:
    // Crambin has no hydrogens in its file, three disulfides, two Arg, one Glu, one Asp and
    // charged ends: typed and completed it carries no net charge.
    void crambin(const char* force_field)
    {
        Own<Model> model = new_model();
        model().kit().set_force_field(force_field);
        CX_CHECK(load(model(), tests_folder() + "1crn.pdb").done);
        const int heavy = model().atom_count();
        const Matching_report report = Atom_matching::match_pdb(model());
        CX_CHECK_MSG(report.text(), report.unknown.empty() && report.typed == heavy && report.removed == 0);
        CX_CHECK(report.disulfides == 3 && report.N_termini == 1 && report.C_termini == 1);
        CX_CHECK(report.hydrogens > 0 && model().atom_count() == heavy + report.hydrogens);
        CX_CHECK_MSG(Text(force_field) + " untyped " + Text(untyped_atoms(model())), untyped_atoms(model()) == 0);
        CX_CHECK_MSG(Text(force_field) + " charge " + Text(total_charge(model()), 12),
                     std::abs(total_charge(model())) < 1e-9);
        CX_CHECK(incomplete_atoms(model()) == 0);
    }

    // The typed protein written with the names of each convention is typed alike again.
    void conventions()
    {
        Own<Model> typed = new_model();
        CX_CHECK(load(typed(), tests_folder() + "1crn.pdb").done);
        Atom_matching::match_pdb(typed());
        for (const char* convention : {"PDB", "PDB2", "Name"}) {
            Own<Model> model = new_model();
            const Text path = write_file(Text("crambin_") + convention + ".pdb", protein_text(typed(), convention));
            CX_CHECK(load(model(), path).done && model().atom_count() == typed().atom_count());
            const Matching_report report = Atom_matching::pdb_types(model());
            CX_CHECK_MSG(Text(convention) + ": " + report.text(),
                         report.unknown.empty() && report.typed == typed().atom_count() && report.disulfides == 3);
            int differing = 0;
            for (int i = 0; i < model().atom_count() && i < typed().atom_count(); ++i)
                differing += Text(model().atom(i).kit().fine_type()) != typed().atom(i).kit().fine_type();
            CX_CHECK_MSG(Text(convention) + " differing " + Text(differing), differing == 0);
        }
    }

    void residue_kinds()
    {
        Own<Model> typed = new_model();
        typed().kit().set_force_field("AMBER94");
        CX_CHECK(load(typed(), tests_folder() + "1crn.pdb").done);
        Atom_matching::match_pdb(typed());
        const Text path = scratch_path("crambin_AMBER94.cxm");
        CX_CHECK(save_as(typed(), path).done);
        Own<Model> model = new_model();
        CX_CHECK(load(model(), path).done);
        std::map<const Residue*, std::vector<Atom*>> residues;
        for (int i = 0; i < model().atom_count(); ++i)
            residues[model().atom(i).kit().residue()].push_back(&model().atom(i));
        std::map<Text, Terms> sums;
        for (const auto& [residue, atoms] : residues) {
            const Terms terms = fragment_terms(atoms);
            Terms& sum = sums[kind_of(*atoms[0])];
            sum.bond += terms.bond, sum.angle += terms.angle, sum.improper += terms.improper;
            sum.torsion += terms.torsion, sum.Van_der_Waals += terms.Van_der_Waals;
            sum.electrostatic += terms.electrostatic;
        }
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
        CX_CHECK(load(model(), tests_folder() + "1crn.pdb").done);
        Atom_matching::match_pdb(model());
        std::vector<Atom*> atoms;
        for (int i = 0; i < model().atom_count(); ++i)
            atoms.push_back(&model().atom(i));
        const Terms in_order = fragment_terms(atoms);
        std::shuffle(atoms.begin(), atoms.end(), std::mt19937(7));
        const Terms shuffled = fragment_terms(atoms);
        const std::array<double, 6> a = values(in_order), b = values(shuffled);
        for (int k = 0; k < 6; ++k)
            CX_CHECK_MSG("term " + Text(k) + " " + Text(a[k], 15) + " shuffled " + Text(b[k], 15),
                         std::abs(a[k] - b[k]) <= 1e-9 * std::abs(a[k]) + 1e-9);
        CX_CHECK(in_order.improper > 0);

        const Text path = scratch_path("crambin_given.cxm");
        CX_CHECK(save_as(model(), path).done);
        Own<Model> given = new_model();
        CX_CHECK(load(given(), path).done && given().atom_count() == model().atom_count());
        std::vector<Atom*> read;
        for (int i = 0; i < given().atom_count(); ++i)
            read.push_back(&given().atom(i));
        // The file holds positions to 1e-5 Å.
        CX_CHECK_EQUAL(fragment_terms(read).improper, in_order.improper, 1e-4 * in_order.improper);
    }

    // A ligand and an atom the template lacks are named and stay untyped, and so does a residue
    // that lacks heavy atoms: no atom of it is typed. The others are typed.
    void unknown_names()
    {
        const std::string text =
            atom_line(1, "N", "GLY", 1, 0, 0, 0, "N") + atom_line(2, "CA", "GLY", 1, 1.458, 0, 0, "C") +
            atom_line(3, "C", "GLY", 1, 2.0, 1.4, 0, "C") + atom_line(4, "O", "GLY", 1, 1.3, 2.4, 0, "O") +
            atom_line(5, "XX", "GLY", 1, -0.6, -0.9, 0, "C") + atom_line(6, "N", "GLY", 2, 3.33, 1.5, 0, "N") +
            atom_line(7, "CA", "GLY", 2, 4.0, 2.8, 0, "C") + atom_line(8, "C", "GLY", 2, 5.5, 2.7, 0, "C") +
            atom_line(9, "O", "GLY", 2, 6.1, 1.6, 0, "O") + atom_line(10, "OXT", "GLY", 2, 6.1, 3.8, 0, "O") +
            atom_line(11, "O1", "LIG", 3, 18, 8, 8, "O") + atom_line(12, "N", "ALA", 4, 12, 0, 0, "N") +
            atom_line(13, "CA", "ALA", 4, 13.458, 0, 0, "C") + "END\n";
        Own<Model> model = new_model();
        CX_CHECK(load(model(), write_file("unknown.pdb", text)).done);
        const Matching_report report = Atom_matching::pdb_types(model());
        CX_CHECK_MSG(report.text(), report.typed == 9 && report.unknown.size() == 2 && report.incomplete.size() == 1);
        const std::string told = report.text().c_str();
        CX_CHECK_MSG(report.text(), told.find("atom XX of GLY A 1") != std::string::npos &&
                                        told.find("residue LIG A 3: not in the templates") != std::string::npos &&
                                        told.find("ALA A 4: CB, C, O missing") != std::string::npos);
        for (int i : {4, 10, 11, 12})
            CX_CHECK_MSG(Text(i), !model().atom(i).kit().has_fine_type());
        CX_CHECK(Atom_matching::remove_unknowns(model()) == 4 && model().atom_count() == 9);
    }
};

namespace
{
Protein_matching_test protein_matching_test;
} // namespace

} // namespace CX
