// The options of an ORCA calculation as the ORCA panel shows them, with the item lists of its
// choices, the basis sets offered for a method and functional, and the D3 test. Scripts and
// tests fill the record directly; the panel fills it from its form.
#pragma once

#include "core/text.h"

#include <vector>

namespace CX
{

struct Orca_options {
    // "Energy" or "Optimize"; the page of run-type options shown, normally the run type.
    Text run_type = "Energy";
    Text page = "Energy";
    // The optimisation: gradient tolerance as typed (Hartree / Bohr) and the step limit.
    Text gradient = "1e-06";
    int max_steps = 2000;
    Text method = "DFT";
    Text functional = "PBE0";
    bool D3 = true;
    // Becke-Johnson damping of D3, else zero damping.
    bool BJ = true;
    Text basis = "Def2-SVP";
    // "Normal", "Accurate" or "Fast".
    Text accuracy = "Normal";
    bool KDIIS = false;
    bool very_slow_convergence = false;
    bool slow_convergence = false;
    // Stuttgart-Dresden core potentials (counted only while the panel offers them).
    bool Stuttgart_Dresden = true;
    int charge = 0;
    bool UHF = false;
    // Unpaired electrons; the multiplicity is one more.
    int open = 0;
    bool COSMO = false;
    Text solvent = "Water";
    // SCF iterations, memory (MB) and processes.
    int max_iterations = 500;
    double memory = 2000;
    int processes = 1;
};

// The items of the panel's lists, in display order.
const std::vector<const char*>& orca_run_types();
const std::vector<const char*>& orca_methods();
const std::vector<const char*>& orca_functionals();
const std::vector<const char*>& orca_solvents();
const std::vector<const char*>& orca_accuracies();

// The basis sets offered for the method, the functional (counted when the method is "DFT") and
// the Stuttgart-Dresden choice, in display order.
std::vector<const char*> orca_basis_sets(const Text& method, const Text& functional, bool Stuttgart_Dresden);
// True for the functionals that take the D3 dispersion correction.
bool orca_D3_applicable(const Text& functional);

} // namespace CX
