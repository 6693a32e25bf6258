// One energy minimisation of a model as the optimisation panel (and whoever drives it) sets it
// up: the settings with their defaults, the minimiser built from them, and the result line and
// log record written when the run ends. Energies in kcal/mol, gradients in kcal/(mol·Å).
#pragma once

#include "core/text.h"
#include "simulation/minimizer.h"

#include <memory>

namespace CX
{

class Model_adapter;

struct Minimization_settings {
    Minimizer::Type method = Minimizer::Hybrid_Liu_Storey_conjugate_descent;
    // 0: stop when the gradient, step and function conditions all hold; 1: when any holds.
    int stop_logic = 0;
    // 1: quadratic/cubic interpolation; 0: bracketing and Brent. Brent is used whatever is set
    // while the ad hoc parameters are on.
    int line_search = 1;
    double bracketing = 2;
    double scale = 1;
    double gradient_tolerance = 0.000001;
    double step_tolerance = 0.0000001;
    double function_tolerance = 0.00000001;
    // 0 keeps the minimiser's own limit of 100.
    int iterations = 100;
};

// The method of its label as the optimisation panel offers it ("PR - Polak Ribiere"); a Flaw
// "Wrong simulation method - <label>" for another label.
Minimizer::Type minimization_method(const Text& label);
// 1 for "Cubic", 0 for "Brent"; a Flaw "Wrong Line search type." for another text.
int line_search_of(const Text& name);

// The minimiser over the adapter with the settings (its constructor evaluates the energy once).
std::unique_ptr<Gradient_minimizer> make_minimizer(Model_adapter& adapter, const Minimization_settings& settings);

// " E = <value>      Grad = <measure>      Iter = <n>      <stop reason>     <seconds> sec   "
Text minimization_result_line(const Minimizer& minimizer, double seconds);
// The record for the log: the model's file, energy (15 digits), gradient, step and function
// measures, iterations, the stop reason with the seconds, and the counts of calls by kind.
Text minimization_record(const Text& file_name, Minimizer& minimizer, double seconds);

} // namespace CX
