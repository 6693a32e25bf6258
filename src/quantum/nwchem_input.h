// The NWChem input file "!task.nw" written from a model and the options of a calculation: head,
// geometry, basis and core potentials, the method blocks, the charge fit, the optimisation driver
// and the task lines. Coordinates in ångström. Texts from the user pass through input_safe, so
// that no model name can add a directive (NWChem's "task shell" would run a command).
#pragma once

#include "core/text.h"
#include "quantum/nwchem_options.h"

namespace CX
{

class Model;

// The whole input file, lines ended by "\n".
Text nwchem_input(const Model& model, const Nwchem_options& options);
// One line per atom: the symbol right-aligned in 7 columns, x, y and z with 8 decimals in 12
// columns, then "   # " and the atom's number counted from 1.
Text nwchem_geometry_text(const Model& model);

} // namespace CX
