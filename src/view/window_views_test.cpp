// Models in the graphic program's main window: files named on the command line open in model
// windows with two 3-D views, the second drawn once unfolded ("-noGL" makes the models after it
// windowless); atoms that commands move, add or delete follow in every view; the focused view takes the style and
// Z-viewpoint commands; a busy model's window refuses to close and says why.
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "model/atom_kit.h"
#include "model/builder.h"
#include "model/model.h"
#include "model/model_editing.h"
#include "model/project.h"
#include "model/selection.h"
#include "runs/command_line_files.h"
#include "shell/main_window.h"
#include "shell/model_commands.h"
#include "shell/shell_commands.h"
#include "shell/test_support/test_model_window.h"
#include "shell/test_support/widget_support.h"
#include "testing/test.h"
#include "view/model_rm_widget.h"
#include "view/model_rm_window.h"
#include "view/new_model_qt.h"
#include "view/test_support/view_support.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>

namespace CX
{

using namespace view_test;

namespace
{

// The drawing of the atom in a view of its window, or null when the view shows none.
const Scene_node* atom_node_in(OpenRMWidget& view, const Atom& atom)
{
    // Null has two sources: the scene holds no OpenRM_atom for this atom's kit, or it holds one
    // whose current_node() is null. Callers treat both as not drawn.
    const OpenRM_atom* drawing = drawing_in<OpenRM_atom>(view.scene(), atom.kit());
    return drawing != nullptr ? drawing->current_node() : nullptr;
}

} // namespace

// The steps share one window and one model, so their order matters: command_line makes them,
// commands_reach_views adds one atom and deletes it again, focused_view changes only the second
// view's style and camera, and closing destroys both.
class Window_views_test : public Test
{
public:
    Window_views_test() : Test("correctness") {}
    bool uses_opengl() const override { return true; }

    void run() override
    {
        // Declared first and so destroyed last: the window outlives the two scope objects below
        // it.
        Shown_main_window shown(1000, 750);
        Main_window& window = shown.window();
        CX_CHECK(QTest::qWaitForWindowExposed(&window));
        const Main_window_user_scope messages;
        const Graphic_new_models graphic;
        Model_RM_window* protein = command_line(window);
        end_sub_test();
        // The later steps dereference the window, so the run ends here without one.
        if (protein == nullptr)
            return;
        commands_reach_views(*protein);
        end_sub_test();
        focused_view(*protein);
        end_sub_test();
        // Must stay the last step, since it deletes the window and leaves protein dangling.
        closing(window, protein);
        end_sub_test();
    }

private:
    Model_RM_window* command_line(Main_window& window)
    {
        // The counts before opening double as indexes afterwards: the protein becomes model number
        // models, the water models + 1, and the new subwindow sits at position windows. Working
        // from differences keeps the checks valid when other models are already open.
        const int windows = window.mdi_area->subWindowList().size();
        const int models = prototype<Project>().model_count();
        const int tabs = window.model_tab_bar->count();
        const Text crambin = tests_folder() + "1crn.pdb";
        // Arguments take effect in order, so the flag set by the lambda touches the water file and
        // not crambin, which comes before it.
        open_command_line_files({"tidewell", crambin, "-noGL", tests_folder() + "Water_27.cxm"},
                                {open_model_file, run_script_file, [] { no_GL_mode = true; }});
        // The flag is global and would outlast this call, leaving models opened later without
        // windows.
        no_GL_mode = false;
        CX_CHECK(prototype<Project>().model_count() == models + 2);
        // Two models but one window and one tab: the windowless model gets no tab either.
        CX_CHECK(window.mdi_area->subWindowList().size() == windows + 1 && window.model_tab_bar->count() == tabs + 1);
        // The water box, after "-noGL", has no window and no view.
        Model& water = prototype<Project>().model(models + 1);
        CX_CHECK(water.atom_count() == 81 && water.kit().views().view_count() == 0);

        // subWindowList() lists windows in creation order by default, so the newest is at the old
        // count.
        auto* model_window = dynamic_cast<Model_RM_window*>(window.mdi_area->subWindowList().value(windows)->widget());
        CX_CHECK(model_window != nullptr);
        if (model_window == nullptr)
            return nullptr;
        Model& model = model_window->model();
        CX_CHECK(&model == &prototype<Project>().model(models) && model.atom_count() == 327);
        // One view is counted although the window has two view widgets, because the second is
        // still folded.
        CX_CHECK(model.kit().file_name() == crambin && model.kit().views().view_count() == 1);
        CX_CHECK(window.mdi_area->subWindowList().value(windows)->windowTitle() == "1crn");
        // Pending layout events must run before the tab bar's height means anything.
        QCoreApplication::processEvents();
        CX_CHECK_MSG(Text(window.model_tab_bar->height()), window.model_tab_bar->height() > 10);
        window.mdi_area->setActiveSubWindow(window.mdi_area->subWindowList().value(windows));
        CX_CHECK(current_model_window() == model_window && &current_model() == &model);
        CX_CHECK(current_model_widget() == model_window->first_view());
        // Drawn in the first view and fitted; the second view collapsed, and not drawn while it is.
        CX_CHECK(drawn_in_place(*model_window->first_view(), model));
        CX_CHECK(model_window->second_view()->scene().object_node().child_count() == 0);
        CX_CHECK(model_window->first_view()->camera_distance() > 20);
        // QSplitter reports a collapsed pane as size 0.
        CX_CHECK(model_window->splitter->sizes().value(1) == 0);
        QCoreApplication::processEvents();
        const QImage picture = screenshot(*model_window->first_view(), "crambin_in_window");
        CX_CHECK_MSG(Text(coverage(picture)), coverage(picture) > 0.1);
        shell_test::save_picture(window, "main_window_with_crambin");
        return model_window;
    }

