// The solvation panel as a user drives it: its one switch and the method choice set both of the
// engine's Sheffield switches together, so that a charged residue's solvation energy is 0 with the
// implicit water off, generalized Born or Sheffield with it on, and follows the Sheffield
// parameters; the developer-mode formulas, presets and the Shift shown as its square root. The
// panel sets the solvent of the current model's interaction set.
#include "analysis/solvation_checks.h"
#include "core/module.h"
#include "core/own.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "interactions/common_interactions.h"
#include "interactions/composite_interaction.h"
#include "interactions/list_interactions.h"
#include "model/atom.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "panels/panel_solvation.h"
#include "shell/main_window.h"
#include "shell/model_commands.h"
#include "shell/test_support/seen_widgets.h"
#include "shell/test_support/test_model_window.h"
#include "shell/test_support/widget_support.h"
#include "solvation/solvation_settings.h"
#include "testing/test.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>

namespace CX
{

namespace
{

// Puts back the developer mode the test switches.
class Settings_scope
{
public:
    // Running in a destructor puts the mode back on the early returns of run() as well, when a
    // panel fails to open.
    ~Settings_scope() { developer_mode = developer_; }

private:
    // The mode is read when the object is made, so the object has to exist before the first
    // assignment to developer_mode.
    bool developer_ = developer_mode;
};

} // namespace

// Drives the panel through its widgets and reads the results from the settings and energies of one
// lysine model. The panel is opened with developer mode off for the switches, then afresh with it
// on for the checks, formulas and presets. The sub-tests share that model's settings, so each
// starts from what the one before left behind.
class Panel_solvation_test : public Test
{
public:
    Panel_solvation_test() : Test("correctness") {}

    void run() override
    {
        const Settings_scope restore;
        Main_window& window = widget_test_main_window();
        window.resize(1000, 900);
        window.show();
        // The residue files name fine types, which the program reads at start-up.
        const Own<Model> types(prototype<Model>().clone());
        CX_CHECK(types().load(force_field_folder() + "FineType.cxm", "auto detect"));
        // A charged residue as the current model, whose set the panel sets.
        auto* lysine = new shell_test::Test_model_window;
        window.add_model_window(lysine, "Lys+.cxm");
        CX_CHECK(lysine->model().load(amino_acids_folder() + "Lys+.cxm", "auto detect"));
        // The window holds the model; this pointer only borrows it and must not be used after the
        // window is discarded at the end of run().
        lysine_ = &lysine->model();
        developer_mode = false;
        Panel_solvation* panel = open();
        if (panel == nullptr)
            return;
        CX_CHECK(panel->comboBox_Method->count() == 2 && panel->comboBox_Method->itemText(0) == "Generalized Born" &&
                 panel->comboBox_Method->itemText(1) == "Sheffield");
        // isVisibleTo(panel) asks whether a control would show if the panel did, so the answer
        // does not depend on what is on the screen.
        CX_CHECK(!panel->pushButton_Check->isVisibleTo(panel) && !panel->radioButton_expN->isVisibleTo(panel));
        switches_reach_the_engine(*panel);
        end_sub_test();
        // The first panel has to be gone before the mode changes, so that the next open() builds a
        // new one instead of finding this one.
        close(panel);

        developer_mode = true;
        panel = open();
        if (panel == nullptr)
            return;
        CX_CHECK(panel->comboBox_Method->count() == 3 && panel->pushButton_Check->isVisibleTo(panel));
        check_button(*panel);
        end_sub_test();
        formulas(*panel);
        end_sub_test();
        // This sub-test closes the panel and opens another, so it takes the pointer by reference.
        // The pointer comes back null if the reopening failed, hence the test before the last
        // close.
        presets_and_shift(panel);
        end_sub_test();
        if (panel != nullptr)
            close(panel);
        shell_test::discard_and_close(*lysine->parentWidget());
        shell_test::let_deletions_happen();
    }

private:
    Panel_solvation* open()
    {
        open_panel("Panel_solvation", "implicit water");
        Panel_solvation* panel = Dynamic_singleton<Panel_solvation>::existing();
        CX_CHECK(panel != nullptr);
        return panel;
    }

    void close(Panel_solvation* panel)
    {
        panel->close();
        // The panel is deleted from the event loop after close(), so pending deletions have to run
        // before the singleton can be expected to be empty.
        shell_test::let_deletions_happen();
        CX_CHECK(Dynamic_singleton<Panel_solvation>::existing() == nullptr);
    }

