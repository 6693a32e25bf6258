// The menus with every module's entries in them: each letter underlined in a menu (or in the
// menu bar) belongs to one entry, so that Alt and the letter reach it at once instead of
// cycling among entries that share it.
#include "core/module.h"
#include "shell/main_window.h"
#include "shell/test_support/widget_support.h"
#include "testing/test.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>

#include <map>

namespace CX
{

namespace
{

// The letter after the first single "&", lower case; none for a text without one.
QChar mnemonic(const QString& text)
{
    for (int i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '&') {
            if (text[i + 1] != '&')
                return text[i + 1].toLower();
            ++i;
        }
    return {};
}

} // namespace

class Menu_mnemonics_test : public Test
{
public:
    Menu_mnemonics_test() : Test("correctness") {}

    void run() override
    {
        Main_window& window = widget_test_main_window();
        const Qt_interface_scope interface;
        // The base module needs the file commands the window's start-up registers: its File
        // menu is left out here.
        for (Module* module : Module::registry())
            if (module->place != 90)
                module->init();
        QList<QAction*> menus = window.menuBar()->actions();
        check_menu("the menu bar", menus);
        for (QAction* menu : menus)
            if (menu->menu() != nullptr)
                check_menu(menu->text(), menu->menu()->actions());
        end_sub_test();
    }

private:
    void check_menu(const QString& where, const QList<QAction*>& entries)
    {
        // Entries whose names share a letter of old, which users' habits keep.
        static const QStringList kept = {"&Move molecules to box", "&Delete atoms", "&Remove clashes", "&Gradient",
                                         "&Maximize"};
        std::map<QChar, QString> owners;
        for (QAction* entry : entries) {
            const QChar letter = mnemonic(entry->text());
            if (entry->isSeparator() || !entry->isVisible() || letter.isNull())
                continue;
            const auto [owner, first] = owners.emplace(letter, entry->text());
            CX_CHECK_MSG(Text(where + ": " + owner->second + " and " + entry->text() + " share the letter " + letter),
                         first || kept.contains(entry->text()));
        }
    }
};

static Menu_mnemonics_test menu_mnemonics_test;

} // namespace CX