    void commands_reach_views(Model_RM_window& window)
    {
        Model& model = window.model();
        // Centring changes the coordinates after the first drawing, so the next check fails if the
        // view kept the old places.
        centre_model(model);
        CX_CHECK(drawn_in_place(*window.first_view(), model));
        Atom* added = Default_builder().add_atom(model, Element("O"));
        added->set_position(Point_3D_impl(30, 0, 0), false);
        CX_CHECK(atom_node_in(*window.first_view(), *added) != nullptr &&
                 atom_node_in(*window.second_view(), *added) == nullptr);
        // Unfolded, the second view draws what the first draws, the atom added while it was folded too.
        window.splitter->setSizes({400, 400});
        CX_CHECK(atom_node_in(*window.second_view(), *added) != nullptr);
        CX_CHECK(drawn_in_place(*window.second_view(), model));
        const int nodes = window.first_view()->scene().object_node().child_count();
        CX_CHECK(window.second_view()->scene().object_node().child_count() == nodes);
        // Clearing first makes the new oxygen the sole selected atom, so exactly one is deleted
        // and 328 atoms become 327 again.
        model.kit().selection().clear();
        model.kit().selection().select(*added, true);
        CX_CHECK(delete_selected_atoms(model) == 1 && model.atom_count() == 327);
        CX_CHECK(window.first_view()->scene().object_node().child_count() == nodes - 1);
        CX_CHECK(window.second_view()->scene().object_node().child_count() == nodes - 1);
    }

    void focused_view(Model_RM_window& window)
    {
        Model& model = window.model();
        // The qualifier is needed because this member function hides the namespace function of the
        // same name. View 0 is the first view.
        CX_CHECK(CX::focused_view(model) == 0);
        window.splitter->setSizes({400, 400});
        window.second_view()->setFocus();
        QCoreApplication::processEvents();
        CX_CHECK(CX::focused_view(model) == 1 && current_model_widget() == window.second_view());
        // With nothing selected, the style still reaches atom 0, as the checks below show.
        model.kit().selection().clear();
        set_visual_style(model, CX::focused_view(model), Visual_style(Visual_style::wire_frame));
        // Wire frame draws no spheres in the second view; the first keeps them.
        CX_CHECK(atom_node_in(*window.second_view(), model.atom(0)) == nullptr);
        CX_CHECK(atom_node_in(*window.first_view(), model.atom(0)) != nullptr);
        // A turn about y brings the rotation's first element below 1, so the later check for
        // exactly 1 shows that the command reset this view.
        window.second_view()->turn_view_y(0.7);
        // The command is given no view and has to find the focused one itself. It runs on a clone,
        // leaving the shared prototype alone.
        Own<Cloneable_command> z_view(prototype<Set_Z_viewpoint>().clone());
        z_view().execute();
        CX_CHECK(window.second_view()->scene().camera_node().rotation().m[0][0] == 1);
        QCoreApplication::processEvents();
        screenshot(*window.second_view(), "crambin_second_view_wire_frame");
    }

    // QPointer turns null when the window is deleted, which lets the checks tell a refused close
    // from a completed one.
    void closing(Main_window& main_window, QPointer<Model_RM_window> window)
    {
        Model& model = window->model();
        const int models = prototype<Project>().model_count();
        const int tabs = main_window.model_tab_bar->count();
        model.kit().busy = 1;
        shell_test::discard_and_close(*window->parentWidget());
        // Deferred deletions run before the check, so a window wrongly scheduled for deletion
        // would be noticed.
        shell_test::let_deletions_happen();
        CX_CHECK(window != nullptr && prototype<Project>().model_count() == models);
        CX_CHECK(main_window.warn->toPlainText().contains("busy"));
        model.kit().busy = 0;
        // The same request now succeeds, so busy alone held the window open. The model goes with
        // its window, and the reference to it must not be used after this.
        shell_test::discard_and_close(*window->parentWidget());
        shell_test::let_deletions_happen();
        CX_CHECK(window == nullptr && prototype<Project>().model_count() == models - 1);
        CX_CHECK(main_window.model_tab_bar->count() == tabs - 1);
    }
};

// Constructed during static initialisation, which runs the Test constructor without an explicit
// call.
static Window_views_test window_views_test;

} // namespace CX
