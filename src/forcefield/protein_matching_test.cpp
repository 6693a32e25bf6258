// A protein read from the Protein Data Bank, typed by its residue and atom names against the
// residue templates, completed with hydrogens and given the force field's types and charges; the
// same types from the names of every naming convention; names the templates lack.
#include "forcefield/atom_matching.h"
#include "forcefield/fine_type.h"
#include "forcefield/force_field.h"
#include "model/bond.h"
#include "model/format_attributes.h"
#include "model/molecular_detector.h"
#include "model/residue.h"
#include "model/test_support/test_files.h"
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
        sum += model.atom(i).own_charge();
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

} // namespace

class Protein_matching_test : public Test
{
public:
    Protein_matching_test() : Test("correctness") {}

    void run() override
    {
        Atom_matching::fill_tables();
        for (const char* force_field : {"AMBER94", "OPLS"}) {
            crambin(force_field);
            end_sub_test();
        }
        conventions();
        end_sub_test();
        unknown_names();
        end_sub_test();
    }

private:
    // Crambin has no hydrogens in its file, three disulfides, two Arg, one Glu, one Asp and
    // charged ends: typed and completed it carries no net charge.
    void crambin(const char* force_field)
    {
        Own<Model> model = new_model();
        model().kit().set_force_field(force_field);
        CX_CHECK(open_file(model(), tests_folder() + "1crn.pdb").done);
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
        CX_CHECK(open_file(typed(), tests_folder() + "1crn.pdb").done);
        Atom_matching::match_pdb(typed());
        for (const char* convention : {"PDB", "PDB2", "Name"}) {
            Own<Model> model = new_model();
            const Text path = write_file(Text("crambin_") + convention + ".pdb", protein_text(typed(), convention));
            CX_CHECK(open_file(model(), path).done && model().atom_count() == typed().atom_count());
            const Matching_report report = Atom_matching::pdb_types(model());
            CX_CHECK_MSG(Text(convention) + ": " + report.text(),
                         report.unknown.empty() && report.typed == typed().atom_count() && report.disulfides == 3);
            int differing = 0;
            for (int i = 0; i < model().atom_count() && i < typed().atom_count(); ++i)
                differing += Text(model().atom(i).kit().fine_type()) != typed().atom(i).kit().fine_type();
            CX_CHECK_MSG(Text(convention) + " differing " + Text(differing), differing == 0);
        }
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
        CX_CHECK(open_file(model(), write_file("unknown.pdb", text)).done);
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
