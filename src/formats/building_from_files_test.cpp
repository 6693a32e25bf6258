// The builders on the installation's files: a tripeptide grown by the sequence editor from the
// residue library with its backbone set through the conformation files, a residue inserted
// into a chain, an addition loaded from a file and merged, and the geometry tool on test models.
#include "core/editor.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "forcefield/fine_type.h"
#include "forcefield/torsion_list.h"
#include "formats/corvex_file.h"
#include "formats/test_support/file_support.h"
#include "model/add_builder.h"
#include "model/atom_kit.h"
#include "model/measure.h"
#include "model/measure_geometry.h"
#include "model/molecule.h"
#include "model/project.h"
#include "model/residue.h"
#include "model/sequence_editor.h"
#include "testing/test.h"

#include <cmath>
#include <memory>

namespace CX
{

class Building_from_files_test : public Test
{
public:
    Building_from_files_test() : Test("correctness") {}

    void run() override
    {
        file_test::Test_file_models models;
        load_fine_types();
        tripeptide();
        end_sub_test();
        insertion();
        end_sub_test();
        conformation_files();
        end_sub_test();
        chains_and_missing_joints();
        end_sub_test();
        addition_from_a_file();
        end_sub_test();
        geometry_of_formamide();
        end_sub_test();
        mass_centres();
        end_sub_test();
    }

private:
    static constexpr double degree = 0.017453292519943295;

    static Text residue_file(const char* name) { return repository_folder() + "- Amino Acids/" + name + ".cxm"; }

    // The residue files name their atoms' fine types, which the fine-type file defines.
    static void load_fine_types()
    {
        Own<Model> types = file_test::new_model();
        file_test::load(types(), force_field_folder() + "FineType.cxm");
    }

    // The conformations of a residue, as the sequence panel reads them.
    static Torsion_list conformations(const char* residue)
    {
        Own<Model> scratch(prototype<Model>().clone());
        Corvex_file file(&scratch());
        file.read(repository_folder() + "- Amino Acids/" + residue + ".conf");
        return file.torsions();
    }

    // The atom of the residue known by name in the fine types' "Name" convention (the atoms'
    // comments do not survive the reading of the next residue file).
    static Atom& named(Residue& residue, const char* name)
    {
        for (int i = 0; i < residue.atom_count(); ++i) {
            const Atom_kit& kit = residue.atom(i).kit();
            const char* known = kit.has_fine_type() ? Fine_type::name_in(kit.fine_type(), "Name", nullptr) : nullptr;
            if (known != nullptr && Text(known) == name)
                return residue.atom(i);
        }
        CX_FLAW(Text("No atom ") + name + " in the residue " + residue.name() + ".");
    }

    static double dihedral(Atom& a, Atom& b, Atom& c, Atom& d)
    {
        return Dihedral_angle(a.position(), b.position(), c.position(), d.position()).value() / degree;
    }

    // Atoms neither bonded nor bonded to a common atom are at least 1.5 Å apart.
    static bool without_clashes(Model& model)
    {
        for (int i = 0; i < model.atom_count(); ++i)
            for (int j = i + 1; j < model.atom_count(); ++j) {
                Atom& a = model.atom(i);
                Atom& b = model.atom(j);
                bool near = a.bound_with(b, nullptr);
                for (int k = 0; k < a.bound_count() && !near; ++k)
                    near = a.bound(k).bound_with(b, nullptr);
                if (!near && a.position().distance(b.position()) < 1.5)
                    return false;
            }
        return true;
    }

