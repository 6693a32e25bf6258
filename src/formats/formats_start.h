// The formats' start-up table: the file types that reading and writing models offer.
#pragma once

namespace CX
{

// Registers every file type at its place; main calls it after start_monitors().
void start_formats();

} // namespace CX
