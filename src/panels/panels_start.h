// The panels' start-up table: the commands that show panels and the replica exchange's window step.
#pragma once

namespace CX
{

// Adds the panels' steps to the start-up lists; main calls it after start_view().
void start_panels();

} // namespace CX
