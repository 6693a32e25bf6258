#include "interactions/force_field_parts.h"

#include "forcefield/force_field.h"
#include "interactions/conventional_interactions.h"
#include "model/model_kit.h"

namespace CX
{

namespace
{

Common_interactions* conventional(Model* model) { return new Conventional_interactions(model); }

Main_interaction_factory& factory()
{
    static Main_interaction_factory made = conventional;
    return made;
}

} // namespace

Common_interactions* default_main_interaction(Model* model) { return factory()(model); }

void set_main_interaction_factory(Main_interaction_factory made) { factory() = made; }

Force_field_parts::Force_field_parts(Model_kit& kit) : replica_(kit)
{
    interaction_.set_main(default_main_interaction(&kit.model()));
}

double Force_field_parts::virial() { return interaction_.main()->virial(); }

double Force_field_parts::cutoff_radius()
{
    Common_interactions& main = *interaction_.main();
    return main.use_force_field_cutoff ? force_field().Rm : main.cutoff;
}

} // namespace CX
