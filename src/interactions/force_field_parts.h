// The force-field side of a working model kit: the replica with the model's
// force field and the interaction set, whose main interaction the default
// factory makes. The engine and the file formats complete it with the
// simulators and the file front.
#pragma once

#include "forcefield/replica.h"
#include "interactions/composite_interaction.h"
#include "model/kit_parts.h"

namespace CX
{

class Common_interactions;

// Makes the main interaction of every new model; replaceable by a richer
// interaction set.
using Main_interaction_factory = Common_interactions* (*)(Model* model);
Common_interactions* default_main_interaction(Model* model);
void set_main_interaction_factory(Main_interaction_factory factory);

class Force_field_parts : public Kit_parts
{
public:
    explicit Force_field_parts(Model_kit& kit);

    Force_field& force_field() override { return replica_.force_field(); }
    void set_force_field(const Text& name) override { replica_.set_force_field(name); }
    Composite_interaction& interaction() override { return interaction_; }
    void remove_erased_interactions() override { interaction_.remove_erased(); }
    // The set's virial less the internal part a run kept beside it; without one (after
    // an evaluation outside a run) the part of the forces the atoms hold.
    double molecular_virial() override;
    // The radius the main interaction cuts pairs at (Å).
    double cutoff_radius() override;

private:
    Replica replica_;
    Model* model_;
    Composite_interaction interaction_;
};

} // namespace CX
