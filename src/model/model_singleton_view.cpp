/*
 * Keeps a view attached to the project's current model through two commands. One is registered
 * with the project for the view's lifetime and reports switches, which lead to follow; the other
 * is made anew for each followed model and passes its hints to renew.
 */
#include "model/model_singleton_view.h"

#include "core/prototype_repository.h"
#include "core/user.h"
#include "model/model.h"
#include "model/model_proxy.h"
#include "model/project.h"

namespace CX
{

Model_singleton_view::Model_singleton_view() : Model_singleton_view(prototype<Project>()) {}

Model_singleton_view::Model_singleton_view(Project& project)
    : project_(&project), switch_command_(new Command_template_1<Model_singleton_view, Model&>(
                              this, &Model_singleton_view::current_model_changed)),
      model_(&No_model::instance())
{
    project.watch_current(switch_command_, true);
    // Within a constructor this runs the base follow, not an override.
    if (project.model_count() > 0)
        follow(project.current_model());
}

Model_singleton_view::~Model_singleton_view()
{
    run_for_user([this] {
        follow(No_model::instance());
        project_->watch_current(switch_command_, false);
    });
}

void Model_singleton_view::current_model_changed(Model& model)
{
    follow(model);
    renew_current_model(model);
}

void Model_singleton_view::follow(Model& model)
{
    // Must come before model_ changes, since the command hangs on the old model's events; that
    // model must still be alive.
    if (hint_command_ != nullptr)
        model_->kit().events().add_or_remove(hint_command_, false);
    hint_command_ = nullptr;
    model_ = &model;
    if (&model == &No_model::instance())
        return;
    hint_command_ = new Command_template_1<Model_singleton_view, Model_event::Hint>(this, &Model_singleton_view::renew);
    model.kit().events().add(hint_command_);
}

} // namespace CX
