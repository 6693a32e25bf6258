// The energy measurements of the Analyse menu on a model's interaction set: the potential energy
// with its terms, the intermolecular energy, the relative gradient from the forces and from finite
// differences of the energy, and the Lennard-Jones long-range corrections. Energies in kcal/mol,
// gradients in kcal/(mol·Å). Each reports to the user and returns what it measured.
#pragma once

#include "core/text.h"

#include <functional>

namespace CX
{

class Model;

// "E kcal/mol, E·4.184 kJ/mol, E·0.001593601 Hartrees, E·503.222717 K" after the head.
Text energy_units_text(const Text& head, double E);

// The interaction set's report of its terms with the time taken, then the energy in four units.
double energy_report(Model& model);
// The van der Waals, electrostatic and induction parts between molecules, then their sum.
double intermolecular_energy_report(Model& model);
// |F| over the atoms that are not frozen, divided by 3N (N counts every atom): the status line
// and the information show it with the time taken. A model without atoms gives 0 and says so.
double gradient_report(Model& model);
// The same measure from forward differences of the energy (step sqrt_tolerance Å) along each
// axis of each free atom: 3·(free atoms) + 1 evaluations, with progress shown. The atoms end
// where they were. Returns a negative number, and says so, when stop_requested broke it off.
double numerical_gradient_report(Model& model, const std::function<bool()>& stop_requested = {});
// Returns the energy correction (kcal/mol); the pressure correction (atm) goes to the report.
double lj_corrections_report(Model& model);

} // namespace CX
