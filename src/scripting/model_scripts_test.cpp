// The script objects of the project, models and parts: indexes and null outside them, new
// objects that compare by what they stand for, building and erasing, formulas, file names kept
// inside the Work folder, geometry, and objects whose part or model is gone refusing with a
// script error.
#include "core/paths.h"
#include "formats/test_support/pdb_fixtures.h"
#include "interactions/list_interactions.h"
#include "scripting/test_support/script_support.h"
#include "shell/test_support/widget_support.h"
#include "testing/recording_user.h"
#include "testing/test.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <memory>

namespace CX
{

using script_test::contains;
using script_test::Project_model;

// Drives the script objects by running short script programs against real models and comparing the
// text, number or error of each outcome, often together with the C++ model behind it. Each sub
// test opens its own models, so the sub tests do not pass models to one another. Within a sub test
// the order matters: variables a program declares stay in its engine, and later checks build on
// the atoms, files and settings that earlier ones left. Where a call must be refused, the check
// usually also reads the model to see that nothing changed.
class Model_scripts_test : public Test
{
public:
    Model_scripts_test() : Test("correctness") {}

    void run() override
    {
        widget_test_application();
        indexes();
        end_sub_test();
        building();
        end_sub_test();
        erasing();
        end_sub_test();
        molecules_and_names();
        end_sub_test();
        files();
        end_sub_test();
        pdb_files();
        end_sub_test();
        geometry();
        end_sub_test();
        parts_that_are_gone();
        end_sub_test();
        interactions();
        end_sub_test();
        sequences();
        end_sub_test();
    }

private:
    // A script with the project's globals and a model object "m" for the model.
    struct Scripted {
        // The engine is given the address of the member object, so a Scripted must stay alive and
        // in place while its programs run. Two of them on different models have separate engines
        // and separate variables.
        explicit Scripted(Model& model) : object(model)
        {
            script.set_globals(script.engine);
            script_test::expose(script, "m", &object);
        }
        // Runs in the same engine every time, which is why a "var c" of one call can be used in
        // the next. The outcome's text or number is that of the program's last expression.
        Script::Outcome operator()(const char* program) { return script_test::evaluate_in(script, program); }
        Script script;
        Model_script object;
    };

    void indexes()
    {
        Project_model model;
        Scripted s(*model);
        s("var b = m.build(); var c = b.new_atom('C'); var o = b.new_atom('O'); b.new_bond(c, o, 'Double');");
        // The count itself is the first index past the end, and -1 tests the lower bound.
        CX_CHECK(s("project.model(project.model_count()) === null && project.model(-1) === null").text == "true");
        CX_CHECK(s("project.model(project.model_count() - 1).atom_count()").text == "2");
        // With two atoms and one bond, atom 2, bond 1 and the second neighbour of atom 0 are each
        // the first index too far. Residue 0 is already outside, because atoms built one by one
        // belong to no residue.
        for (const char* null_index : {"m.atom(m.atom_count())", "m.atom(-1)", "m.bond(1)", "m.residue(0)",
                                       "m.atom(0).bound_atom(1)", "m.atom(0).bond(-1)", "m.bond(0).atom(2)"})
            CX_CHECK_MSG(null_index, s((Text(null_index) + " === null").c_str()).text == "true");
        // The script's !== compares the objects themselves, so it is true for two objects of one
        // atom; is() compares the atoms they stand for.
        CX_CHECK_MSG("Two objects of one atom", s("m.atom(0) !== m.atom(0) && m.atom(0).is(m.atom(0))").text == "true");
        // A different atom, null and an object of another kind must all answer false; an error
        // would give another text and fail the check.
        CX_CHECK(s("m.atom(0).is(m.atom(1)) || m.atom(0).is(null) || m.bond(0).is(m.atom(0))").text == "false");
        CX_CHECK_MSG("bound_with takes atoms only", s("m.atom(0).bound_with(m.bond(0))").text == "false");
        CX_CHECK(s("m.atom(0).bound_with(m.atom(1)) && m.atom(0).bound_atom(0).is(m.atom(1))").text == "true");
    }

