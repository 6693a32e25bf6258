/*
 * Finds the simulator in charge of a model and reads its target temperature in kelvin and its time
 * step.
 */
#include "monitors/run_settings.h"

#include "core/unit.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "simulation/md_simulator.h"

namespace CX
{

namespace
{
Simulator& simulator_of(Model& model)
{
    // Without a current simulator the settings come from the model's own MD simulator.
    Model_kit& kit = model.kit();
    return kit.current_simulator ? *kit.current_simulator : kit.md_simulator();
}
} // namespace

double desired_temperature(Model& model) { return desired_temperature(simulator_of(model)); }

double desired_temperature(Simulator& simulator)
{
    return simulator.desired_temperature().value(Temperature_unit::name(Temperature_unit::K));
}

double time_step(Model& model) { return simulator_of(model).duration().time_step; }

} // namespace CX
