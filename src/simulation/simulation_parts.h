// The engine side of a working model kit: the force-field parts with the two molecular-dynamics
// simulators (the first for the dynamics panel, the second set up for hybrid Monte Carlo) and
// the MD subjects of the model. The file formats complete it with the file front.
#pragma once

#include "interactions/force_field_parts.h"

#include <memory>

namespace CX
{

class Simulation_parts : public Force_field_parts
{
public:
    explicit Simulation_parts(Model_kit& kit);
    ~Simulation_parts() override;

    MD_simulator_impl& md_simulator() override { return *first_; }
    MD_simulator_impl& second_simulator() override { return *second_; }
    Model_as_md_subject* new_md_subject() override;

private:
    Model* model_;
    std::unique_ptr<MD_simulator_impl> first_;
    std::unique_ptr<MD_simulator_impl> second_;
};

} // namespace CX
