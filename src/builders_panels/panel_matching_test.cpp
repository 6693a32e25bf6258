// The matching panel: shown with "Match pdb" after a PDB read, crambin typed, cleaned and completed
// by "Do checked" exactly as the matching code does it (the same AMBER94 energy), every unknown
// name listed, the guard before "Remove unknowns" would empty a model, the themes, and the
// templates read when a step first needs them.
#include "analysis/energy_reports.h"
#include "builders_panels/building_panels.h"
#include "builders_panels/panel_free_drawing.h"
#include "builders_panels/panel_matching.h"
#include "builders_panels/test_support/panel_support.h"
#include "core/own.h"
#include "core/paths.h"
#include "forcefield/fine_type.h"
#include "formats/pdb_file.h"
#include "model/builder.h"
#include "model/model_kit.h"
#include "shell/main_window.h"
#include "shell/test_support/widget_support.h"
#include "testing/test.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <cmath>

namespace CX
{

namespace
{

using panel_test::Recording_user;

Text scratch_file(const char* name, const char* text)
{
    const Text path = tests_rubbish_folder() + name;
    QFile file(path.to_QString());
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
    return path;
}

// A glycine dipeptide and two residues no template knows.
const char* odd_residues = "ATOM      1  N   GLY A   1       0.000   0.000   0.000  1.00  0.00           N\n"
                           "ATOM      2  CA  GLY A   1       1.450   0.000   0.000  1.00  0.00           C\n"
                           "ATOM      3  C   GLY A   1       2.000   1.400   0.000  1.00  0.00           C\n"
                           "ATOM      4  O   GLY A   1       1.300   2.400   0.000  1.00  0.00           O\n"
                           "ATOM      5  N   GLY A   2       3.330   1.500   0.000  1.00  0.00           N\n"
                           "ATOM      6  CA  GLY A   2       4.000   2.800   0.000  1.00  0.00           C\n"
                           "ATOM      7  C   GLY A   2       5.500   2.700   0.000  1.00  0.00           C\n"
                           "ATOM      8  O   GLY A   2       6.100   1.600   0.000  1.00  0.00           O\n"
                           "ATOM      9  OXT GLY A   2       6.100   3.800   0.000  1.00  0.00           O\n"
                           "HETATM   10  C1  XYZ B   3      15.000  15.000  15.000  1.00  0.00           C\n"
                           "HETATM   11  O1  LIG C   4      19.000  19.000  19.000  1.00  0.00           O\n"
                           "END\n";

} // namespace

class Panel_matching_test : public Test
{
public:
    Panel_matching_test() : Test("correctness") {}

    void run() override
    {
        tables_when_needed();
        end_sub_test();
        panel_test::start();
        crambin();
        end_sub_test();
        unknown_names();
        end_sub_test();
        nothing_typed();
        end_sub_test();
        themes();
        end_sub_test();
    }

private:
    // The residue templates are read by the first step that needs them, not when the panel comes
    // up after a PDB read: with the force-field folder gone, "pdb types" names the missing file
    // and types nothing; with it back, the same click types.
    void tables_when_needed()
    {
        widget_test_main_window().show();
        Recording_user user;
        show_matching_after_pdb_reads();
        panel_test::Current_model current;
        Model& model = current();
        CX_CHECK(model.load(scratch_file("odd_residues.pdb", odd_residues), "auto detect"));
        Pdb_file::set_follow_up(nullptr);
        Panel_matching* panel = Panel_matching::existing();
        CX_CHECK(panel != nullptr && user.errors.empty());
        // The tables are the process's own: after another test of the same run filled them there
        // is no first use left to see.
        if (panel == nullptr || !Fine_type::template_residue_names().empty())
            return;
        const Text installed = root_folder();
        const Text elsewhere = tests_rubbish_folder() + "no_installation/";
        set_root_folder(elsewhere);
        panel->toolButton_pdb_types->click();
        set_root_folder(installed);
        bool named = false;
        for (const std::string& error : user.errors)
            named |= error.find(elsewhere.c_str()) != std::string::npos;
        CX_CHECK_MSG(user.errors.empty() ? "no error" : user.errors.back().c_str(), named);
        CX_CHECK(Atom_matching::untyped_count(model) == model.atom_count());
        const std::size_t errors = user.errors.size();
        panel->toolButton_pdb_types->click();
        CX_CHECK(user.errors.size() == errors && Atom_matching::untyped_count(model) == 2);
    }

