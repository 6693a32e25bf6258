// The interactions' start-up table: the distance restraint and the models' main interaction.
#pragma once

namespace CX
{

// Adds the interactions' steps to the start-up lists; main calls it after start_forcefield().
void start_interactions();

} // namespace CX
