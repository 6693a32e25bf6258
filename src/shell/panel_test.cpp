// Panels: their place in the side areas, activation, closing and the fresh instance after it,
// and the model a panel works on.
#include "shell/panel.h"

#include "model/project.h"
#include "shell/main_window.h"
#include "shell/test_support/test_model_window.h"
#include "shell/test_support/widget_support.h"
#include "testing/test.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <vector>

namespace CX
{

namespace
{

class Recording_panel : public Panel
{
public:
    Recording_panel(const Text& name, const Text& side) : Panel(name, side) {}
    void activate(bool on) override { activations.push_back(on); }
    std::vector<bool> activations;
};

class Right_panel : public Recording_panel, public Dynamic_singleton<Right_panel>
{
public:
    Right_panel() : Recording_panel("Right", "right") {}
};

} // namespace

class Panel_test : public Test
{
public:
    Panel_test() : Test("correctness") {}

    void run() override
    {
        Main_window& window = widget_test_main_window();
        window.show();
        places(window);
        end_sub_test();
        singleton(window);
        end_sub_test();
        area_sizes(window);
        end_sub_test();
        models(window);
        end_sub_test();
    }

private:
    void places(Main_window& window)
    {
        const struct {
            const char* side;
            QTabWidget* area;
        } cases[] = {{"left", window.tabWidget_left},
                     {"right", window.tabWidget_right},
                     {"middle", window.tabWidget_middle},
                     {"bottom", window.tabWidget_bottom}};
        for (const auto& c : cases) {
            auto* panel = new Recording_panel(Text("P ") + c.side, c.side);
            CX_CHECK_MSG(c.side, c.area->indexOf(panel) >= 0 &&
                                     c.area->tabText(c.area->indexOf(panel)) == QString("P ") + c.side);
            delete panel;
        }
        // "Left" is no side: the panel stays outside the window, and only activates.
        Recording_panel stray("Stray", "Left");
        CX_CHECK(stray.parentWidget() == nullptr);
        stray.bring_to_front();
        CX_CHECK(stray.activations == std::vector<bool>({true}));

        // Brought to front among several, a panel is the current tab and is activated.
        auto* first = new Recording_panel("First", "left");
        auto* second = new Recording_panel("Second", "left");
        QApplication::processEvents();
        first->activations.clear();
        first->bring_to_front();
        CX_CHECK(window.tabWidget_left->currentWidget() == first);
        CX_CHECK(!first->activations.empty() && first->activations.back());
        // The left area's "x" closes the current panel and keeps the others.
        QMetaObject::invokeMethod(&window, "remove_left_panel");
        CX_CHECK(window.tabWidget_left->count() == 1 && window.tabWidget_left->currentWidget() == second);
        delete second;
    }

    void singleton(Main_window& window)
    {
        Right_panel* panel = Right_panel::instance();
        CX_CHECK(Right_panel::instance() == panel);
        const int tabs = window.tabWidget_right->count();
        panel->bring_to_front();
        panel->close();
        shell_test::let_deletions_happen();
        CX_CHECK(Right_panel::existing() == nullptr && window.tabWidget_right->count() == tabs - 1);
        Right_panel* fresh = Right_panel::instance();
        CX_CHECK(fresh != nullptr && window.tabWidget_right->indexOf(fresh) >= 0);
        // A panel made directly leaves the instance alone when it goes.
        delete new Right_panel;
        CX_CHECK(Right_panel::existing() == fresh);
        delete fresh;
    }

    // A panel is seen whole: the bottom area opens to its height and keeps what the user drags it
    // to, an area dragged shut opens again, the middle area opens to a panel's height and back to
    // the message panes', and a form's own minimum gives way to its controls.
    void area_sizes(Main_window& window)
    {
        QSplitter& splitter = *window.splitter_3;
        const auto bottom_height = [&] { return splitter.sizes().value(1); };
        auto* tall = new Recording_panel("Tall", "bottom");
        (new QVBoxLayout(tall))->addWidget(new QTextEdit);
        tall->layout()->itemAt(0)->widget()->setMinimumHeight(150);
        tall->bring_to_front();
        QApplication::processEvents();
        CX_CHECK_MSG(Text(bottom_height()), bottom_height() >= 150 + window.tabWidget_bottom->tabBar()->height());

        drag(splitter, -60);
        const int dragged = bottom_height();
        auto* low = new Recording_panel("Low", "bottom");
        low->bring_to_front();
        QApplication::processEvents();
        CX_CHECK_MSG(Text(dragged) + " " + Text(bottom_height()), dragged > 0 && bottom_height() == dragged);

        splitter.setSizes({splitter.sizes()[0] + dragged, 0});
        tall->bring_to_front();
        QApplication::processEvents();
        CX_CHECK_EQUAL(bottom_height(), dragged, 0.5);
        delete tall;
        delete low;
        CX_CHECK_EQUAL(bottom_height(), 0, 0.5);

        // In the middle, a panel opens to its natural height, above what the message panes need,
        // and the message panes take only that again once it went.
        auto* lists = new Recording_panel("Lists", "middle");
        (new QVBoxLayout(lists))->addWidget(new QTextEdit);
        lists->layout()->itemAt(0)->widget()->setMinimumHeight(150);
        lists->bring_to_front();
        QApplication::processEvents();
        CX_CHECK_MSG(Text(lists->height()), lists->height() >= lists->sizeHint().height());
        QMetaObject::invokeMethod(&window, "remove_middle_panel");
        shell_test::let_deletions_happen();
        QWidget* page = window.tabWidget_middle->currentWidget();
        CX_CHECK_EQUAL(page->height(), page->minimumSizeHint().height(), 3);

        auto* narrow = new Recording_panel("Narrow", "left");
        (new QHBoxLayout(narrow))->addWidget(new QLabel("A label much wider than the form's own minimum"));
        narrow->setMinimumWidth(40);
        narrow->bring_to_front();
        QApplication::processEvents();
        CX_CHECK(narrow->width() >= narrow->minimumSizeHint().width());
        delete narrow;
    }

    // The user drags the splitter's first handle by dy pixels.
    static void drag(QSplitter& splitter, int dy)
    {
        QSplitterHandle* handle = splitter.handle(1);
        const QPoint middle = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, middle);
        QTest::mouseMove(handle, middle + QPoint(0, dy));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, middle + QPoint(0, dy));
    }

    void models(Main_window& window)
    {
        // No model window: the project's current model, made when there is none.
        CX_CHECK(current_model_window() == nullptr && current_model_widget() == nullptr);
        Model& model = current_model();
        CX_CHECK(&model == &prototype<Project>().current_model());
        auto* model_window = new shell_test::Test_model_window;
        window.add_model_window(model_window, "m.cxm");
        CX_CHECK(current_model_window() == model_window && current_model_widget() == model_window);
        CX_CHECK(&current_model() == &model_window->model());
        shell_test::discard_and_close_all(window);
        shell_test::let_deletions_happen();
    }
};

static Panel_test panel_test;

} // namespace CX