    // Ala-Ser-Leu between the caps, each residue turned to the α-helix backbone of its first
    // conformation: φ −57°, ψ −47°.
    void tripeptide()
    {
        Own<Model> model(prototype<Model>().clone());
        Sequence_editor& editor = model().kit().sequence_editor();
        editor.add_file(residue_file("Ala"));
        CX_CHECK(editor.chain_count() == 1 && editor.longest_chain() == 3);
        CX_CHECK(editor.append_residue(0, 2, residue_file("Ser")) == 1);
        CX_CHECK(editor.append_residue(5, 3, residue_file("Leu")) == 1);
        CX_CHECK(editor.chain_count() == 1 && editor.longest_chain() == 5 && Editor::current() == nullptr);
        if (editor.longest_chain() != 5)
            return;
        Molecule& chain = editor.chain(0);
        CX_CHECK(model().molecule_count() == 1 && model().residue_count() == 5);
        const char* residues[] = {"Ala", "Ser", "Leu"};
        for (int i = 1; i <= 3; ++i)
            conformations(residues[i - 1]).apply_to_residue(chain, i, 0);
        for (int i = 1; i <= 3; ++i) {
            Residue& previous = chain.residue(i - 1);
            Residue& residue = chain.residue(i);
            Residue& next = chain.residue(i + 1);
            Atom& n = named(residue, "N");
            Atom& ca = named(residue, "CA");
            Atom& c = named(residue, "C");
            Atom& next_n = named(next, "N");
            // The peptide bonds of a trans amide, about 1.33 Å.
            CX_CHECK(c.bound_with(next_n, nullptr));
            CX_CHECK_EQUAL(1.335, c.position().distance(next_n.position()), 0.01);
            CX_CHECK_EQUAL(-57, dihedral(named(previous, "C"), n, ca, c), 0.01);
            CX_CHECK_EQUAL(-47, dihedral(n, ca, c, next_n), 0.01);
            CX_CHECK_EQUAL(180, std::fabs(dihedral(ca, c, next_n, named(next, next.name() == "NME" ? "CH3" : "CA"))),
                           2);
        }
        CX_CHECK_MSG("no clashes in the helix", without_clashes(model()));
        CX_CHECK(model().atom_count() == 6 + 10 + 11 + 19 + 6);
    }

    // A residue inserted after the first cap: both caps of the file go, the old bond goes, two
    // new peptide bonds come.
    void insertion()
    {
        Own<Model> model(prototype<Model>().clone());
        Sequence_editor& editor = model().kit().sequence_editor();
        editor.add_file(residue_file("Ala"));
        Molecule& chain = editor.chain(0);
        Atom& cap_c = named(chain.residue(0), "C");
        Atom& ala_n = named(chain.residue(1), "N");
        CX_CHECK(editor.append_residue(0, 0, residue_file("Gly")) == 1);
        CX_CHECK(model().residue_count() == 4 && model().molecule_count() == 1 && !cap_c.bound_with(ala_n, nullptr));
        Residue* gly = nullptr;
        for (int i = 0; i < model().residue_count(); ++i)
            if (model().residue(i).name() == "Gly")
                gly = &model().residue(i);
        CX_CHECK(gly != nullptr);
        if (gly == nullptr)
            return;
        CX_CHECK(cap_c.bound_with(named(*gly, "N"), nullptr) && named(*gly, "C").bound_with(ala_n, nullptr));
        CX_CHECK_EQUAL(1.335, named(*gly, "C").position().distance(ala_n.position()), 0.01);
        // The moved part of the chain joins as a trans peptide with the file's geometry.
        Atom& ala_ca = named(Residue::of(ala_n), "CA");
        CX_CHECK_EQUAL(180, std::fabs(dihedral(named(*gly, "CA"), named(*gly, "C"), ala_n, ala_ca)), 0.5);
        CX_CHECK_EQUAL(121.9, Angle(named(*gly, "C").position(), ala_n.position(), ala_ca.position()).value() / degree,
                       1);
        CX_CHECK_MSG("no clashes after the insertion", without_clashes(model()));
    }

    // Chains are the molecules with residues; residues without joints cannot be joined, and
    // the file's residues then stay in the model unjoined.
    void chains_and_missing_joints()
    {
        Own<Model> model(prototype<Model>().clone());
        Sequence_editor& editor = model().kit().sequence_editor();
        model().load(tests_folder() + "C2.hin", "auto detect");
        CX_CHECK(editor.chain_count() == 0 && editor.longest_chain() == 0);
        model().load(tests_folder() + "1crn.pdb", "auto detect");
        CX_CHECK(editor.chain_count() >= 1 && editor.longest_chain() == 46);
        const int residues = model().residue_count();
        editor.renew(Model_event::positions_changed);
        CX_CHECK(editor.chain_count() >= 1);
        const file_test::Outcome told =
            file_test::outcome_of([&] { return editor.append_residue(0, 1, residue_file("Ala")) == 0; });
        CX_CHECK(told.done && told.told("Error:  No joints in left residue.\n"));
        CX_CHECK(model().residue_count() == residues + 3);
    }

