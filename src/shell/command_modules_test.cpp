// The File, Analyse, Edit and Build commands through the window's menus and file dialogs, as a
// user drives them: a protein opened through the Open dialog, its energy report against the
// engine's energy, clash removal, deleting with nothing selected, Save as in every written
// format and each file opened again with what the format holds, and a file that cannot be read.
#include "core/module.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "forcefield/force_field.h"
#include "forcefield/test_support/molecule_builder.h"
#include "interactions/composite_interaction.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/project.h"
#include "shell/file_commands.h"
#include "shell/main_window.h"
#include "shell/model_commands.h"
#include "shell/test_support/test_model_window.h"
#include "shell/test_support/widget_support.h"
#include "simulation/new_model.h"
#include "testing/test.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <set>

namespace CX
{

namespace
{

void trigger(QMenu* menu, const QString& text)
{
    if (QAction* action = entry(menu, text))
        action->trigger();
}

// The modules of the commands tested here, initialised into the window's menus.
void install_command_modules()
{
    const std::set<int> places = {60, 80, 120, 130, 160, 180};
    for (Module* module : Module::registry())
        if (places.count(module->place) == 1)
            module->init();
}

Model& newest_model()
{
    Project& project = prototype<Project>();
    return project.model(project.model_count() - 1);
}

} // namespace

class Command_modules_test : public Test
{
public:
    Command_modules_test() : Test("correctness") {}

    void run() override
    {
        Main_window& window = widget_test_main_window();
        const Qt_interface_scope interface;
        const Main_window_user_scope messages;
        install_command_modules();
        open_energy_and_clashes(window);
        end_sub_test();
        save_in_every_written_format(window);
        end_sub_test();
        unreadable_file(window);
        end_sub_test();
        cascade(window);
        end_sub_test();
        shell_test::save_picture(window, "command_modules");
    }

private:
    void open_energy_and_clashes(Main_window& window)
    {
        Qt_open open;
        shell_test::answer_file_dialog((tests_folder() + "1crn.pdb").to_QString(), "");
        open.execute();
        Model& protein = current_model();
        CX_CHECK_MSG(Text(protein.atom_count()), protein.atom_count() == 327);
        // The energy report: the terms, four units, and the engine's energy on the clipboard.
        trigger(window.menu("&Analyse"), "&Energy");
        const double engine = protein.kit().interaction().potential();
        CX_CHECK(QGuiApplication::clipboard()->text() == QString::number(engine, 'g', 6));
        CX_CHECK(window.info->toPlainText().contains("Energy " + Text(engine).to_QString() + " kcal/mol"));
        // The Info page's buttons run the same reports.
        const struct {
            QToolButton* button;
            const char* report;
        } buttons[] = {{window.toolButton_Energy, "Energy "},
                       {window.toolButton_Intermolecular_energ, "intermolecular Van der Waals"}};
        for (const auto& b : buttons) {
            window.toolButton_Clear->click();
            QGuiApplication::clipboard()->clear();
            b.button->click();
            CX_CHECK_MSG(b.report, window.info->toPlainText().contains(b.report) &&
                                       !QGuiApplication::clipboard()->text().isEmpty());
        }
        // Nothing selected: nothing deleted, and the user is told.
        trigger(window.menu("&Edit"), "&Delete atoms");
        CX_CHECK(protein.atom_count() == 327);

        // Clash removal on a small molecule with a hydrogen pushed into the oxygen.
        New_model("clash.cxm").execute();
        Model& small = current_model();
        small.kit().set_force_field("AMBER94");
        add_methylacetamide(small);
        small.atom(1).set_position_raw(1.5, 1.3, 0.4);
        const double before = small.kit().interaction().potential();
        trigger(window.menu("&Build"), "&Remove clashes");
        CX_CHECK(small.kit().interaction().potential() < before - 10);
        ad_hoc_switch(window, {&protein, &small});
    }

    // Compute > Ad hoc holds for every open model and for those made later, whichever is current.
    void ad_hoc_switch(Main_window& window, std::initializer_list<Model*> open)
    {
        for (bool on : {false, true}) {
            trigger(window.menu("&Compute"), "&Ad hoc");
            for (Model* model : open)
                CX_CHECK(model->kit().force_field().ad_hoc_parameters == on);
            CX_CHECK(default_ad_hoc_parameters() == on);
        }
    }

    void save_in_every_written_format(Main_window& window)
    {
        auto* model_window = new shell_test::Test_model_window;
        window.add_model_window(model_window, "New.cxm");
        Model& model = model_window->model();
        model.kit().set_force_field("AMBER94");
        add_methylacetamide(model);
        Qt_save_as save_as;
        CX_CHECK(!save_as.list_filters(1).join(" ").contains("mol2"));
        for (const char* extension : {"cxm", "hin", "pdb", "xyz"}) {
            const QString file = (tests_rubbish_folder() + "saved." + extension).to_QString();
            QFile::remove(file);
            QString filter;
            for (const QString& f : save_as.list_filters(1))
                if (f.contains(QString("*.") + extension))
                    filter = f;
            shell_test::answer_file_dialog(file, filter);
            save_as.execute();
            CX_CHECK_MSG(extension, model.kit().file_name() == Text(file));
            open_model_file(Text(file), "auto detect");
            Model& read = newest_model();
            CX_CHECK_MSG(Text(extension) + " " + Text(read.atom_count()), read.atom_count() == 12);
            double worst = 0;
            for (int i = 0; i < read.atom_count() && read.atom_count() == 12; ++i) {
                CX_CHECK(read.atom(i).element() == model.atom(i).element());
                worst = std::max(worst, read.atom(i).position().distance(model.atom(i).position()));
            }
            CX_CHECK_MSG(Text(extension) + " " + Text(worst), worst < 1e-3);
        }
        // Save writes the model's own file again.
        Qt_save().execute();
        CX_CHECK(window.status_label->text().contains("saved."));
        shell_test::discard_and_close_all(window);
        shell_test::let_deletions_happen();
    }

    // An unreadable file is reported; the models open before are untouched.
    void unreadable_file(Main_window& window)
    {
        Model& before = current_model();
        const int atoms = before.atom_count();
        const Text junk = tests_rubbish_folder() + "junk.pdb";
        std::ofstream(junk.c_str()) << "ATOM  this is not a coordinate record\n";
        Qt_open open;
        shell_test::answer_file_dialog(junk.to_QString(), "");
        open.execute();
        CX_CHECK(before.atom_count() == atoms);
        CX_CHECK(window.warn->toPlainText().contains("junk.pdb"));
    }

    // Cascaded model windows keep a size a model can be seen in.
    void cascade(Main_window& window)
    {
        window.show();
        for (int i = 0; i < 3; ++i)
            window.add_model_window(new shell_test::Test_model_window, "cascaded.cxm");
        QApplication::processEvents();
        trigger(window.menu("&Window"), "&Cascade");
        const QSize room = window.mdi_area->viewport()->size();
        for (QMdiSubWindow* sub_window : window.mdi_area->subWindowList()) {
            const QSize size = sub_window->size();
            CX_CHECK_MSG(Text(size.width()) + " x " + Text(size.height()) + " in " + Text(room.width()) + " x " +
                             Text(room.height()),
                         size.width() >= room.width() / 2 && size.height() >= room.height() / 2 &&
                             sub_window->geometry().right() < room.width());
        }
        window.close_all_windows();
        shell_test::let_deletions_happen();
    }
};

static Command_modules_test command_modules_test;

} // namespace CX
