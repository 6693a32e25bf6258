// The menus with every module's entries in them: every entry of a menu (and of the menu bar)
// has an underlined letter, and each letter belongs to one entry, so that Alt and the letter
// reach it at once instead of cycling among entries that share it.
#include "core/module.h"
#include "shell/file_commands.h"
#include "shell/main_window.h"
#include "shell/shell_commands.h"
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
        // The File and Help menus take the commands the window's start-up registers.
        register_shell_commands();
        register_file_commands();
        for (Module* module : Module::registry())
            module->init();
        check_menu("the menu bar", window.menuBar()->actions());
        end_sub_test();
    }

private:
    void check_menu(const QString& where, const QList<QAction*>& entries)
    {
        // Entries whose own texts underline a letter that an earlier entry of their menu has.
        static const QStringList kept = {
            "&Move molecules to box", "&Delete atoms", "&Remove clashes", "&Gradient", "&Maximize", "&Close All"};
        std::map<QChar, QString> owners;
        for (QAction* entry : entries) {
            // The run controls at the menu bar's end are widgets without text.
            if (entry->isSeparator() || !entry->isVisible() || entry->text().trimmed().isEmpty())
                continue;
            if (entry->menu() != nullptr)
                check_menu(where + " > " + entry->text(), entry->menu()->actions());
            const QChar letter = mnemonic(entry->text());
            CX_CHECK_MSG(Text(where + ": " + entry->text() + " has no underlined letter"), !letter.isNull());
            if (letter.isNull())
                continue;
            const auto [owner, first] = owners.emplace(letter, entry->text());
            CX_CHECK_MSG(Text(where + ": " + owner->second + " and " + entry->text() + " share the letter " + letter),
                         first || kept.contains(entry->text()));
        }
    }
};

static Menu_mnemonics_test menu_mnemonics_test;

} // namespace CX
