// The project: the open models and which of them is current. The simulation layer implements
// it and registers it in the prototype repository.
#pragma once

#include "core/command.h"

namespace CX
{

class Model;

class Project
{
public:
    virtual ~Project() = default;
    virtual int model_count() const = 0;
    // The current model; when it is the null model, a new model is made current first.
    virtual Model& current_model() = 0;
    virtual Model& model(int i) = 0;
    // Adds (on) or removes and deletes (off) a command called with each new current model.
    virtual void add_or_remove_current_model_listener(Command_1<Model&>* listener, bool on) = 0;
    // Takes the model out of the project and returns it to the caller, who then owns it.
    virtual Model* remove_model(const Model* model) = 0;
};

} // namespace CX
