// The developer's "&Test" menu in the window: its entries in developer mode only, and the demo
// suite run from it.
#include "testing/test.h"
#include "core/module.h"
#include "shell/main_window.h"
#include "shell/test_support/widget_support.h"
#include "testing/test_module.h"
#include "testing/test_suite.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <vector>

namespace CX
{

namespace
{

QMenu* find_menu(Main_window& window, const QString& title)
{
    for (QAction* action : window.menuBar()->actions())
        if (action->menu() != nullptr && action->menu()->title() == title)
            return action->menu();
    return nullptr;
}

} // namespace

class Test_menu_test : public Test
{
public:
    Test_menu_test() : Test("correctness") {}

    void run() override
    {
        Main_window& window = widget_test_main_window();
        const Qt_interface_scope interface;
        const bool was_developer = developer_mode;
        const int commands = Test_module::instance().commands.size();

        developer_mode = false;
        Test_module::instance().init();
        CX_CHECK(find_menu(window, "&Test") == nullptr);
        end_sub_test();

        developer_mode = true;
        Test_module::instance().init();
        developer_mode = was_developer;
        QMenu* menu = find_menu(window, "&Test");
        CX_CHECK(menu != nullptr);
        if (menu == nullptr)
            return;
        QStringList entries;
        for (QAction* action : menu->actions())
            entries << (action->isSeparator() ? "-" : action->text());
        CX_CHECK(entries == QStringList({"&Correctness", "&Performance", "&Demo", "&Temporary", "-", "&All"}));
        CX_CHECK(menu->actions()[0]->shortcut() == QKeySequence("Ctrl+T"));
        CX_CHECK(Test_module::instance().commands.size() == commands + 5);
        end_sub_test();

        // The demo entry runs the demo suite; here the suite holds only the example test, whose two
        // checks pass (the whole suite runs long simulations).
        Test& example = *Test_suite::find_test("Example_test");
        std::vector<Own<Test_suite>>& suites = Test_suite::registry();
        Own<Test_suite>& demo = *std::find_if(suites.begin(), suites.end(),
                                              [](const Own<Test_suite>& suite) { return suite().name() == "demo"; });
        Own<Test_suite> whole(demo);
        demo = Own<Test_suite>(new Test_suite("demo", &Test_suite::default_output()));
        demo().add(example);
        const Test_totals before = test_totals();
        menu->findChild<QAction*>("Demo")->trigger();
        demo = whole;
        // The next run of this test starts without the menu.
        delete menu;
        CX_CHECK_EQUAL(test_totals().passed - before.passed, 2, 0.5);
        CX_CHECK(test_totals().failed == before.failed && test_totals().suites_run == before.suites_run + 1);
        end_sub_test();
    }
};

static Test_menu_test test_menu_test;

} // namespace CX
