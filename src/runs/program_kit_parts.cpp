/*
 * Registering only installs a factory; each new_parts call then builds a fresh set on the given
 * kit.
 */
#include "runs/program_kit_parts.h"

#include "formats/file_front.h"
#include "simulation/simulation_parts.h"

namespace CX
{

Kit_parts* Program_kit_parts_factory::new_parts(Model_kit& kit) { return new With_file_front<Simulation_parts>(kit); }

void register_program_kit_parts() { register_kit_parts_factory(new Program_kit_parts_factory); }

} // namespace CX
