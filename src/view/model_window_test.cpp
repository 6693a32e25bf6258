// The model window in a multi-document area: the second view collapsed at the first show and
// revealed by the splitter, drawn then as the first, each view with its own drawings, the focused view as the current
// one, fit of both views, the operations that change nothing, and closing: refused while the
// model is busy, else the model closes and takes its window with it.
#include "view/model_rm_window.h"

#include "core/prototype_repository.h"
#include "model/atom_kit.h"
#include "model/bond.h"
#include "model/builder.h"
#include "model/cleaner.h"
#include "model/model.h"
#include "model/project.h"
#include "shell/test_support/test_model_window.h"
#include "testing/test.h"
#include "view/model_rm_widget.h"
#include "view/test_support/view_support.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSplitter>
#include <QTest>

#include <cstring>

namespace CX
{

using namespace view_test;

class Model_window_test : public Test
{
public:
    Model_window_test() : Test("correctness") {}
    bool uses_opengl() const override { return true; }

    void run() override
    {
        application();
        QMdiArea area;
        area.resize(700, 500);
        area.show();
        CX_CHECK(QTest::qWaitForWindowExposed(&area));
        Model* model = prototype<Model>().clone();
        prototype<Project>().add_model(model);
        for (double x : {-3.0, 3.0})
            Default_builder().add_atom(*model, Element("N"))->set_position(Point_3D_impl(x, 0, 0), false);
        Default_builder().add_bond(*model, model->atom(0), model->atom(1), Order("Single"));
        QPointer<Model_RM_window> window = Model_RM_window::open(*model, area, "two N.cxm");
        QCoreApplication::processEvents();

        views(*window, *model);
        end_sub_test();
        closing(window, *model);
        end_sub_test();
    }

private:
    // Each drawing of the second view is like the first view's, in its own view.
    void drawn_alike(Model_RM_window& window, Model& model)
    {
        const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
        auto alike = [&](const auto& first, const auto& second) {
            const Scene_node* a = first.current_node();
            const Scene_node* b = second.current_node();
            return second.widget() == window.second_view() && first.style().kind() == second.style().kind() &&
                   first.is_shown() == second.is_shown() && (a == nullptr) == (b == nullptr) &&
                   (a == nullptr || (same(a->primitive().colors, b->primitive().colors) &&
                                     same(a->primitive().vertices, b->primitive().vertices) &&
                                     same(a->primitive().radii, b->primitive().radii) &&
                                     a->primitive().model_flag == b->primitive().model_flag));
        };
        for (int i = -1; i < model.atom_count(); ++i) {
            Visual_atom_composite& drawings = (i < 0 ? model.atom_prototype() : model.atom(i)).kit().visual_atoms();
            CX_CHECK_MSG(Text(i), drawings.part_count() == 2 && alike(dynamic_cast<OpenRM_atom&>(drawings.part(0)),
                                                                      dynamic_cast<OpenRM_atom&>(drawings.part(1))));
        }
        for (int i = -1; i < model.bond_count(); ++i) {
            Visual_bond_composite& drawings = (i < 0 ? model.bond_prototype() : model.bond(i)).kit().visual_bonds();
            CX_CHECK_MSG(Text(i), drawings.part_count() == 2 && alike(dynamic_cast<OpenRM_bond&>(drawings.part(0)),
                                                                      dynamic_cast<OpenRM_bond&>(drawings.part(1))));
        }
    }

