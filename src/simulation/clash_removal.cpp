/*
 * Runs a short minimisation of a model's energy and reports on it. remove_clashes_report turns
 * away a model in which nothing may move, then calls remove_clashes, which prepares the model,
 * drives the minimiser, writes the log record and returns the figures for the status line. The
 * minimiser's hook is a plain function and cannot carry the caller's stop function, so a
 * thread-local pointer hands it over for the length of the run.
 */
#include "simulation/clash_removal.h"

#include "core/logger.h"
#include "core/stopwatch.h"
#include "core/user.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "simulation/minimizer.h"
#include "simulation/model_adapter.h"

namespace CX
{

namespace
{

constexpr int clash_iterations = 20;

// The run in progress on this thread, for the minimiser's plain-function hook.
thread_local const std::function<bool()>* run_stop_requested = nullptr;

// The minimiser calls this during the run; a true answer from the caller's function ends the run
// through user_break.
void show_iteration(Minimizer& minimizer)
{
    user().status("Removing clashes: iteration " + Text(minimizer.iteration_count()) + " of " +
                  Text(clash_iterations) + ", E = " + Text(minimizer.value()) + " kcal/mol");
    user().clock();
    // Two empty cases are tested before the call: no run linked, and the default stop_requested,
    // an empty std::function that would throw when called.
    if (run_stop_requested != nullptr && *run_stop_requested && (*run_stop_requested)())
        minimizer.user_break();
}

// Clears the hook's link to the run also when the run throws.
class Run_link
{
public:
    // Keeps only the address, so the function must outlive the link.
    explicit Run_link(const std::function<bool()>& stop_requested) { run_stop_requested = &stop_requested; }
    Run_link(const Run_link&) = delete;
    Run_link& operator=(const Run_link&) = delete;
    ~Run_link() { run_stop_requested = nullptr; }
};

Text calls_text(const Minimizer& m)
{
    return "Call: " + Text(m.function_calls()) + " function, " + Text(m.gradient_calls()) + " gradient, " +
           Text(m.bracketing_calls()) + " bracketing, " + Text(m.Brent_calls()) + " Brent, " +
           Text(m.quadratic_calls()) + " quadratic, " + Text(m.cubic_calls()) + " cubic, " +
           Text(m.other_calls()) + " others. ";
}

} // namespace

Clash_removal remove_clashes(Model& model, const std::function<bool()>& stop_requested)
{
    const Stopwatch clock;
    // Comes before the adapter is built, because it may erase atoms from the model.
    strip_and_tell(model);
    Model_kit& kit = model.kit();
    ++kit.busy;
    const Busy_guard busy(kit);
    Model_adapter adapter(model);
    Gradient_minimizer minimizer(adapter, adapter, 1.0, 1.0, 1.0, 2.0, 100, 1, 0.0001, 0.0002, 0.0001);
    minimizer.stop_logic = 0;
    minimizer.line_search = 0;
    minimizer.set_bracket_ratio(1.618034);
    minimizer.set_gradient_tolerance(0.1);
    minimizer.set_step_tolerance(0.01);
    minimizer.set_function_tolerance(0.001);
    minimizer.scale = 1.0;
    minimizer.iteration_hook = show_iteration;
    user().status(Text(clash_iterations) + " iterations of optimization started");
    {
        // The inner block unlinks the hook as soon as the run ends, also before stop_requested is
        // asked directly below.
        const Run_link link(stop_requested);
        minimizer.conjugate_gradient(Minimizer::Hybrid_Liu_Storey_conjugate_descent, clash_iterations);
    }
    kit.views().renew();

    Clash_removal result;
    result.energy = minimizer.value();
    result.gradient = minimizer.check_relative_gradient();
    result.iterations = minimizer.iteration_count();
    result.stop_reasons = minimizer.stop_reason();
    // Asked afresh, not remembered from the hook, so the function must go on answering true after
    // a stop; a counter that answers true from the second question on does so.
    result.stopped = stop_requested && stop_requested();
    result.seconds = clock.seconds();
    Logger::instance() << kit.file_name() + "\n" + "Energy " + Text(result.energy, 15) + "  Gradient " +
                              Text(minimizer.check_relative_gradient(), 3) + " Step " +
                              Text(minimizer.step_measure(), 3) + " Function " +
                              Text(minimizer.function_measure(), 3) + " Iteration " + Text(result.iterations) +
                              "\n" + result.stop_reasons + "   " + Text(clock.seconds()) + " sec\n" +
                              calls_text(minimizer);
    Logger::instance() << "\n";
    return result;
}

void remove_clashes_report(Model& model, const std::function<bool()>& stop_requested)
{
    bool movable = false;
    // Stops at the first atom that is not frozen; an empty model leaves movable false. Without
    // free atoms the gradient per coordinate would be 0 divided by 0.
    for (int i = 0; i < model.atom_count() && !movable; ++i)
        movable = !model.atom(i).kit().is_frozen();
    if (!movable) {
        user().status("No clashes to remove: the model has no atoms that may move.");
        return;
    }
    run_for_user([&] {
        const Clash_removal r = remove_clashes(model, stop_requested);
        const Text gap = "     ";
        const Text reasons = r.stopped ? Text("Stopped by the user, ") : r.stop_reasons;
        user().status(" E = " + Text(r.energy) + gap + " Grad = " + Text(r.gradient) + gap + " Iter = " +
                      Text(r.iterations) + gap + " " + reasons + gap + Text(r.seconds) + " sec   ");
    });
}

} // namespace CX
