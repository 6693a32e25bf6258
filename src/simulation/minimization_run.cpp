/*
 * Turns the choices made for an energy minimisation into a Gradient_minimizer and its outcome into
 * text. Chosen names are first translated into a type and a line search number, and make_minimizer
 * then hands the one adapter over both as the function and as its coordinates. The type and the
 * iteration limit are not applied here, as conjugate_gradient takes them as arguments. The two
 * texts read the state the run left behind, while the seconds come from the caller.
 */
#include "simulation/minimization_run.h"

#include "core/dbc.h"
#include "forcefield/force_field.h"
#include "simulation/model_adapter.h"

namespace CX
{

Minimizer::Type minimization_method(const Text& label)
{
    // The whole label is compared, so a bare code such as PR is refused.
    for (int i = 0; i < Minimizer::type_count; ++i)
        if (label == Minimizer::type_label(static_cast<Minimizer::Type>(i)))
            return static_cast<Minimizer::Type>(i);
    CX_FLAW("Wrong simulation method - " + label);
}

int line_search_of(const Text& name)
{
    if (name == "Cubic")
        return 1;
    if (name == "Brent")
        return 0;
    CX_FLAW("Wrong Line search type.");
}

std::unique_ptr<Gradient_minimizer> make_minimizer(Model_adapter& adapter, const Minimization_settings& settings)
{
    // The stop logic and the three tolerances given here last only until the settings replace them
    // below. The bracketing factor also becomes the first t_, from which the line searches start.
    auto minimizer = std::make_unique<Gradient_minimizer>(adapter, adapter, 1, 1, 1, settings.bracketing, 100, 1,
                                                          0.0001, 0.0002, 0.0001);
    minimizer->stop_logic = settings.stop_logic;
    minimizer->line_search = adapter.ad_hoc_parameters() ? 0 : settings.line_search;
    minimizer->set_bracket_ratio(1.618034);
    minimizer->set_gradient_tolerance(settings.gradient_tolerance);
    minimizer->scale = settings.scale;
    minimizer->set_step_tolerance(settings.step_tolerance);
    minimizer->set_function_tolerance(settings.function_tolerance);
    return minimizer;
}

Text minimization_result_line(const Minimizer& minimizer, double seconds)
{
    const Text gap = "     ";
    return " E = " + Text(minimizer.value()) + gap + " Grad = " + Text(minimizer.gradient_measure()) + gap +
           " Iter = " + Text(minimizer.iteration_count()) + gap + " " + minimizer.stop_reason() + gap + Text(seconds) +
           " sec   ";
}

Text minimization_record(const Text& file_name, Minimizer& minimizer, double seconds)
{
    Text record = file_name + "\n" + "Energy " + Text(minimizer.value(), 15) + "  Gradient " +
                  Text(minimizer.gradient_measure(), 3) + " Step " + Text(minimizer.step_measure(), 3) + " Function " +
                  Text(minimizer.function_measure(), 3) + " Iteration " + Text(double(minimizer.iteration_count()), 3) +
                  "\n" + minimizer.stop_reason() + "   " + Text(seconds) + " sec\n" + "Call: ";
    // The pairs are written in this order, and the last text closes the sentence.
    const std::pair<int, const char*> calls[] = {
        {minimizer.function_calls(), " function, "},     {minimizer.gradient_calls(), " gradient, "},
        {minimizer.bracketing_calls(), " bracketing, "}, {minimizer.Brent_calls(), " Brent, "},
        {minimizer.quadratic_calls(), " quadratic, "},   {minimizer.cubic_calls(), " cubic, "},
        {minimizer.other_calls(), " others. "}};
    for (const auto& [count, what] : calls)
        record += Text(count) + what;
    return record;
}

} // namespace CX
