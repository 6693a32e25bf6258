// The main window: its menus, tool bars, panes and run controls, the side areas, and the model
// windows with their tabs kept in step with the project's current model, and the empty area
// after the last one closed.
#include "shell/main_window.h"

#include "shell/test_support/seen_widgets.h"
#include "shell/test_support/test_model_window.h"
#include "shell/test_support/widget_support.h"
#include "testing/test.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>

namespace CX
{

class Main_window_test : public Test
{
public:
    Main_window_test() : Test("correctness") {}

    void run() override
    {
        // The window may have served other tests of this process: it is shown afresh.
        Main_window& window = widget_test_main_window();
        static int runs = 0;
        const QString run_mark = QString::number(++runs);
        QToolBar* empty = window.tool_bar("Empty " + run_mark);
        window.hide();
        window.show();
        QApplication::processEvents();
        CX_CHECK(empty->isHidden());

        menus_and_tool_bars(window);
        end_sub_test();
        panes_and_run_controls(window);
        end_sub_test();
        only_window_closed(window);
        end_sub_test();
        model_windows(window);
        end_sub_test();
        const Text unseen_main_window = shell_test::unseen_parts(window, "main_window");
        CX_CHECK_MSG(unseen_main_window, unseen_main_window.size() == 0);
        end_sub_test();
    }

private:
    void menus_and_tool_bars(Main_window& window)
    {
        QStringList titles;
        for (QAction* action : window.menuBar()->actions())
            if (action->menu() != nullptr)
                titles << action->menu()->title();
        CX_CHECK(titles.mid(0, 12) == QStringList({"&File", "&Edit", "&View", "&Build", "&Select", "&Analyse",
                                                   "&Compute", "&Tools", "Setti&ngs", "&Window", "&Help", "        "}));
        CX_CHECK(window.menu("&File") == window.menu_File);
        const QString title = "File " + QString::number(window.menuBar()->actions().size());
        QMenu* added = window.menu(title);
        CX_CHECK(added != window.menu_File && window.menuBar()->actions().last() == added->menuAction());
        CX_CHECK(window.menu(title) == added);

        QStringList bars;
        for (QToolBar* bar : window.tool_bars)
            bars << bar->windowTitle();
        CX_CHECK(bars.mid(0, 10) == QStringList({"Fast View", "User", "Analyse", "File", "Select", "Edit", "Build",
                                                 "Windows", "Help", "Compute"}));
        CX_CHECK(window.toolBarArea(window.tool_bar("Fast View")) == Qt::RightToolBarArea);
        CX_CHECK(window.toolBarArea(window.tool_bar("Compute")) == Qt::LeftToolBarArea);
        const int bar_count = window.tool_bars.size();
        QToolBar* extra = window.tool_bar("Extra " + title);
        CX_CHECK(window.toolBarArea(extra) == Qt::TopToolBarArea && window.tool_bar("Extra " + title) == extra);
        CX_CHECK(window.tool_bars.size() == bar_count + 1);
    }

    void panes_and_run_controls(Main_window& window)
    {
        QStringList pages;
        for (int i = 0; i < window.tabWidget_middle->count(); ++i)
            pages << window.tabWidget_middle->tabText(i);
        CX_CHECK(pages == QStringList({"Log", "Warn", "Info"}));
        CX_CHECK(window.tabWidget_left->count() == 0 && window.tabWidget_right->count() == 0);
        CX_CHECK(window.tabWidget_bottom->count() == 0);
        CX_CHECK(window.findChild<QLabel*>("status") == window.status_label);
        CX_CHECK(window.findChild<QMdiArea*>("MDI_panel") == window.mdi_area);
        // The message panes scroll: they open to what the Info page's buttons need, no more.
        CX_CHECK(window.tabWidget_middle->currentWidget() == window.tab_Info);
        CX_CHECK_EQUAL(window.tab_Info->height(), window.tab_Info->minimumSizeHint().height(), 3);
        CX_CHECK_EQUAL(window.splitter_3->sizes().value(1), 0, 0.5);
        bool all_disabled = true;
        for (QAction* action : {window.action_stop, window.action_back, window.action_tune, window.action_run,
                                window.action_start, window.action_forward, window.action_pause})
            all_disabled = all_disabled && !action->isEnabled() && window.menuBar()->actions().contains(action);
        CX_CHECK(all_disabled && !window.toolButton_Stop->isEnabled() && window.trajectory_slider->isHidden());
        // The middle area's "x" leaves the built-in pages alone.
        window.tabWidget_middle->setCurrentWidget(window.tab_Log);
        QMetaObject::invokeMethod(&window, "remove_middle_panel");
        CX_CHECK_EQUAL(window.tabWidget_middle->count(), 3, 0.5);
        window.tabWidget_middle->setCurrentWidget(window.tab_Info);
        const Main_window_user_scope messages;
        window.toolButton_Info->click();
        CX_CHECK(!window.info->toPlainText().isEmpty());
        window.toolButton_Clear->click();
        CX_CHECK(window.info->toPlainText().isEmpty());
    }

