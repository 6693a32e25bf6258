// The graphic program's way to make a new model: the model is added to the project as in the
// console modes and, unless the program was started with "-noGL", shown in a model window of
// the main window with its two 3-D views.
#pragma once

#include "simulation/new_model.h"

namespace CX
{

class Model;

class New_model_Qt : public New_model_impl
{
public:
    New_model_impl* clone() const override { return new New_model_Qt; }
    void create(const Text& name) override;

    // The model's window, tabbed under the name's base name; the model takes the name as its
    // file name. Nothing under "-noGL".
    static void make_model_window(Model& model, const Text& name);
};

// Registers the graphic services of the 3-D view: the command that turns a view to look along
// the Z axis, and the rule that finds the focused view of a model.
void register_view_services();

} // namespace CX
