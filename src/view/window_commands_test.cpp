// The window's commands on models drawn in real 3-D views, as a user drives them: a B-DNA file
// opened and a second file added through the file dialogs, every drawing style from the View
// menu, keys and clicks in the view, atoms moved by a minimiser followed by the drawings, Save as in
// written formats (tab and titles renamed) with each file opened again in its own window, Pull on,
// and a SYBYL mol2 file.
#include "core/module.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "forcefield/test_support/molecule_builder.h"
#include "model/add_builder.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/model_event.h"
#include "model/project.h"
#include "model/selection.h"
#include "shell/file_commands.h"
#include "shell/main_window.h"
#include "shell/model_commands.h"
#include "shell/test_support/test_model_window.h"
#include "shell/test_support/widget_support.h"
#include "simulation/new_model.h"
#include "testing/test.h"
#include "view/model_rm_widget.h"
#include "view/model_rm_window.h"
#include "view/new_model_qt.h"
#include "view/test_support/view_support.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <fstream>
#include <set>

namespace CX
{

using namespace view_test;

namespace
{

void trigger(QMenu* menu, const QString& text)
{
    const QList<QAction*> actions = menu->actions();
    for (auto action = actions.rbegin(); action != actions.rend(); ++action)
        if ((*action)->text() == text) {
            (*action)->trigger();
            return;
        }
    CX_FLAW("No entry " + Text(text));
}

Model_RM_window& current_window()
{
    auto* window = dynamic_cast<Model_RM_window*>(current_model_window());
    CX_REQUIRE(window != nullptr, "No model window is current.");
    return *window;
}

// The second view unfolded for the check (it is drawn from then on) and folded again.
bool drawn_in_both_views(Model_RM_window& window)
{
    const int width = window.splitter->sizes().value(0) + window.splitter->sizes().value(1);
    window.splitter->setSizes({width / 2, width / 2});
    const bool drawn =
        drawn_in_place(*window.first_view(), window.model()) && drawn_in_place(*window.second_view(), window.model());
    window.splitter->setSizes({width, 0});
    return drawn;
}

QPoint pixel_of(const Model_RM_widget& view, const Atom& atom)
{
    double x = -1, y = -1;
    view.scene().project({atom.x(), atom.y(), atom.z()}, &x, &y);
    return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
}

const char* const style_entries[] = {"&CPK", "&Stick", "&Ball and Stick", "&Wire Frame", "Wire &Frame CPK"};

} // namespace

class Window_commands_test : public Test
{
public:
    Window_commands_test() : Test("correctness") {}
    bool uses_opengl() const override { return true; }

    void run() override
    {
        Shown_main_window shown(640, 480);
        Main_window& window = shown.window();
        CX_CHECK(QTest::qWaitForWindowExposed(&window));
        const Qt_interface_scope interface;
        const Main_window_user_scope messages;
        const Graphic_new_models graphic;
        const std::set<int> places = {120, 200};
        for (Module* module : Module::registry())
            if (places.count(module->place) == 1)
                module->init();
        open_and_add();
        end_sub_test();
        styles_from_the_menu(window);
        end_sub_test();
        keys_and_clicks();
        end_sub_test();
        moved_by_a_minimiser();
        end_sub_test();
        save_as_and_reopen(window);
        end_sub_test();
        shell_test::discard_and_close_all(window);
        shell_test::let_deletions_happen();
    }

private:
    void open_and_add()
    {
        shell_test::answer_file_dialog((tests_folder() + "B_DNA_6.hin").to_QString());
        Qt_open().execute();
        Model_RM_window& window = current_window();
        Model& dna = window.model();
        const int atoms = dna.atom_count();
        CX_CHECK_MSG(Text(atoms), atoms > 300 && drawn_in_both_views(window));
        // The addition is merged as the add panel's OK merges it; the panel itself is the building panels' to test.
        No_add_model_dialog no_panel;
        Add_model_dialog* add_panel = &prototype<Add_model_dialog>();
        hold_prototype<Add_model_dialog>(&no_panel);
        shell_test::answer_file_dialog((tests_folder() + "Water_27.cxm").to_QString());
        Qt_add().execute();
        hold_prototype<Add_model_dialog>(add_panel);
        CX_CHECK(dna.kit().add_builder().has_addition());
        if (dna.kit().add_builder().has_addition())
            dna.kit().add_builder().accept();
        CX_CHECK_MSG(Text(dna.atom_count()), dna.atom_count() == atoms + 81 && &current_window() == &window);
        CX_CHECK(drawn_in_both_views(window));
        // The added waters go again: the DNA stays for the next steps.
        dna.kit().selection().clear();
        for (int i = atoms; i < dna.atom_count(); ++i)
            dna.kit().selection().select(dna.atom(i), true);
        trigger(Main_window::instance()->menu("&Edit"), "&Delete atoms");
        CX_CHECK(dna.atom_count() == atoms);
        window.fit_to_screen();
    }

