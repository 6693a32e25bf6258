/*
 * Clones the strategy when the command is constructed, but looks up the model prototype and the
 * project only when the command is executed.
 */
#include "simulation/new_model.h"

#include "core/prototype_repository.h"
#include "model/model.h"
#include "model/project.h"

namespace CX
{

void New_model_console::create(const Text&) { prototype<Project>().add_model(prototype<Model>().clone()); }

New_model::New_model(const Text& name) : name_(name), strategy_(prototype<New_model_impl>().clone()) {}

void New_model::execute() { strategy_().create(name_); }

} // namespace CX
