// The model window in a multi-document area: the second view collapsed at the first show and
// revealed by the splitter, each view with its own drawings, the focused view as the current
// one, fit of both views, the operations that change nothing, and closing: refused while the
// model is busy, else the model closes and takes its window with it.
#include "view/model_rm_window.h"

#include "core/prototype_repository.h"
#include "model/atom_kit.h"
#include "model/builder.h"
#include "model/model.h"
#include "model/project.h"
#include "shell/test_model_window.h"
#include "testing/test.h"
#include "view/model_rm_widget.h"
#include "view/view_test_support.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSplitter>
#include <QTest>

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
    void views(Model_RM_window& window, Model& model)
    {
        CX_CHECK(window.objectName() == "Model_RM_window" && window.parentWidget()->windowTitle() == "two N.cxm");
        CX_CHECK(model.kit().views().view_count() == 1 && &window.model() == &model);
        // Only the first view shows; the splitter reveals the second.
        CX_CHECK(window.splitter->sizes().value(1) == 0 && window.first_view()->width() > 300);
        window.splitter->setSizes({300, 300});
        QCoreApplication::processEvents();
        CX_CHECK(window.second_view()->width() > 100 && window.second_view()->isVisible());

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
