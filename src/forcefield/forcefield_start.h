// The force field's start-up table: the atoms' names of force-field and fine types.
#pragma once

namespace CX
{

// Lets atoms name their types through the force field's tables; main calls it after start_model().
void start_forcefield();

} // namespace CX