    void styles_from_the_menu(Main_window& main_window)
    {
        Model_RM_window& window = current_window();
        double covered[5];
        for (int kind = 0; kind < 5; ++kind) {
            trigger(main_window.menu("&View"), style_entries[kind]);
            QCoreApplication::processEvents();
            const QImage picture = screenshot(*window.first_view(), (Text("B_DNA_window_") + Text(kind)).c_str());
            covered[kind] = coverage(picture);
            CX_CHECK_MSG(Text(kind) + " " + Text(covered[kind]), covered[kind] > 0.003);
        }
        CX_CHECK(covered[Visual_style::cpk] > covered[Visual_style::ball_and_stick] &&
                 covered[Visual_style::ball_and_stick] > covered[Visual_style::wire_frame]);
        trigger(main_window.menu("&View"), "&Ball and Stick");
    }

    void keys_and_clicks()
    {
        Model_RM_window& window = current_window();
        Model_RM_widget& view = *window.first_view();
        Model& dna = window.model();
        view.setFocus();
        view.set_camera_distance(500);
        QTest::keyClick(&view, Qt::Key_Space);
        const double fitted = view.camera_distance();
        CX_CHECK_MSG(Text(fitted), fitted < 200);
        QTest::keyClick(&view, Qt::Key_Up);
        CX_CHECK(std::abs(view.scene().camera_node().rotation().m[1][1] - std::cos(M_PI / 4)) < 1e-6);
        QTest::keyClick(&view, Qt::Key_Down);
        CX_CHECK(std::abs(view.scene().camera_node().rotation().m[1][1] - 1) < 1e-6);
        view.grabFramebuffer();
        // The atom nearest the viewer is the one a click at its centre reaches.
        int front = 0;
        for (int i = 1; i < dna.atom_count(); ++i)
            if (dna.atom(i).z() > dna.atom(front).z())
                front = i;
        dna.kit().selection().clear();
        QTest::mouseClick(&view, Qt::RightButton, Qt::NoModifier, pixel_of(view, dna.atom(front)));
        CX_CHECK(dna.atom(front).kit().is_selected());
        QTest::keyClick(&view, Qt::Key_Escape);
        CX_CHECK(!dna.atom(front).kit().is_selected());
        screenshot(view, "B_DNA_window_after_keys");
        shell_test::discard_and_close(*window.parentWidget());
        shell_test::let_deletions_happen();
    }

    // Minimisers and simulations move atoms without telling each move and say once that positions
    // changed (the clash removal's own result is checked with the shell's commands).
    void moved_by_a_minimiser()
    {
        New_model("moved.cxm").execute();
        Model_RM_window& window = current_window();
        Model& small = window.model();
        small.kit().set_force_field("AMBER94");
        add_methylacetamide(small);
        // As the builders do after making atoms outside the model's prototypes.
        small.kit().notify(Model_event::structure_changed);
        CX_CHECK(drawn_in_both_views(window));
        for (int i = 0; i < small.atom_count(); ++i)
            small.atom(i).set_position_raw(small.atom(i).x() + 0.5, small.atom(i).y(), -small.atom(i).z());
        CX_CHECK(!drawn_in_both_views(window));
        small.kit().notify(Model_event::positions_changed);
        CX_CHECK(drawn_in_both_views(window));
    }

