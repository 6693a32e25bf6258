// A new empty model, the project's current one while this object lives: the model that the
// project's commands and, with no model window current, the panels work on in tests.
#pragma once

#include "core/prototype_repository.h"
#include "model/model.h"
#include "model/project.h"

namespace CX
{

class Current_model
{
public:
    Current_model() : model_(prototype<Model>().clone()) { prototype<Project>().add_model(model_); }
    ~Current_model() { delete prototype<Project>().remove_model(model_); }
    Current_model(const Current_model&) = delete;
    Current_model& operator=(const Current_model&) = delete;
    Model& operator()() { return *model_; }

private:
    Model* model_;
};

} // namespace CX
