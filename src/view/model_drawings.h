// Binds a model to its 3-D views: its atom and bond prototypes get one prototype drawing per
// view, in view order, so that every atom and bond made afterwards is drawn in each view, and
// the atoms and bonds that come without drawings (those the model already holds, or that a
// file reader or another model hands over) get theirs from the prototypes (bonds in Ball and
// Stick).
#pragma once

#include <initializer_list>

namespace CX
{

class Model;
class OpenRMWidget;

void add_drawings(Model& model, std::initializer_list<OpenRMWidget*> views);
void add_missing_drawings(Model& model);
// Draws the model in the view that comes at `index` (after those drawn so far) as its first view
// draws it: the prototypes and every atom and bond drawn there get a drawing in the new view with
// the same style, own colour, visibility and tessellation; those that have it already are left
// as they are. For a view shown later than the first.
void add_drawings_like_first(Model& model, OpenRMWidget& view, int index);
// Puts every drawing of the model's atoms and bonds where its atoms are now: for work that moves
// atoms without telling each move (minimisers, simulations) and says so once at the end.
void renew_drawn_positions(Model& model);

} // namespace CX