    // Returns the live settings of the lysine's interaction set. The sub-tests keep this reference
    // and watch it change as they work the widgets.
    Solvation_settings& settings() { return list_interactions_of(*lysine_)->solvation_settings; }

    // Recomputes the energy terms with AMBER94 before reading the solvation part, so the result
    // reflects the settings at the moment of the call.
    double solvation_energy()
    {
        calculate_energy_terms(*lysine_, "AMBER94");
        return lysine_->kit().interaction().main()->solvation_energy();
    }

    Model* lysine_ = nullptr;

    void switches_reach_the_engine(Panel_solvation& panel)
    {
        const Solvation_settings& s = settings();
        // The lambda reads the live settings at each call. Sheffield_runs() is compared with the
        // same expected value as Sheffield_model, so the two have to agree in every state tested.
        auto switches = [&](bool on, bool Sheffield) {
            return s.solvation_on == on && s.Sheffield_model == Sheffield && s.Sheffield_runs() == Sheffield;
        };
        panel.checkBox_Implicit_water->setChecked(false);
        panel.comboBox_Method->setCurrentText("Sheffield");
        // Sheffield is chosen here, yet its engine switch stays off because the water is off.
        // Turning the water on below has to give (true, true) without choosing the method again,
        // so the panel must apply the choice it still shows.
        CX_CHECK(switches(false, false) && !panel.groupBox_Nonpolar_solvation->isVisibleTo(&panel) &&
                 panel.stackedWidget->currentIndex() == 0);
        CX_CHECK(solvation_energy() == 0);
        panel.checkBox_Implicit_water->setChecked(true);
        CX_CHECK(switches(true, true));
        const double Sheffield = solvation_energy();
        // Adding 1 to the present value makes sure the box changes and sends its signal, whatever
        // a the settings started with.
        panel.doubleSpinBox_a_Sheffield->setValue(s.Sheffield_a + 1);
        const double wider = solvation_energy();
        panel.comboBox_Method->setCurrentText("Generalized Born");
        CX_CHECK(switches(true, false) && panel.groupBox_Nonpolar_solvation->isVisibleTo(&panel));
        const double Born = solvation_energy();
        // A charged residue is strongly solvated by either model; a larger a means larger
        // effective radii, so less solvation.
        CX_CHECK_MSG(Text(Sheffield) + " " + Text(wider) + " " + Text(Born),
                     Sheffield < -20 && wider < 0 && wider > Sheffield && Born < -20 && Born != Sheffield);
        // This factor is checked in the atom settings of the model, not in the solvation settings
        // like the other values.
        panel.doubleSpinBox_Reduced_charges->setValue(0.5);
        CX_CHECK(lysine_->kit().atom_settings.charge_reduction_factor == 0.5);
        panel.checkBox_Implicit_water->setChecked(false);
        CX_CHECK(switches(false, false) && solvation_energy() == 0);
        panel.checkBox_modify_radii->setChecked(false);
        CX_CHECK(!s.modify_radii && !panel.groupBox_Radii_enlarged_by->isEnabled());
        panel.checkBox_modify_radii->setChecked(true);
        CX_CHECK(panel.groupBox_Radii_enlarged_by->isEnabled());
    }

    // "Check" runs both checks with the force field beside it; each writes its table.
    void check_button(Panel_solvation& panel)
    {
        CX_CHECK(panel.comboBox_Check->findText("AMBER94") >= 0 && panel.comboBox_Check->findText("OPLS") >= 0);
        panel.comboBox_Check->setCurrentText("OPLS");
        const QString residues = (report_prefix() + "check_OPLS.xls").to_QString();
        const QString side_chains = (report_prefix() + "check_AARes_OPLS.xls").to_QString();
        // Reports from an earlier run are removed first, so a size above 0 proves that this click
        // wrote them. QFileInfo gives size 0 for a file that does not exist.
        QFile::remove(residues);
        QFile::remove(side_chains);
        panel.pushButton_Check->click();
        CX_CHECK(QFileInfo(residues).size() > 0 && QFileInfo(side_chains).size() > 0);
    }

