#include "runs/program_kit_parts.h"

#include "core/registrations.h"
#include "formats/file_front.h"
#include "simulation/simulation_parts.h"

namespace CX
{

namespace
{

// Before the project and its new-model strategy, which make models.
Registration parts_registration(console_registrations(), Start_place::model_kit_parts, "model kit parts",
                                register_program_kit_parts);
Registration graphic_parts_registration(graphic_registrations(), Start_place::model_kit_parts, "model kit parts",
                                        register_program_kit_parts);

} // namespace

Kit_parts* Program_kit_parts_factory::new_parts(Model_kit& kit) { return new With_file_front<Simulation_parts>(kit); }

void register_program_kit_parts() { register_kit_parts_factory(new Program_kit_parts_factory); }

} // namespace CX