    void building()
    {
        Project_model model;
        Scripted s(*model);
        // The program has to stand left of the &&, since running it creates the atom that
        // atom_count() then counts. The same holds for the later checks of this form.
        CX_CHECK(s("var b = m.build(); var c = b.new_atom('C'); c.element()").text == "C" && model->atom_count() == 1);
        CX_CHECK(s("var h = b.new_atom('H'); b.new_bond(c, h, 'Single').atom_count()").text == "2" &&
                 model->bond_count() == 1);
        // Null and a model object are not atoms. Unlike bound_with, which answers false, new_bond
        // must raise an error, and the one bond made above stays the only one.
        for (const char* refused : {"b.new_bond(c, null, 'Single')", "b.new_bond(c, m, 'Single')"}) {
            const Script::Outcome outcome = s(refused);
            CX_CHECK_MSG(outcome.text, outcome.error && model->bond_count() == 1);
        }
        Project_model other;
        Scripted t(*other);
        // The test owns the atom object once another engine holds it too.
        const std::unique_ptr<QObject> c(s.script.engine.globalObject().property("c").toQObject());
        script_test::expose(t.script, "c", c.get());
        // Here c is the carbon of the first model and x a nitrogen of the second, so both
        // arguments are valid atoms and only their models differ.
        const Script::Outcome across = t("var x = m.build().new_atom('N'); m.build().new_bond(c, x, 'Single')");
        CX_CHECK_MSG("No bond between models: " + across.text, across.error && other->bond_count() == 0);
        // 1.5 and -0.25 are exact in binary, so they can be compared as text without rounding.
        s("c = m.atom(0); c.set_x(1.5); c.set_charge(-0.25); c.set_part(7)");
        CX_CHECK(s("c.x() + ' ' + c.charge() + ' ' + c.part()").text == "1.5 -0.25 7");
        // 'Stick' with a capital is no style name and must pass without an error. The final false
        // also shows that style and colour do not select the atom.
        CX_CHECK(s("c.set_style('Stick'); c.set_style('stick'); c.set_color(255, 0, 0); c.is_selected()").text ==
                 "false");
        CX_CHECK(s("c.select(true); m.invert_selection(); c.is_selected()").text == "false");
    }

    void erasing()
    {
        Project_model model;
        Scripted s(*model);
        s("var b = m.build(); var c = b.new_atom('C'); var o = b.new_atom('O'); b.new_bond(c, o, 'Single');");
        // The oxygen is listed through e1 but erased through e2, to which nothing was added; two
        // atoms become one.
        CX_CHECK_MSG("Erase objects of one model object share their list",
                     s("var e1 = m.erase(), e2 = m.erase(); e1.add(o); e2.execute(); m.atom_count()").text == "1");
        // Only the atom was listed, so its bond must go with it.
        CX_CHECK(model->bond_count() == 0);
        const Script::Outcome unknown = s("m.erase().add(null)");
        CX_CHECK_MSG(unknown.text, unknown.error && contains(unknown.text, "Unknown argument in Erase_script::add"));
        const Script::Outcome set = s("m.erase().add(m.interaction())");
        CX_CHECK_MSG(set.text, set.error && contains(set.text, "interaction set of a model cannot be erased"));
        Project_model other;
        Scripted t(*other);
        const std::unique_ptr<QObject> c(s.script.engine.globalObject().property("c").toQObject());
        script_test::expose(t.script, "c", c.get());
        // The carbon is still in the first model, so the refusal is about the wrong model and not
        // about a part that is gone.
        const Script::Outcome foreign = t("m.erase().add(c)");
        CX_CHECK_MSG("Parts of another model are refused: " + foreign.text, foreign.error && model->atom_count() == 1);
    }