    // The area shows its background again once its only model window went, deleted while shown
    // as a closing model deletes its window: the tab bar, left without tabs, must not activate
    // the dying window, which would leave the area without updates, black. In its own process
    // this is the program's first window, whose tab id 0 is what an empty bar's current index
    // (-1) reads as.
    void only_window_closed(Main_window& window)
    {
        window.add_model_window(new shell_test::Test_model_window, "only.cxm");
        QApplication::processEvents();
        delete window.mdi_area->subWindowList().value(0);
        QApplication::processEvents();
        QWidget* area = window.mdi_area->viewport();
        const QImage shown = window.grab().toImage();
        const QColor middle = shown.pixelColor(area->mapTo(&window, area->rect().center()));
        CX_CHECK_MSG(middle.name().toLatin1().constData(),
                     area->updatesEnabled() && middle == window.mdi_area->background().color());
    }

    void model_windows(Main_window& window)
    {
        CX_CHECK(window.model_tab_bar->count() == 0);
        auto* first = new shell_test::Test_model_window;
        window.add_model_window(first, "/tmp/one/a.b.cxm");
        CX_CHECK(window.splash_label == nullptr);
        CX_CHECK(window.model_tab_bar->tabText(0) == "a.b");
        auto* second = new shell_test::Test_model_window;
        window.add_model_window(second, "/tmp/two/a.b.cxm");
        CX_CHECK(window.model_tab_bar->count() == 2 && window.model_tab_bar->tabText(1) == "a.b");

        // Choosing a tab activates its window and makes its model current, and back.
        window.model_tab_bar->setCurrentIndex(0);
        CX_CHECK(window.current_sub_window_widget() == first);
        CX_CHECK(&prototype<Project>().current_model() == &first->model());
        window.mdi_area->setActiveSubWindow(window.tab_of_window.key(window.model_tab_bar->tabData(1).toInt()));
        CX_CHECK(window.model_tab_bar->currentIndex() == 1);
        CX_CHECK(&prototype<Project>().current_model() == &second->model());

        // Ids are never reused: after the first window closes, a new one gets a new id.
        const int first_id = window.model_tab_bar->tabData(0).toInt();
        window.mdi_area->subWindowList(QMdiArea::CreationOrder).first()->close();
        shell_test::let_deletions_happen();
        CX_CHECK(window.model_tab_bar->count() == 1 && !window.window_of_tab.contains(first_id));
        auto* third = new shell_test::Test_model_window;
        window.add_model_window(third, "c.cxm");
        CX_CHECK(window.model_tab_bar->tabData(1).toInt() > window.model_tab_bar->tabData(0).toInt());
        CX_CHECK(window.window_of_tab.size() == 2 && window.tab_of_window.size() == 2);

        shell_test::discard_and_close_all(window);
        shell_test::let_deletions_happen();
        CX_CHECK(window.model_tab_bar->count() == 0 && window.mdi_area->subWindowList().isEmpty());
        CX_CHECK(window.splash_label == nullptr);
    }
};

static Main_window_test main_window_test;

} // namespace CX