    void views(Model_RM_window& window, Model& model)
    {
        CX_CHECK(window.objectName() == "Model_RM_window" && window.parentWidget()->windowTitle() == "two N.cxm");
        CX_CHECK(model.kit().views().view_count() == 1 && &window.model() == &model);
        // Only the first view shows, and only it is drawn; the splitter reveals the second, drawn
        // then as the first: own colours, hidden drawings, styles, tessellation and the
        // prototypes' styles.
        CX_CHECK(window.splitter->sizes().value(1) == 0 && window.first_view()->width() > 300);
        CX_CHECK(window.second_view()->scene().object_node().child_count() == 0 &&
                 model.atom(0).kit().visual_atoms().part_count() == 1);
        model.atom(0).kit().visual_atoms().set_color(20, 200, 40);
        model.atom(1).kit().visual_atoms().show(false);
        model.bond(0).kit().visual_bonds().set_type(Visual_style(Visual_style::stick));
        window.first_view()->set_level_of_details(1);
        model.atom_prototype().kit().visual_atoms().set_type(Visual_style(Visual_style::ball_and_stick));
        // Folded and not drawn, the second view is not the current one even with the focus.
        window.second_view()->setFocus();
        CX_CHECK(window.current_widget() == window.first_view());
        window.first_view()->setFocus();
        window.splitter->setSizes({300, 300});
        QCoreApplication::processEvents();
        CX_CHECK(window.second_view()->width() > 100 && window.second_view()->isVisible());
        drawn_alike(window, model);
        Atom* added = Default_builder().add_atom(model, Element("O"));
        CX_CHECK(added->kit().visual_atoms().part_count() == 2);
        drawn_alike(window, model);
        Cleaner cleaner(model);
        cleaner.atoms.add(added);
        cleaner.clean();
        model.atom(1).kit().visual_atoms().show(true);

        // Each atom and bond has one drawing per view, in view order; the views draw apart.
        CX_CHECK(window.first_view()->scene().object_node().child_count() == 3 &&
                 window.second_view()->scene().object_node().child_count() == 3);
        drawing_in<OpenRM_atom>(window.second_view()->scene(), model.atom(0).kit())
            ->set_type(Visual_style(Visual_style::wire_frame));
        CX_CHECK(window.first_view()->scene().object_node().child_count() == 3 &&
                 window.second_view()->scene().object_node().child_count() == 2);

        // The current view follows the keyboard focus; the first one without it.
        CX_CHECK(window.current_widget() == window.first_view());
        window.second_view()->setFocus();
        CX_CHECK(window.current_widget() == window.second_view());

        // Fit fits both views; flush, level of detail and renew of the window change nothing.
        model.kit().views().fit_to_screen();
        const double fitted = window.first_view()->camera_distance();
        CX_CHECK(fitted > 10 && window.second_view()->camera_distance() == fitted);
        window.second_view()->turn_view_y(0.5);
        const double turned = window.second_view()->scene().camera_node().rotation().m[0][0];
        window.flush_camera();
        window.set_level_of_details(0);
        window.renew();
        CX_CHECK(window.second_view()->scene().camera_node().rotation().m[0][0] == turned);
        CX_CHECK(window.first_view()->camera_distance() == fitted);
        screenshot(*window.first_view(), "window_first_view");
        screenshot(*window.second_view(), "window_second_view");
    }

    void closing(QPointer<Model_RM_window>& window, Model& model)
    {
        model.kit().busy = 1;
        CX_CHECK(!window->close());
        QCoreApplication::processEvents();
        CX_CHECK(window != nullptr && window->isVisible() && prototype<Project>().model_count() > 0);
        model.kit().busy = 0;
        // The model was built here and never saved: closing asks, and Cancel keeps it open.
        const int models = prototype<Project>().model_count();
        QString asked;
        shell_test::answer_message_box(QMessageBox::Cancel, &asked);
        CX_CHECK(!window->close());
        QCoreApplication::processEvents();
        CX_CHECK_MSG(Text(asked), asked.contains("A new model, never saved") && window != nullptr &&
                                      prototype<Project>().model_count() == models);
        shell_test::answer_message_box(QMessageBox::Discard);
        window->close();
        QCoreApplication::processEvents();
        CX_CHECK(window == nullptr && prototype<Project>().model_count() == models - 1);
    }
};

static Model_window_test model_window_test;

} // namespace CX