    void molecules_and_names()
    {
        Project_model model;
        CX_CHECK(model->load(tests_folder() + "C20.hin", "auto detect"));
        Scripted s(*model);
        CX_CHECK(s("m.molecule_count()").text == "1");
        CX_CHECK(s("m.molecule(0).molecular_formula()").text == "C20H42");
        CX_CHECK_MSG("Only HTML gives the HTML form", s("m.molecule(0).molecular_formula('html')").text == "C20H42");
        CX_CHECK(contains(s("m.molecule(0).molecular_formula('HTML')").text, "<sub>"));
        const Script::Outcome mass = s("m.molecule(0).mass()");
        // 20 * 12.011 + 42 * 1.008 = 282.556 amu; the tolerance of 0.1 leaves room for slightly
        // different atomic masses.
        CX_CHECK_EQUAL(mass.number, 20 * 12.011 + 42 * 1.008, 0.1);
        // x0 is read before the move and kept in the engine for the next check.
        s("var x0 = m.atom(0).x(); m.molecule(0).move(1, 0, 0)");
        CX_CHECK_EQUAL(s("m.atom(0).x() - x0").number, 1.0, 1e-9);
        model->kit().set_file_name("/some/folder/water.cxm");
        CX_CHECK(s("m.name()").text == "water");
        // Two dots tell the rule apart: cutting at the last dot would give "a.b", cutting at the
        // first gives "a".
        model->kit().set_file_name("/some/folder/a.b.cxm");
        CX_CHECK(s("m.name()").text == "a");
    }

    void files()
    {
        Project_model model;
        Scripted s(*model);
        s("var b = m.build(); b.new_atom('C'); b.new_atom('N')");
        const Text saved = work_folder() + "script_saved.xyz";
        // A copy left by an earlier run would make the exists() check pass without a save.
        QFile::remove(saved.to_QString());
        CX_CHECK(s("m.save_as('script_saved.xyz')").text == "true" && QFile::exists(saved.to_QString()));
        Project_model other;
        Scripted t(*other);
        CX_CHECK(t("m.load('script_saved.xyz'); m.atom_count()").text == "2");
        // The names leave the folder in different ways: upwards at once, by an absolute path, and
        // after first going down, since a/../../x.xyz comes to ../x.xyz. The last is the parent
        // folder itself.
        for (const char* outside :
             {"m.load('../Report/x.xyz')", "m.save_as('/tmp/x.xyz')", "m.add('a/../../x.xyz')", "m.pull_on('..')"}) {
            const Script::Outcome refused = t(outside);
            CX_CHECK_MSG(refused.text, refused.error && other->atom_count() == 2);
        }
        // A file that cannot be read is an error the script can catch; the model stays.
        const Recording_user told;
        // "missing." fits both file endings, so the message must name the file whichever call
        // failed.
        for (const char* unreadable : {"m.load('missing.cxm')", "m.add('missing.xyz')", "m.pull_on('missing.xyz')"}) {
            const Script::Outcome failed = t(unreadable);
            CX_CHECK_MSG(failed.text, failed.error && contains(failed.text, "missing.") &&
                                          contains(failed.text, "was not read") && other->atom_count() == 2);
        }
        CX_CHECK(t("try { m.load('missing.cxm'); 'read' } catch (e) { 'caught' }").text == "caught");
    }

