// The NWChem and ORCA panels: their defaults, the pages and controls that follow the run type,
// method and functional, the basis lists, the options read from the form, and the run bar
// through a whole run of a stand-in program (busy during the run, idle after, close refused
// meanwhile); a picture of each panel.
#include "core/machine_info.h"
#include "core/module.h"
#include "core/paths.h"
#include "model/builder.h"
#include "quantum/panel_nwchem.h"
#include "quantum/panel_orca.h"
#include "shell/main_window.h"
#include "shell/test_support/seen_widgets.h"
#include "shell/test_support/test_model_window.h"
#include "shell/test_support/widget_support.h"
#include "testing/test.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace CX
{

namespace
{

// Drives both panels through their own widgets in the shared main window and checks what the
// forms, the options read from them and the run bar then show. The sub-tests run in a fixed order
// and share state: the panels are singletons, and the window, the current model and the chosen
// NWChem program outlive a sub-test. The first leaves a fresh NWChem panel open, which the second
// takes up for a run of a shell script in the program's place. That run needs the event loop, so
// the test waits in a polling loop. The others act on widgets and check at once.
QStringList basis_items(const QListWidget& list)
{
    QStringList items;
    for (int i = 0; i < list.count(); ++i)
        items << list.item(i)->text();
    return items;
}

// A stand-in NWChem that prints an energy and its end after a second.
QString sleepy_nwchem()
{
    // The trailing slash is needed, because the script's name is appended directly to this text.
    const QString folder = (tests_rubbish_folder() + "nwchem-stand-in/").to_QString();
    QDir().mkpath(folder);
    QFile file(folder + "nwchem");
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The script ends with code 9 unless its first argument names an existing file, so the energy
    // appears only when the input was written and its name resolves from the run's working folder.
    // The one-second sleep holds the run in its busy state long enough to be checked.
    file.write("#!/bin/sh\n[ -f \"$1\" ] || exit 9\nsleep 1\necho ' Total SCF energy =   -1.5'\n"
               "echo ' Total times  cpu:        0.3s     wall:        0.8s'\n");
    // Closing flushes the script and ends the write access; Linux refuses to execute a file that
    // is still open for writing.
    file.close();
    // A newly created file has no execute permission, and a chosen program is used as given
    // without a test for it.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return file.fileName();
}

// Runs the event loop until the condition holds, at most the time given; true when it held.
bool wait_until(const std::function<bool()>& condition, int milliseconds)
{
    // A plain sleep would block the signals and process events that make the condition true, so
    // the wait has to run an event loop.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    poll.start(20);
    // This bounds the wait. With the loop as its context object, the timer does nothing once the
    // loop is gone, as when the condition holds after 40 ms of a 5000 ms limit.
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    // A condition that already holds returns without entering the loop.
    if (!condition())
        loop.exec();
    // The loop ends both on success and on time-out, so the condition is evaluated again to tell
    // them apart. It should therefore be a state that lasts, not a brief pulse.
    return condition();
}

} // namespace

class Panel_quantum_test : public Test
{
public:
    Panel_quantum_test() : Test("correctness") {}

    void run() override
    {
        Main_window& window = widget_test_main_window();
        window.show();
        nwchem_form();
        end_sub_test();
        // Takes over the panel that nwchem_form() opened last, which still has its defaults.
        nwchem_run_bar(window);
        end_sub_test();
        orca_form();
        end_sub_test();
        tools_menu(window);
        end_sub_test();
    }

private:
    void nwchem_form()
    {
        Panel_NWChem* panel = Dynamic_singleton<Panel_NWChem>::instance();
        panel->bring_to_front();
        QApplication::processEvents();
        CX_CHECK(panel->stackedWidget->currentIndex() == 0 && panel->comboBox_Task->currentText() == "DFT");
        // isVisibleTo() asks whether the widget would show if the panel did, so the answer doesn't
        // depend on which tab is in front.
        CX_CHECK(panel->comboBox_DFT->isVisibleTo(panel) && panel->checkBox_DFT_D3->isChecked() &&
                 panel->checkBox_DFT_D3->isEnabled());
        CX_CHECK(panel->listWidget_Basis->currentItem()->text() == "def2-svpd" && panel->basis_kind() == "spherical");
        CX_CHECK(panel->doubleSpinBox_probe->value() == 0.55 && panel->doubleSpinBox_spacing->value() == 0.15);
        // The default depends on the machine, so the expected value is worked out from the same
        // machine data instead of being a fixed number.
        CX_CHECK(panel->spinBox_processes->value() ==
                 nwchem_default_processes(machine_info().cores, machine_info().processing_units));
        const Text unseen_panel_nwchem = shell_test::unseen_parts(*panel, "Panel_NWChem");
        CX_CHECK_MSG(unseen_panel_nwchem, unseen_panel_nwchem.size() == 0);

        panel->comboBox_RUNTYP->setCurrentText("Optimize");
        CX_CHECK(panel->stackedWidget->currentWidget() == panel->Optimize && panel->operation_keyword() == "optimize");
        // A page name that matches nothing must leave the current page, here Optimize, in place.
        panel->show_options("No such page");
        CX_CHECK(panel->stackedWidget->currentWidget() == panel->Optimize);
        panel->comboBox_RUNTYP->setCurrentText("Electrostatics");
        CX_CHECK(panel->stackedWidget->currentWidget() == panel->Electrostatics);
        const Text unseen_panel_nwchem_electrostatics = shell_test::unseen_parts(*panel, "Panel_NWChem_electrostatics");
        CX_CHECK_MSG(unseen_panel_nwchem_electrostatics, unseen_panel_nwchem_electrostatics.size() == 0);

        panel->comboBox_DFT->setCurrentText("becke97-3");
        // Disabling the box keeps its tick, so the user's choice is back when a functional that
        // takes D3 is chosen. Code that needs to know whether D3 applies can't go by isChecked()
        // alone.
        CX_CHECK(!panel->checkBox_DFT_D3->isEnabled() && panel->checkBox_DFT_D3->isChecked());
        panel->comboBox_Task->setCurrentText("MP2");
        CX_CHECK(!panel->comboBox_DFT->isVisibleTo(panel) && !panel->checkBox_DFT_D3->isVisibleTo(panel));
        panel->comboBox_Task->setCurrentText("DFT");
        // Leaving DFT only hides the functional; it is not reset, so becke97-3 is still chosen on
        // return.
        CX_CHECK(panel->comboBox_DFT->isVisibleTo(panel) && panel->comboBox_DFT->currentText() == "becke97-3");
        panel->comboBox_DFT->setCurrentText("becke97-d");
        CX_CHECK(panel->checkBox_DFT_D3->isEnabled());

        // The options are the form's.
        panel->listWidget_Basis->setCurrentRow(11);
        panel->spinBox_Charge->setValue(-1);
        panel->checkBox_restrain->setChecked(true);
        panel->radioButton_hyperbolic->setChecked(true);
        panel->lineEdit_Gradient->setText("3e-5");
        const Nwchem_options options = panel->options();
        // Rows count from 0, so row 11 is the twelfth basis; a basis inserted above it in the list
        // changes the name expected here.
        CX_CHECK(options.run_type == "Electrostatics" && options.page == "Electrostatics" &&
                 options.functional == "becke97-d" && options.basis == "MINI_(Huzinaga)" && options.charge == -1);
        // The gradient comes back as the text typed, "3e-5", not as a number formatted anew.
        CX_CHECK(options.restrain && !options.harmonic && options.gradient == "3e-5" && options.probe == 0.55);

        // Closed, the panel goes; the next one has the defaults again.
        panel->close();
        // From here on the old pointer must not be used, which is why the next panel gets a
        // pointer of its own.
        shell_test::let_deletions_happen();
        CX_CHECK(Dynamic_singleton<Panel_NWChem>::existing() == nullptr);
        Panel_NWChem* fresh = Dynamic_singleton<Panel_NWChem>::instance();
        CX_CHECK(fresh->comboBox_RUNTYP->currentText() == "Energy" && fresh->spinBox_Charge->value() == 0);
    }

    void nwchem_run_bar(Main_window& window)
    {
        Model& model = current_model();
        // All three atoms may sit at the origin, because the script never reads the geometry.
        for (const char* symbol : {"O", "H", "H"})
            Default_builder().add_atom(model, Element(symbol))->set_position_raw(0, 0, 0);
        // This has to come before the click on Run, since the program is looked up when the
        // command for a run is built.
        set_nwchem_program(sleepy_nwchem());
        Panel_NWChem* panel = Dynamic_singleton<Panel_NWChem>::instance();
        panel->bring_to_front();
        CX_CHECK(window.toolButton_Run->isEnabled() && window.toolButton_Tune->isEnabled() &&
                 !window.toolButton_Stop->isEnabled() && !window.toolButton_Pause->isEnabled());

        window.toolButton_Tune->click();
        CX_CHECK(QFile::exists(nwchem_files().input_path().to_QString()));
        window.toolButton_Run->click();
        // The poll comes every 20 ms and the script sleeps for a second, which leaves time for the
        // busy checks and the refused close below.
        CX_CHECK(wait_until([&] { return window.running; }, 5000));
        CX_CHECK(window.toolButton_Stop->isEnabled() && !window.toolButton_Run->isEnabled() &&
                 window.action_stop->isEnabled() && !window.action_tune->isEnabled());
        // The run keeps its panel and its Stop button.
        panel->close();
        shell_test::let_deletions_happen();
        // The same pointer shows that closeEvent() ignored the close and no deletion followed.
        CX_CHECK(Dynamic_singleton<Panel_NWChem>::existing() == panel);
        CX_CHECK(wait_until([&] { return !window.running; }, 10000));
        CX_CHECK(!window.toolButton_Stop->isEnabled() && window.toolButton_Run->isEnabled());
        // The value is the one the script echoes, so it has passed from the process output through
        // the reader.
        CX_CHECK(panel->calculation.reader.scf_energy == -1.5);
        panel->close();
        shell_test::let_deletions_happen();
        // The chosen program and the model are shared by the whole process; without this reset
        // later tests would start the script.
        set_nwchem_program("");
        model.clear();
    }

    void orca_form()
    {
        Panel_ORCA* panel = Dynamic_singleton<Panel_ORCA>::instance();
        panel->bring_to_front();
        QApplication::processEvents();
        CX_CHECK_MSG(basis_items(*panel->listWidget_Basis).join(" "),
                     basis_items(*panel->listWidget_Basis) ==
                             QStringList({"Def2-SVP", "Def2-TZVPP", "Def2-QZVPP", "Def2-aug-TZVPP"}) &&
                         panel->listWidget_Basis->currentRow() == 0);
        CX_CHECK(panel->checkBox_DFT_D3->isEnabled() && panel->checkBox_BJ->isChecked() &&
                 !panel->frame_processes->isVisibleTo(panel) && panel->lineEdit_Gradient->text() == "1e-06");
        const Text unseen_panel_orca = shell_test::unseen_parts(*panel, "Panel_ORCA");
        CX_CHECK_MSG(unseen_panel_orca, unseen_panel_orca.size() == 0);

        panel->comboBox_Task->setCurrentText("MP2");
        panel->checkBox_Stuttgart_Dresden->setChecked(false);
        CX_CHECK(panel->listWidget_Basis->count() == 41 && !panel->comboBox_DFT->isVisibleTo(panel));
        // Taking element 0 relies on the exact name being in this list.
        panel->listWidget_Basis->setCurrentItem(panel->listWidget_Basis->findItems("aug-cc-pVTZ", Qt::MatchExactly)[0]);
        panel->checkBox_Stuttgart_Dresden->setChecked(true);
        // The core-potential list lacks aug-cc-pVTZ, so the choice falls back to Def2-SVP.
        CX_CHECK(panel->listWidget_Basis->currentItem()->text() == "Def2-SVP");
        panel->checkBox_Stuttgart_Dresden->setChecked(false);
        // The full list has Def2-SVP, so it stays; the earlier aug-cc-pVTZ is not remembered.
        CX_CHECK(panel->listWidget_Basis->currentItem()->text() == "Def2-SVP");
        panel->listWidget_Basis->setCurrentRow(2);
        panel->comboBox_Task->setCurrentText("RI-MP2");
        // Both methods offer Def2-QZVPP, so the choice survives the rebuilt list.
        CX_CHECK(panel->listWidget_Basis->currentItem()->text() == "Def2-QZVPP");
        panel->comboBox_Task->setCurrentText("F12-CCSD");
        // The three sets of this method don't include Def2-QZVPP, and the fallback here is
        // cc-pVQZ: it depends on the method.
        CX_CHECK(panel->listWidget_Basis->currentItem()->text() == "cc-pVQZ" && panel->listWidget_Basis->count() == 3);

        panel->comboBox_Task->setCurrentText("DFT");
        panel->comboBox_DFT->setCurrentText("B3LYP");
        CX_CHECK(!panel->checkBox_DFT_D3->isEnabled() && !panel->checkBox_BJ->isEnabled() &&
                 panel->checkBox_DFT_D3->isChecked());
        panel->comboBox_DFT->setCurrentText("TPSS");
        CX_CHECK(panel->checkBox_DFT_D3->isEnabled() && panel->checkBox_BJ->isEnabled());
        panel->comboBox_RUNTYP->setCurrentText("Optimize");
        CX_CHECK(panel->stackedWidget->currentWidget() == panel->Optimize);
        const Text unseen_panel_orca_optimize = shell_test::unseen_parts(*panel, "Panel_ORCA_optimize");
        CX_CHECK_MSG(unseen_panel_orca_optimize, unseen_panel_orca_optimize.size() == 0);
        const Orca_options options = panel->options();
        // Processes, memory and solvent were not touched above, so these are the form's defaults.
        CX_CHECK(options.run_type == "Optimize" && options.functional == "TPSS" && options.processes == 1 &&
                 options.memory == 2000 && options.solvent == "Water");
        panel->close();
        shell_test::let_deletions_happen();
    }
    // The Tools menu's entries open the panels.
    void tools_menu(Main_window& window)
    {
        const Qt_interface_scope interface;
        for (Module* module : Module::registry())
            if (module->name == "NWChem" || module->name == "ORCA")
                module->init();
        QMenu* tools = window.menu("&Tools");
        QAction *nwchem = nullptr, *orca = nullptr;
        for (QAction* action : tools->actions()) {
            // text() keeps the ampersand that marks the shortcut letter, so it belongs to the name
            // compared.
            if (action->text() == "&NWChem")
                nwchem = action;
            if (action->text() == "&ORCA 3")
                orca = action;
        }
        CX_CHECK(nwchem != nullptr && orca != nullptr);
        // The pointers are used below, so a missing entry has to end the sub-test here.
        if (nwchem == nullptr || orca == nullptr)
            return;
        CX_CHECK_MSG(nwchem->toolTip(), nwchem->toolTip().startsWith("Shell for NWChem quantum program."));
        orca->trigger();
        // existing() is used because instance() would create the panel itself and hide a menu
        // entry that opened nothing.
        Panel_ORCA* panel = Dynamic_singleton<Panel_ORCA>::existing();
        CX_CHECK(panel != nullptr && window.tabWidget_left->currentWidget() == panel &&
                 window.tabWidget_left->tabText(window.tabWidget_left->currentIndex()) == "ORCA 3");
        nwchem->trigger();
        CX_CHECK(Dynamic_singleton<Panel_NWChem>::existing() != nullptr &&
                 window.tabWidget_left->tabText(window.tabWidget_left->currentIndex()) == "NWChem");
        // The panel in front holds the run bar, whichever was in front before.
        CX_CHECK(window.action_run->isEnabled() && window.action_tune->isEnabled() && !window.action_stop->isEnabled());
        // The casts give the two panel classes a common pointer type for the list; either pointer
        // is null when its panel was not opened.
        for (QWidget* quantum_panel : {static_cast<QWidget*>(Dynamic_singleton<Panel_ORCA>::existing()),
                                       static_cast<QWidget*>(Dynamic_singleton<Panel_NWChem>::existing())})
            if (quantum_panel != nullptr)
                quantum_panel->close();
        shell_test::let_deletions_happen();
        // Deleting an action also takes it out of the menu, so the shared window doesn't keep the
        // entries added by init() above.
        delete nwchem;
        delete orca;
    }
};

static Panel_quantum_test panel_quantum_test;

} // namespace CX