    void formulas(Panel_solvation& panel)
    {
        const Solvation_settings& s = settings();
        panel.comboBox_Method->setCurrentText("Generalized Born");
        // Checking a button that is already checked sends no signal. Going through rN first makes
        // the switch to expN a real change, whichever formula was set before.
        panel.radioButton_rN->setChecked(true);
        panel.radioButton_expN->setChecked(true);
        CX_CHECK(s.Born_radii_method == 1 && panel.doubleSpinBox_N->isVisibleTo(&panel));
        struct Case {
            double N, a, b;
        };
        // N = 3 takes its fitted coefficients; 5 and 2.5 have none and leave them.
        const Case cases[] = {{3, 0.2, 0.018}, {5, 0.2, 0.018}, {2.5, 0.2, 0.018}, {2, 0.24, 0.08}};
        // The order of the cases matters: 5 and 2.5 are expected to show 0.2 and 0.018 because N =
        // 3 has just set them. N = 2 comes last and replaces them with its own pair, 0.24 and
        // 0.08.
        for (const Case& c : cases) {
            panel.doubleSpinBox_N->setValue(c.N);
            CX_CHECK_MSG(Text(c.N), s.GB_N == c.N && s.GB_a == c.a && s.GB_b == c.b);
        }
        panel.radioButton_rN->setChecked(true);
        panel.doubleSpinBox_N->setValue(3);
        // The coefficients depend on the formula as well as on N: under rN, N = 3 goes with 0.24
        // and 0.08, while under expN it brought 0.2 and 0.018.
        CX_CHECK(s.Born_radii_method == 3 && s.GB_a == 0.24 && s.GB_b == 0.08);
        panel.radioButton_r8I12->setChecked(true);
        CX_CHECK(s.Born_radii_method == 5 && s.GB_a == 14 && s.GB_b == 50000 &&
                 !panel.doubleSpinBox_N->isVisibleTo(&panel));
        panel.radioButton_exp24->setChecked(true);
        CX_CHECK(s.Born_radii_method == 2 && s.GB_a == 0.05 && s.GB_b == 0.04);
        // Still sets the method number to 0, over the 1 of expN. Going back to generalized Born
        // must give 1 again, so the checked radio button has to keep the formula while another
        // method is in use.
        panel.radioButton_expN->setChecked(true);
        panel.comboBox_Method->setCurrentText("Still at al");
        CX_CHECK(s.Born_radii_method == 0 && panel.stackedWidget->currentIndex() == 2 &&
                 panel.groupBox_Nonpolar_solvation->isVisibleTo(&panel));
        panel.comboBox_Method->setCurrentText("Generalized Born");
        CX_CHECK(s.Born_radii_method == 1);
    }

    void presets_and_shift(Panel_solvation*& panel)
    {
        const Solvation_settings& s = settings();
        // click() works on a button of a page that is not showing, as long as it is enabled, so
        // the presets need no change of method first.
        panel->pushButton_Article_settings_1_neutral->click();
        CX_CHECK(s.Sheffield_a == 1.5531 && s.Sheffield_b == 0.7357);
        panel->pushButton_Settings_for_DNA->click();
        CX_CHECK(s.Sheffield_a == 2 && s.Sheffield_b == 1);
        panel->toolButton_Meirovitch->click();
        CX_CHECK(s.P1 == -0.08 && s.P2 == 0.02 && s.P3 == 5.3 && s.P4 == 13.9 && s.P5 == 1.1);
        panel->doubleSpinBox_Shift->setValue(0.002);
        // The box holds the square root of the setting: 0.002 shown is 0.002 × 0.002 = 4e-6
        // stored. The tolerance allows for rounding in the multiplication.
        CX_CHECK_EQUAL(s.GB_shift, 4e-6, 1e-18);
        panel->checkBox_tanh->setChecked(true);
        panel->checkBox_Tinker_radii->setChecked(true);
        CX_CHECK(s.use_tanh && s.Tinker_radii);
        const Text unseen_panel_solvation = shell_test::unseen_parts(*panel, "Panel_solvation");
        CX_CHECK_MSG(unseen_panel_solvation, unseen_panel_solvation.size() == 0);
        // A new panel shows the settings as they stand.
        close(panel);
        panel = open();
        if (panel == nullptr)
            return;
        // Shift makes the way back here, from 4e-6 to its root 0.002. The expN button is expected
        // because formulas() ended with that formula, and a = 2 comes from the DNA preset.
        CX_CHECK(panel->doubleSpinBox_Shift->value() == 0.002 && panel->checkBox_tanh->isChecked() &&
                 panel->checkBox_Tinker_radii->isChecked() && panel->radioButton_expN->isChecked() &&
                 panel->doubleSpinBox_a_Sheffield->value() == 2 && panel->doubleSpinBox_P4->value() == 13.9);
        // The settings outlive the panel, so the two options switched on above are switched off
        // before it closes.
        panel->checkBox_tanh->setChecked(false);
        panel->checkBox_Tinker_radii->setChecked(false);
    }
};

static Panel_solvation_test panel_solvation_test;

} // namespace CX
