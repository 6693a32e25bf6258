// Helpers of the building panels' tests: a fresh current model in the project, the fine types the residue files name,
// and the panels' pictures.
#pragma once

#include "core/module.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "forcefield/atom_matching.h"
#include "model/model.h"
#include "model/project.h"
#include "model/test_support/current_model.h"
#include "shell/main_window.h"
#include "shell/test_support/test_model_window.h"
#include "shell/test_support/widget_support.h"
#include "testing/recording_user.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <set>

namespace CX::panel_test
{

using CX::Recording_user;

using CX::Current_model;

// The main window shown, and the fine types and residue templates installed.
inline void start()
{
    widget_test_main_window().show();
    Atom_matching::fill_tables();
}

// The modules at the places given, initialised into the window's menus (a Qt_interface_scope
// must live).
inline void install_modules(const std::set<int>& places)
{
    for (Module* module : Module::registry())
        if (places.count(module->place) == 1)
            module->init();
}

// The entry of the main window's menu; null when missing.
inline QAction* menu_action(const QString& menu, const QString& entry)
{
    for (QAction* top : widget_test_main_window().menuBar()->actions())
        if (top->text() == menu && top->menu() != nullptr)
            for (QAction* action : top->menu()->actions())
                if (action->text() == entry)
                    return action;
    return nullptr;
}

// Triggers the menu entry; false when it is missing.
inline bool trigger(const QString& menu, const QString& entry)
{
    QAction* action = menu_action(menu, entry);
    if (action != nullptr)
        action->trigger();
    return action != nullptr;
}

inline void picture(QWidget& panel, const char* name)
{
    // The layouts that changed since the last events (no event loop runs in tests).
    QCoreApplication::processEvents();
    panel.resize(panel.sizeHint().expandedTo(panel.size()));
    shell_test::save_picture(panel, name);
}

} // namespace CX::panel_test
