// The ORCA input file "MyMol.inp" written from a model and the options of a calculation: the
// keyword line with method, dispersion, basis and auxiliary sets, core potentials, solvent and
// accuracy; the SCF, coupled-cluster, optimisation and basis blocks; frozen atoms; the
// coordinates in ångström. Texts from the user pass through input_safe, so that no model name can
// end ORCA's comment and add input.
#pragma once

#include "core/text.h"
#include "quantum/orca_options.h"

namespace CX
{

class Model;

// The whole input file, lines ended by "\n".
Text orca_input(const Model& model, const Orca_options& options);
// One line per atom as nwchem_geometry_text writes it, numbered from 0.
Text orca_geometry_text(const Model& model);

} // namespace CX