    // A PDB file made ready by the script as a run without the window makes it; a ligand no
    // template knows is a script error that names it, and no atom goes.
    void pdb_files()
    {
        // Truncate replaces a file of an earlier run. The QFile closes when the lambda returns, so
        // the text is completely written before a script loads it.
        const auto write = [](const char* name, const std::string& text) {
            QFile file((work_folder() + name).to_QString());
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            file.write(text.c_str());
        };
        write("script_peptide.pdb", pdb_fixtures::solvated_tripeptide);
        Project_model model;
        Scripted s(*model);
        const Script::Outcome typed = s("m.load('script_peptide.pdb'); m.match_pdb()");
        CX_CHECK_MSG(typed.text, !typed.error && contains(typed.text, "3 waters, 2 ions") && model->atom_count() == 53);
        std::string ligand = pdb_fixtures::solvated_tripeptide;
        // The record must come before END, and the fixture must contain that word, or insert
        // throws. PDB fields are found by column, so the spaces in the record count.
        ligand.insert(ligand.find("END"),
                      "HETATM   54  C1  LIG D   1       5.000   5.000   5.000  1.00  0.00           C\n");
        write("script_ligand.pdb", ligand);
        const Script::Outcome refused = s("m.load('script_ligand.pdb'); m.match_pdb()");
        // 54 is the 53 atoms of the peptide file plus the ligand's one: the second load replaced
        // the first model, and the refusal took no atom away.
        CX_CHECK_MSG(refused.text, refused.error && contains(refused.text, "residue LIG D 1: not in the templates") &&
                                       model->atom_count() == 54);
    }

    void geometry()
    {
        Project_model model;
        Scripted s(*model);
        // A bent chain 0-1-2-3, as angles and a dihedral need. The angle at atom 1 starts near
        // 109.7 degrees, from the directions (-1.5, 0, 0) and (0.5, 1.4, 0).
        s("var b = m.build(); var a = [b.new_atom('C'), b.new_atom('C'), b.new_atom('C'), b.new_atom('C')];"
          "a[1].set_x(1.5); a[2].set_x(2.0); a[2].set_y(1.4); a[3].set_x(3.5); a[3].set_y(1.4); a[3].set_z(0.3);"
          "for (var i = 0; i < 3; ++i) b.new_bond(a[i], a[i + 1], 'Single'); var g = m.geometry();");
        CX_CHECK_EQUAL(s("g.distance(0, 1)").number, 1.5, 1e-9);
        CX_CHECK_EQUAL(s("g.set_distance(0, 1, 1.8); g.distance(0, 1)").number, 1.8, 1e-6);
        const double angle = s("g.angle(0, 1, 2)").number;
        // Adding zero must leave the angle as it was, hence the tighter tolerance than for the
        // angles set below.
        CX_CHECK_EQUAL(s("g.add_angle(0, 1, 2, 0); g.angle(0, 1, 2)").number, angle, 1e-9);
        // The geometry object takes and returns degrees, while the rotate calls of models and
        // molecules take radians.
        CX_CHECK_EQUAL(s("g.set_angle(0, 1, 2, 110); g.angle(0, 1, 2)").number, 110.0, 1e-6);
        CX_CHECK_EQUAL(s("g.set_dihedral_angle(0, 1, 2, 3, 60); g.dihedral_angle(0, 1, 2, 3)").number, 60.0, 1e-6);
        // Four atoms have indexes 0 to 3. Here an index outside is an error, where m.atom(4) would
        // give null.
        const Script::Outcome outside = s("g.distance(0, 4)");
        CX_CHECK_MSG(outside.text, outside.error && contains(outside.text, "no atom 4"));
    }

    void parts_that_are_gone()
    {
        Project_model model;
        Scripted s(*model);
        s("var b = m.build(); var c = b.new_atom('C'); var o = b.new_atom('O'); var bond = b.new_bond(c, o, 'Single');"
          "var e = m.erase(); e.add(c); e.execute();");
        // The bond was never listed for erasing; it went with its atom, and its object must notice
        // that too. Reading and writing are both refused.
        for (const char* gone : {"c.x()", "bond.atom_count()", "c.set_x(1)"}) {
            const Script::Outcome outcome = s(gone);
            CX_CHECK_MSG(outcome.text, outcome.error && contains(outcome.text, "no longer in its model"));
        }
        // The oxygen was atom 1 and is now atom 0, so its object must follow the atom and not the
        // old index.
        CX_CHECK_MSG("The other atom is still there", s("o.element()").text == "O");
        Scripted kept(*model);
        // The objects must be made while the model is open, so that the loop below uses ones that
        // have outlived it.
        kept("var o = m.atom(0); var i = m.interaction(); var d = m.MD();");
        model.close();
        for (const char* closed : {"m.atom_count()", "o.x()", "i.potential()", "d.set_duration(1)", "m.build()"}) {
            const Script::Outcome outcome = kept(closed);
            CX_CHECK_MSG(outcome.text, outcome.error && contains(outcome.text, "has been closed"));
        }
    }

