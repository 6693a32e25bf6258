#include "simulation/protocol.h"

namespace CX
{

Protocol_impl::Protocol_impl(const Text& name) : name_(name), model_(&No_model::instance()) {}

void Protocol_impl::set_model(Model* model)
{
    CX_REQUIRE(model != nullptr, "A protocol needs a model; the null model stands for none.");
    // A run in progress keeps its model whatever the project makes current.
    if (model_.target != &No_model::instance() && model_.target->kit().busy > 0)
        return;
    model_.target = model;
}

} // namespace CX
