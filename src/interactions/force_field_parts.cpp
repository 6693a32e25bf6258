/*
 * Equips a model's kit with its main interaction and derives the molecular virial and cutoff from
 * the interaction set. The constructor asks a replaceable factory for the main interaction, so a
 * replacement affects only later calls. The virial loses its internal part, which the set supplies
 * or Molecule_centres computes from the atoms' positions and forces.
 */
#include "interactions/force_field_parts.h"

#include "forcefield/force_field.h"
#include "interactions/conventional_interactions.h"
#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/molecule_centres.h"

namespace CX
{

namespace
{

Common_interactions* conventional(Model* model) { return new Conventional_interactions(model); }

Main_interaction_factory& factory()
{
    // Initialised on first use, so a factory set during another file's static initialisation is
    // not overwritten.
    static Main_interaction_factory made = conventional;
    return made;
}

} // namespace

Common_interactions* default_main_interaction(Model* model) { return factory()(model); }

void set_main_interaction_factory(Main_interaction_factory made) { factory() = made; }

Force_field_parts::Force_field_parts(Model_kit& kit) : replica_(kit), model_(&kit.model())
{
    interaction_.set_main(default_main_interaction(&kit.model()));
}

double Force_field_parts::molecular_virial()
{
    double internal = 0;
    if (!interaction_.internal_virial(internal)) {
        Model& model = *model_;
        const auto position = [&model](int i) {
            const Point_3D& p = model.atom(i).position();
            return Triple{p.x(), p.y(), p.z()};
        };
        const auto force = [&model](int i) {
            const Vector_3D& f = model.atom(i).kit().force();
            return Triple{f.x(), f.y(), f.z()};
        };
        internal = Molecule_centres(model).internal_virial(position, force);
    }
    return interaction_.virial() - internal;
}

double Force_field_parts::cutoff_radius() { return interaction_.main()->listing_radius(); }

} // namespace CX