    void conformation_files()
    {
        Torsion_list list = conformations("Ser");
        // α-helix and β-strand backbones, each with the three rotamers of Ser.
        CX_CHECK(list.conformation_count() == 6);
        Text name;
        double value = 0;
        list.start(3);
        list.current(name, value);
        CX_CHECK(name == "phi");
        CX_CHECK_EQUAL(-139 * degree, value, 1e-12);
        Text n1, n2, n3, n4;
        torsion_type("psi", n1, n2, n3, n4);
        CX_CHECK(n1 == "N" && n2 == "CA" && n3 == "C" && n4 == "N");
    }

    void addition_from_a_file()
    {
        Own<Model> target(prototype<Model>().clone());
        target().load(tests_folder() + "C2.hin", "auto detect");
        Add_builder& builder = target().kit().add_builder();
        builder.load((tests_folder() + "C20.hin").c_str(), "auto detect");
        CX_CHECK(builder.has_addition() && builder.addition().atom_count() == 62);
        CX_CHECK(Editor::current() == dynamic_cast<Editor*>(&builder));
        builder.move_current(false);
        builder.set_translation_increment(100);
        builder.up();
        builder.accept();
        CX_CHECK(target().atom_count() == 64 && target().molecule_count() == 2 && Editor::current() == nullptr);
    }

    // Formamide: H cis to O, so atoms 1, 0, 2, 3 make a dihedral of 0 and atoms 0, 2, 3 an
    // angle of 120°; set through unit objects, the angle keeps the unit it was given in.
    void geometry_of_formamide()
    {
        Project& project = prototype<Project>();
        Model* model = prototype<Model>().clone();
        project.add_model(model);
        model->load(tests_folder() + "CONH-0.hin", "auto detect");
        {
            Measure_geometry_impl tool;
            const int atoms[] = {1, 0, 2, 3};
            for (int i = 0; i < 4; ++i)
                tool.set_atom(i, atoms[i]);
            Text report;
            tool.report(report);
            CX_CHECK_EQUAL(0, tool.dihedral_unit().value("rad") * 57.29577951308232, 0.001);
            tool.set_active(0, false);
            Unit& unit = tool.current_unit();
            unit.current_unit = "rad";
            CX_CHECK_EQUAL(2.094394, unit.value(unit.current_unit), 1e-5);
            unit.current_unit = "deg";
            CX_CHECK_EQUAL(120, unit.value(unit.current_unit), 0.0001);
            Own<Unit> wanted(unit.clone());
            wanted().set(90, "deg");
            tool.set_value(wanted());
            CX_CHECK(unit.current_unit == "deg");
            CX_CHECK_EQUAL(90, unit.value(unit.current_unit), 1e-5);
            Angle_unit angle;
            angle.set(1.9198621771937625, "rad");
            angle.current_unit = "deg";
            tool.set_value(angle);
            CX_CHECK_EQUAL(110, unit.value(unit.current_unit), 1e-5);
        }
        delete project.remove_model(model);
    }

    void mass_centres()
    {
        Project& project = prototype<Project>();
        Model* model = prototype<Model>().clone();
        project.add_model(model);
        model->load(tests_folder() + "mc-mc.hin", "auto detect");
        {
            Measure_geometry_impl tool;
            tool.set_mass_centre(0, 0);
            tool.set_mass_centre(1, 1);
            Text report;
            tool.report(report);
            CX_CHECK_EQUAL(std::sqrt(2.0), tool.length_unit().value("m") * 1e10, 0.001);
            CX_CHECK(std::string(report.c_str()).starts_with("mc-mc    (x-x)\n"));
        }
        delete project.remove_model(model);
    }
};

namespace
{
Building_from_files_test building_from_files_test;
}

} // namespace CX
