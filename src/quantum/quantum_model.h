// What the input writers read of a model's atoms: element rows, frozen atoms and the first
// atom of each element.
#pragma once

#include "core/text.h"
#include "model/element.h"

#include <vector>

namespace CX
{

class Atom;
class Model;

// The element's row of the element table (its atomic number for a real element).
int element_row(const Element& element);
// The indices (from 0) of the frozen atoms, ascending.
std::vector<int> frozen_atoms(const Model& model);
// One line per atom: a blank, the symbol right-aligned in 7 columns, a blank, x, y and z
// (ångström) with 8 decimals in 12 columns each, then "   # " and the atom's number, counted
// from first_number.
Text atom_lines(const Model& model, int first_number);

} // namespace CX
