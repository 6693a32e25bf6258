// The program's own flexible SPC water of a model: the eight parameters of the intramolecular
// potential that its main interaction holds, checked before they are taken, and the two complete parameter sets
// "Toukan-Rahman" (K. Toukan, A. Rahman, Phys. Rev. B 31, 2643 (1985)) and "Nikitin", which also
// set the charges of the water atoms and the van der Waals pairs of the water types OW and HW in
// the model's force field. Lengths in Å, energies in kcal/mol.
#pragma once

#include "core/text.h"

#include <vector>

namespace CX
{

class Conventional_interactions;
class Model;

struct Flexible_water_parameters {
    double rho = 0;    // Morse steepness, 1/Å
    double a = 0;      // Morse force constant, kcal/(mol·Å²)
    double b = 0;      // H-H stretch constant, kcal/(mol·Å²)
    double c = 0;      // O-H/H-H coupling, kcal/(mol·Å²)
    double d = 0;      // O-H/O-H coupling, kcal/(mol·Å²)
    double ReqvOH = 0; // reference O-H length
    double ReqvHH = 0; // reference H-H length
    double RlimOH = 0; // O-H length beyond which the Morse term turns harmonic
};

// The names of the parameter sets, in the order a panel offers them.
const std::vector<Text>& flexible_water_models();

// Why the parameters make no potential (a steepness that is not above 0 gives no well depth, and a
// harmonic limit not beyond the O-H reference leaves the two branches without a common slope), or
// an empty text when they can be taken.
Text flexible_water_problem(const Flexible_water_parameters& p);

// The main interaction of the model as the holder of the water parameters; Text when it has none.
Conventional_interactions& water_interaction(Model& model);

Flexible_water_parameters flexible_water_parameters(const Conventional_interactions& interaction);
// Takes the parameters and renews the well depth and the limit factor from them; from then on
// every water of the model, those typed as the force field's water too, has this model's terms.
// Text with the problem, nothing changed, when they make no potential.
void set_flexible_water_parameters(Conventional_interactions& interaction, const Flexible_water_parameters& p);

// Applies the named set to the model: charges of the atoms of types OW and HW, the van der Waals
// pairs (OW, OW), (HW, HW), (OW, HW) and (HW, OW) in double and single precision, and the eight
// parameters. Flaw for an unknown name; Text, nothing changed, when the force field has no types
// OW and HW or the model no main interaction.
void apply_flexible_water_model(Model& model, const Text& name);

} // namespace CX
