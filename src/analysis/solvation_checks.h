// The solvation checks: the implicit-solvent energy of amino-acid residues and of their side-chain
// analogues, each relative to a reference model, written beside measured transfer free energies
// (cyclohexane to water, vapour to water; kcal/mol) so that parameter sets can be compared.
// The checks work on a model of their own; the user's models and the project stay as they are.
#pragma once

#include "core/text.h"

namespace CX
{

class Model;
struct Solvation_settings;

// Loads the force field of that name into the model, strips atoms without a force-field type
// quietly and evaluates the potential of its main interaction, which leaves its energy terms
// (kcal/mol) there to read.
void calculate_energy_terms(Model& model, const Text& force_field);

// The residues of the amino-acid folder against Gly: writes report_prefix() + "check_<force
// field>.xls". A row whose file is missing or cannot be read says "failed" instead of an energy, and
// one warning names all such files. Returns the number of such rows; Text when the table cannot be
// written.
// The check's model takes the solvation settings given.
int check_residue_solvation(const Text& force_field, const Solvation_settings& settings);

// The side-chain analogues of the tests' AARes folder against H2: writes report_prefix() +
// "check_AARes_<force field>.xls", as above.
int check_side_chain_solvation(const Text& force_field, const Solvation_settings& settings);

} // namespace CX
