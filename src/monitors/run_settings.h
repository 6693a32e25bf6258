// What monitors read of the simulator that runs their model: the thermostat's target
// temperature and the time step.
#pragma once

namespace CX
{

class Model;
class Simulator;

// The desired temperature of the model's current simulator, K.
double desired_temperature(Model& model);
// The desired temperature of a simulator, K.
double desired_temperature(Simulator& simulator);
// The time step of the model's current simulator, ps.
double time_step(Model& model);

} // namespace CX
