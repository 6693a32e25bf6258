// The options of an NWChem calculation as the NWChem panel shows them, with the item lists of its
// choices and the four questions the input writer asks of them. Scripts and tests fill the
// record directly; the panel fills it from its form. Lengths in ångström.
#pragma once

#include "core/text.h"

#include <vector>

namespace CX
{

struct Nwchem_options {
    // "Energy", "Electrostatics" or "Optimize".
    Text run_type = "Energy";
    // The name of the page of run-type options shown, normally the run type.
    Text page = "Energy";
    Text method = "DFT";
    Text functional = "pbe0";
    // The D3 box is checked (it counts only for functionals that take D3).
    bool D3 = true;
    Text basis = "def2-svpd";
    // "Normal", "Accurate" or "Fast".
    Text accuracy = "Normal";
    int charge = 0;
    // Unpaired electrons.
    int open = 0;
    bool UHF = false;
    bool SBKJC = false;
    bool COSMO = false;
    double dielectric = 78.4;
    // The charge fit of the electrostatics run.
    double probe = 0.55;
    double range = 3.5;
    double spacing = 0.15;
    double factor = 1;
    bool restrain = false;
    // The harmonic restraint is chosen, else the hyperbolic one; strengths in atomic units.
    bool harmonic = true;
    double harmonic_strength = 1;
    double hyperbolic_strength = 0.1;
    bool zero_H = true;
    // The optimisation: gradient tolerance as typed (Hartree / Bohr) and the step limit.
    Text gradient = "1e-07";
    int max_steps = 2000;
    // A parallel run is asked for, with this number of processes.
    bool parallel = false;
    int processes = 1;
};

// The items of the panel's lists, in display order.
const std::vector<const char*>& nwchem_run_types();
const std::vector<const char*>& nwchem_methods();
const std::vector<const char*>& nwchem_functionals();
const std::vector<const char*>& nwchem_basis_sets();
const std::vector<const char*>& nwchem_accuracies();

// The operation word of the task lines: "energy", "property", "optimize" or "error".
Text nwchem_operation_keyword(const Nwchem_options& options);
// The convergence word of the driver block: "LOOSE", "DEFAULT", "TIGHT" or "error".
Text nwchem_convergence_keyword(const Nwchem_options& options);
// True for the functionals that take the D3 dispersion correction.
bool nwchem_D3_applicable(const Text& functional);
// "spherical" for the def2, correlation-consistent and sbsse sets, else "cartesian".
Text nwchem_basis_kind(const Text& basis);

// The proposed number of processes from the machine's cores and hardware threads: threads - 1
// when they are equal, else cores + (threads - cores) / 2; at least 1.
int nwchem_default_processes(int cores, int threads);

} // namespace CX