    // Crambin read in the window for each force field: the panel comes forward, "Do checked"
    // types, cleans and completes it, and its energy is that of the matching code's result.
    void crambin()
    {
        for (const char* force_field : {"AMBER94", "OPLS"}) {
            Recording_user user;
            show_matching_after_pdb_reads();
            panel_test::Current_model current;
            Model& model = current();
            model.kit().set_force_field(force_field);
            CX_CHECK(model.load(tests_folder() + "1crn.pdb", "auto detect"));
            Pdb_file::set_follow_up(nullptr);
            Panel_matching* panel = Panel_matching::existing();
            CX_CHECK(panel != nullptr);
            if (panel == nullptr)
                return;
            CX_CHECK(panel->comboBox->currentText() == "Match pdb" && !panel->comboBox->isEnabled());
            CX_CHECK(panel->checkBox_pdb_types->isChecked() && panel->checkBox_remove_unknowns->isChecked() &&
                     panel->checkBox_Add_hydrogens->isChecked() && !panel->checkBox_chain->isChecked());
            panel_test::picture(*panel, "panel_matching");
            shell_test::save_picture(widget_test_main_window(), "panel_matching_window");

            const int heavy = model.atom_count();
            delete Panel_free_drawing::existing();
            panel->pushButton_Do_checked->click();
            CX_CHECK_MSG(user.errors.empty() ? "" : user.errors[0].c_str(), user.errors.empty());
            CX_CHECK(model.atom_count() > heavy && Atom_matching::untyped_count(model) == 0);
            // The hydrogens came through the drawing panel, made for them with its tab.
            const Main_window& window = widget_test_main_window();
            CX_CHECK(Panel_free_drawing::existing() != nullptr &&
                     window.tabWidget_bottom->indexOf(Panel_free_drawing::existing()) >= 0);

            Own<Model> reference(prototype<Model>().clone());
            reference().kit().set_force_field(force_field);
            reference().load(tests_folder() + "1crn.pdb", "auto detect");
            Atom_matching::match_pdb(reference());
            CX_CHECK(reference().atom_count() == model.atom_count());
            const double energy = energy_report(model);
            CX_CHECK_MSG(force_field, std::isfinite(energy));
            CX_CHECK_EQUAL(energy_report(reference()), energy, 1e-6 * std::abs(energy));
        }
    }

    // Every name the templates do not know is listed; the atoms of such residues stay untyped
    // and go with "Remove unknowns", which names them and asks first.
    void unknown_names()
    {
        Recording_user user;
        Panel_matching* panel = Panel_matching::instance();
        panel_test::Current_model current;
        Model& model = current();
        CX_CHECK(model.load(scratch_file("odd_residues.pdb", odd_residues), "auto detect"));
        panel->toolButton_pdb_types->click();
        bool xyz = false, lig = false;
        for (const std::string& info : user.infos)
            xyz |= info.find("XYZ") != std::string::npos, lig |= info.find("LIG") != std::string::npos;
        CX_CHECK_MSG(user.infos.empty() ? "no report" : user.infos.back().c_str(), xyz && lig);
        CX_CHECK(Atom_matching::untyped_count(model) == 2);
        user.answer = true;
        panel->toolButton_remove_unknowns->click();
        CX_CHECK(model.atom_count() == 9 && user.questions.size() == 1);
        if (!user.questions.empty()) {
            const std::string asked = user.questions[0].c_str();
            CX_CHECK_MSG(Text(asked.c_str()),
                         asked.find("2 atoms that no template types (XYZ B 3, LIG C 4)") != std::string::npos);
        }
    }

    // Atoms without PDB names keep what they are under "pdb types"; removing them all asks first.
    void nothing_typed()
    {
        Recording_user user;
        Panel_matching* panel = Panel_matching::instance();
        panel_test::Current_model current;
        Model& model = current();
        Default_builder().add_atom(model, Element("C"))->set_position_raw(0, 0, 0);
        Default_builder().add_atom(model, Element("O"))->set_position_raw(1.2, 0, 0);
        panel->toolButton_pdb_types->click();
        user.answer = false;
        panel->toolButton_remove_unknowns->click();
        CX_CHECK(model.atom_count() == 2 && user.questions.size() == 1);
        user.answer = true;
        panel->toolButton_remove_unknowns->click();
        CX_CHECK(model.atom_count() == 0 && user.questions.size() == 2);
    }

    void themes()
    {
        Qt_interface_scope interface;
        panel_test::install_modules({140});
        CX_CHECK(panel_test::trigger("&Build", "Match &atoms"));
        Panel_matching* panel = Panel_matching::instance();
        panel->checkBox_Reorder_atoms->setChecked(false);
        panel->comboBox->setCurrentText("Match xyz");
        const auto checks = panel->step_checks();
        for (int i = 0; i < 8; ++i)
            CX_CHECK_MSG(Text(i), checks[i]->isChecked() == (i == 2));
        panel->comboBox->setCurrentText("...");
        for (int i = 0; i < 8; ++i)
            CX_CHECK_MSG(Text(i), checks[i]->isChecked() == (i == 2));
        // Brought up again through the menu's opener the panel keeps what the user set.
        Panel_matching::show_theme("Match pdb");
        panel->checkBox_Add_hydrogens->setChecked(false);
        Panel_matching::show_theme("Match pdb");
        CX_CHECK(!panel->checkBox_Add_hydrogens->isChecked() && panel->checkBox_remove_unknowns->isChecked());
        panel->close();
        shell_test::let_deletions_happen();
        CX_CHECK(Panel_matching::existing() == nullptr);
    }
};

Panel_matching_test panel_matching_test;

} // namespace CX