    void save_as_and_reopen(Main_window& main_window)
    {
        Model_RM_window& window = current_window();
        Model& model = window.model();
        Qt_save_as save_as;
        for (const char* extension : {"hin", "pdb"}) {
            const QString file = (tests_rubbish_folder() + "window_saved." + extension).to_QString();
            QFile::remove(file);
            QString filter;
            for (const QString& f : save_as.list_filters(1))
                if (f.contains(QString("*.") + extension))
                    filter = f;
            main_window.mdi_area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window.parentWidget()));
            shell_test::answer_file_dialog(file, filter);
            save_as.execute();
            CX_CHECK_MSG(extension, model.kit().file_name() == Text(file));
            CX_CHECK(main_window.model_tab_bar->tabText(main_window.model_tab_bar->currentIndex()) ==
                     QString("window_saved.") + extension);
            CX_CHECK(window.parentWidget()->windowTitle() == "window_saved" && window.windowTitle() == "window_saved");
            reopened_equal(file, model);
        }
        // Pulling on the file last written puts the atoms, and their drawings, back where it has them.
        const Point_3D_impl first(model.atom(0).position());
        for (int i = 0; i < model.atom_count(); ++i)
            model.atom(i).set_position_raw(model.atom(i).x() + 1, model.atom(i).y(), model.atom(i).z());
        main_window.mdi_area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window.parentWidget()));
        shell_test::answer_file_dialog((tests_rubbish_folder() + "window_saved.pdb").to_QString());
        Qt_pull_on().execute();
        CX_CHECK(model.atom(0).position().distance(first) < 1e-3 && drawn_in_both_views(window));
        const Text mol2 = tests_rubbish_folder() + "two_atoms.mol2";
        std::ofstream(mol2.c_str()) << "@<TRIPOS>MOLECULE\nCO\n2 1 0 0 0\nSMALL\nNO_CHARGES\n\n"
                                       "@<TRIPOS>ATOM\n"
                                       "      1 C1          0.0000    0.0000    0.0000 C.3       1 UNL1        0.0000\n"
                                       "      2 O1          1.4300    0.0000    0.0000 O.3       1 UNL1        0.0000\n"
                                       "@<TRIPOS>BOND\n     1     1     2    1\n";
        shell_test::answer_file_dialog(mol2.to_QString());
        Qt_open().execute();
        Model_RM_window& opened = current_window();
        CX_CHECK(opened.model().atom_count() == 2 && opened.model().bond_count() == 1 && drawn_in_both_views(opened));
        screenshot(*opened.first_view(), "two_atoms_mol2");
        // Save all gives an unnamed model's views the focus to make its window the current one.
        model.kit().views().set_focus();
        QCoreApplication::processEvents();
        CX_CHECK(&current_window() == &window);
    }

    // The file opened again in a window of its own holds the model's atoms where they were.
    void reopened_equal(const QString& file, const Model& model)
    {
        shell_test::answer_file_dialog(file);
        Qt_open().execute();
        Model_RM_window& reopened = current_window();
        const Model& read = reopened.model();
        CX_CHECK_MSG(Text(file) + " " + Text(read.atom_count()), read.atom_count() == model.atom_count());
        double worst = 0;
        for (int i = 0; i < read.atom_count() && read.atom_count() == model.atom_count(); ++i) {
            CX_CHECK(read.atom(i).element() == model.atom(i).element());
            worst = std::max(worst, read.atom(i).position().distance(model.atom(i).position()));
        }
        CX_CHECK_MSG(Text(file) + " " + Text(worst), worst < 1e-3 && drawn_in_both_views(reopened));
        shell_test::discard_and_close(*reopened.parentWidget());
        shell_test::let_deletions_happen();
    }
};

static Window_commands_test window_commands_test;

} // namespace CX
