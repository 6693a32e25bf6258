/*
 * Minimises a model's energy over its coordinates and returns the final energy, iteration count
 * and stop reason, with the model marked busy until the function returns.
 */
#include "simulation/geometry_optimization.h"

#include "model/model.h"
#include "model/model_kit.h"
#include "model/model_view.h"
#include "simulation/minimizer.h"
#include "simulation/model_adapter.h"

namespace CX
{

Geometry_optimization optimize_geometry(Model& model, void (*iteration_hook)(Minimizer&))
{
    Model_kit& kit = model.kit();
    ++kit.busy;
    const Busy_guard busy(kit);
    Model_adapter adapter(model);
    Gradient_minimizer minimizer(adapter, adapter, 1.0, 1.0, 1.0, 2.0, 500, 1, 0.0001, 0.0002, 0.0001);
    minimizer.set_gradient_tolerance(0.01);
    minimizer.iteration_hook = iteration_hook;
    minimizer.conjugate_gradient(Minimizer::Polak_Ribiere, 500);
    // Comes after the run, so that the views show the final coordinates.
    kit.views().renew();
    return {minimizer.value(), minimizer.iteration_count(), minimizer.stop_reason()};
}

} // namespace CX
