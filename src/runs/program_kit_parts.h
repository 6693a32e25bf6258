// The parts of the program's working model kits: the engine's force field, interactions and
// simulators completed with the file front. The run modes register their factory at start-up.
#pragma once

#include "model/kit_parts.h"

namespace CX
{

class Program_kit_parts_factory : public Kit_parts_factory
{
public:
    Kit_parts* new_parts(Model_kit& kit) override;
};

// Makes the program's factory the registered one; the console run modes do it when they set up
// their services, and so must the graphic mode.
void register_program_kit_parts();

} // namespace CX
