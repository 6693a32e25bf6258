// Binds a model to its 3-D views: its atom and bond prototypes get one prototype drawing per
// view, in view order, so that every atom and bond made afterwards is drawn in each view, and
// the atoms and bonds it already holds without drawings get theirs at once (bonds in Ball and
// Stick).
#pragma once

#include <initializer_list>

namespace CX
{

class Model;
class OpenRMWidget;

void add_drawings(Model& model, std::initializer_list<OpenRMWidget*> views);

} // namespace CX
