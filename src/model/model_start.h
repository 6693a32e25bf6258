// The model's start-up table: its core prototypes and the console's add-model dialog.
#pragma once

namespace CX
{

// Adds the model's steps to the start-up lists; main calls it after start_core().
void start_model();

} // namespace CX
