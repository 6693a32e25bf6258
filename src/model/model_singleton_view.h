// The base of every panel that follows the project's current model: it learns of each switch of
// the current model and of every change of the model it follows.
#pragma once

#include "core/command.h"
#include "model/model_event.h"

namespace CX
{

class Model;
class Project;

class Model_singleton_view
{
public:
    // Registers with the registered project and follows its current model, when it has one.
    Model_singleton_view();
    explicit Model_singleton_view(Project& project);
    Model_singleton_view(const Model_singleton_view&) = delete;
    Model_singleton_view& operator=(const Model_singleton_view&) = delete;
    virtual ~Model_singleton_view();

    // Called after the current model changed; panels commonly call renew (structure_changed).
    virtual void renew_current_model(Model& model) = 0;
    // Refreshes the panel's controls after a change of the followed model.
    virtual void renew(Model_event::Hint hint) = 0;
    virtual void current_model_changed(Model& model);
    // Stops listening to the followed model and listens to the given one instead.
    virtual void follow(Model& model);

    Model& followed_model() { return *model_; }

private:
    Project* project_;
    Command_1<Model&>* switch_command_;
    Command_1<Model_event::Hint>* hint_command_ = nullptr;
    Model* model_;
};

} // namespace CX
