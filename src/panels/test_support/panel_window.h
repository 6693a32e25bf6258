// For the simulation panels' widget tests: the main window shown with one model window over a
// box of water, the model every run of a panel acts on.
#pragma once

#include "forcefield/test_support/water_box.h"
#include "model/model.h"
#include "shell/main_window.h"
#include "shell/test_support/test_model_window.h"

#include <QAction>
#include <QToolButton>

namespace CX::panel_test
{

// Shows the window with a new model window named "water.cxm" over the given number of waters
// (none leaves the model empty); the model.
inline Model& show_water_window(Main_window& window, int waters)
{
    window.show();
    auto* model_window = new shell_test::Test_model_window;
    window.add_model_window(model_window, "water.cxm");
    Model& model = model_window->model();
    if (waters > 0)
        make_water_box(model, waters);
    return model;
}

// The idle controls of a panel that offers Run alone: Run on; Stop, Tune and Start off; no run.
inline bool run_alone_is_enabled(const Main_window& window)
{
    return !window.running && window.toolButton_Run->isEnabled() && window.action_run->isEnabled() &&
           !window.toolButton_Stop->isEnabled() && !window.action_stop->isEnabled() &&
           !window.toolButton_Tune->isEnabled() && !window.action_tune->isEnabled() &&
           !window.toolButton_Start->isEnabled() && !window.action_start->isEnabled();
}

} // namespace CX::panel_test