    void interactions()
    {
        Project_model model;
        CX_CHECK(model->load(tests_folder() + "Water_27.cxm", "auto detect"));
        Scripted s(*model);
        const double before = s("var i = m.interaction(); i.intermolecular_energy()").number;
        const double after = s("m.molecule(0).move(0.4, 0, 0); i.intermolecular_energy()").number;
        // isfinite is needed besides the comparison, because a NaN also differs from every number.
        // The same object i gives both energies, so it may not keep the first.
        CX_CHECK_MSG("The energy follows the positions: " + Text(before) + " " + Text(after),
                     before < 0 && after != before && std::isfinite(after));
        // The script sets the solvent of its model's interaction set.
        const Solvation_settings& solvation = list_interactions_of(*model)->solvation_settings;
        // The settings are held by reference, so each check below sees what the script has just
        // changed.
        s("i.set_method('sheffield')");
        CX_CHECK_MSG("Only the exact name counts", !solvation.Sheffield_model);
        s("i.set_method('Sheffield')");
        CX_CHECK(solvation.Sheffield_model);
        s("i.set_method('Generalized Born'); i.set_implicit_water(true); i.set_reduced_charges(0.5)");
        // Choosing another method must also switch the Sheffield model off again.
        CX_CHECK(!solvation.Sheffield_model && solvation.solvation_on &&
                 model->kit().atom_settings.charge_reduction_factor == 0.5);
    }

    void sequences()
    {
        Project_model plain, shaped;
        Scripted s(*plain), t(*shaped);
        // Three names give five residues in one molecule, so build adds two residues beyond those
        // named.
        CX_CHECK(s("var q = m.sequence(); q.build('ALA GLY ALA'); m.residue_count() + ' ' + m.molecule_count()").text ==
                 "5 1");
        // Counted before the next residue is added, for the comparison with the other model, which
        // gets only the first sequence.
        const int atoms = plain->atom_count();
        // One name in small letters adds exactly one residue, 5 to 6, so joining a chain does not
        // add the two extra ones again.
        CX_CHECK_MSG("Residues join the last chain", s("q.build('gly'); m.residue_count()").text == "6");
        // ALA is known and comes first, yet the count must stay 6: one unknown name stops the
        // whole sequence.
        const Script::Outcome unknown = s("q.build('ALA Xyz')");
        CX_CHECK_MSG(unknown.text, unknown.error && contains(unknown.text, "Alias for 'Xyz' was not found.") &&
                                       plain->residue_count() == 6);
        t("var q = m.sequence(); q.set_chain_type('- amino acids'); q.set_conformational_type('Ala');"
          "q.build('ALA GLY ALA')");
        CX_CHECK(shaped->atom_count() == atoms);
        double moved = 0;
        // Atom i is taken as the same atom in both models, though the plain one has since grown by
        // a residue. The largest shift of one atom decides.
        for (int i = 0; i < atoms; ++i)
            moved = std::max(moved, plain->atom(i).position().distance(shaped->atom(i).position()));
        CX_CHECK_MSG("The conformations turned the chain: " + Text(moved), moved > 0.5);
        s(("q.change_repository('" + repository_folder() + "'); q.set_chain_type('- Amino Acids')").c_str());
    }
};

namespace
{
// Constructed during static initialisation, before main, so the constructor only hands its word to
// Test and leaves the application and models to run().
Model_scripts_test model_scripts_test;
}

} // namespace CX
