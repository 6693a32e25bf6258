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
    {"ALA", {15.643564308, 5.1386442771, 0, 9.39822062028, 6.32869299323, 109.157343395}},
    {"ARG", {11.318180149, 6.05819133474, 0.170043675954, 1.86883549769, 5.26685550981, -224.045313117}},
    {"ASN", {7.63214352416, 3.24152888575, 0.0545038874639, 9.14722226953, 3.477846244, -108.43984891}},
    {"ASP", {3.25197816461, 3.23630097253, 0.000696617590688, 0.0565103655715, 2.46392467033, 21.8393182963}},
    {"CASN", {3.56832206075, 2.19101234961, 0.0551042925187, 4.12864415469, 2.71383087911, -54.6808056185}},
    {"CYX", {20.1817483928, 6.27864856631, 0, 0.482379796271, 4.83889351051, 126.144707828}},
    {"GLU", {6.08733143906, 1.29943363317, 0.0125653578246, 0.48905935877, 1.55210854228, 29.6564273556}},
    {"GLY", {12.4508561062, 4.86016294569, 0, 0, 0.705592187731, 67.9189208552}},
    {"ILE", {26.0482115921, 8.09226485452, 0, 14.5850585185, 32.8650224703, 73.5736887792}},
    {"LEU", {3.6079303235, 5.05884076312, 0, 3.63241722596, 4.74750774329, -4.90039217324}},
    {"NTHR", {16.3020394665, 5.76539918233, 0, 3.57681197801, 2.97445676466, -62.11656309}},
    {"PHE", {4.83090799001, 1.35935003512, 0.00407169882693, 0.217049164243, 3.57103400616, 20.3133281179}},
    {"PRO", {10.8768139327, 30.8350707966, 0, 28.0057949627, 1.78053890947, 48.7656938342}},
    {"SER", {23.3574992709, 1.24344666539, 0, 1.53055988542, 2.88476821489, 33.6126181255}},
    {"THR", {62.423941353, 9.78651356491, 0, 9.8529214512, 12.6301159384, -27.5023558395}},
    {"TYR", {26.7727967147, 4.66353774438, 0.00775346283847, 1.11508413109, 9.24567075666, 6.17119635546}},
    {"VAL", {7.48009134663, 1.26443075693, 0, 6.5830923946, 12.8756720986, -3.43579919431}},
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

    // The energy does not hang on the order in which a file lists atoms and bonds: crambin with
    // its atoms (and so its bonds and every atom's bound atoms) shuffled has the same terms.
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
