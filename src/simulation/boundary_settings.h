// The periodic box of a model as the boundary-conditions panel and scripts set it: a cube of a
// given edge, or a cube scaled so that the model's mass fills it at a given density, each
// refused with a message when it would make a box without volume; and the cut-offs a box allows.
#pragma once

#include "core/text.h"

namespace CX
{

class Model;

// Why an edge (Å) cannot be taken, or an empty text when it can.
Text box_edge_problem(double edge);
// Gives the model's box three edges of that length, its angles kept; Text for an edge that is
// not above 0.
void set_box_edge(Model& model, double edge);
// Makes the model's box a cube of the length of its first edge, then scales it so that the
// model's mass fills it at the density (g/cm³). A density below the numeric tolerance changes
// nothing; a model without mass (Text) or a box without volume (Text) is refused unchanged.
void set_box_density(Model& model, double density);

// What to say of the density the model's box gives it, when it is legal but no liquid's or
// solid's: above 5 g/cm³ (the edge given squeezes the atoms together), or below 0.001 g/cm³
// (a gas at normal pressure, or an edge far too long). Empty otherwise, and without a box.
Text box_density_caution(Model& model);

// Why the model cannot take a cut-off radius Rm (Å): in a periodic box it must not reach beyond
// half the box's shortest extent, where an atom would meet two images of another. Empty when it
// can; a radius of no_cutoff or longer sets none, which every model takes.
Text cutoff_problem(Model& model, double Rm);
// The same for the cut-off the model's force field sets: what a box just made smaller says of it.
Text force_field_cutoff_problem(Model& model);

} // namespace CX
