/*
 * Keeps the open models, the current one, the protocol and three lists of listeners in step.
 * Adding, removing and switching all go through set_current_model, which offers the protocol the
 * new model before the listeners hear of it. The null model stands for none, so current_ is not
 * set to a null pointer.
 */
#include "simulation/project.h"

#include "core/prototype_repository.h"
#include "model/model_proxy.h"
#include "simulation/new_model.h"

namespace CX
{

Project_impl::Project_impl() : current_(&No_model::instance())
{
    resources_.measure_geometry = Own<Measure_geometry>(new Measure_geometry_impl);
    resources_.protocol = new Protocol_impl("");
    resources_.protocols.add(resources_.protocol);
}

Project_impl::~Project_impl()
{
    removed_listeners_.clear();
    added_listeners_.clear();
    current_listeners_.clear();
    models_.clear();
    current_ = &No_model::instance();
}

bool Project_impl::invariant() const
{
    if (current_ == &No_model::instance())
        return models_.size() == 0;
    return current_ != nullptr && models_.size() > 0;
}

Model& Project_impl::current_model()
{
    if (current_ == &No_model::instance()) {
        New_model make("New.cxm");
        make.execute();
    }
    CX_REQUIRE(current_ != &No_model::instance(), "The new-model strategy added no model to the project.");
    return *current_;
}

void Project_impl::set_current_model(Model* model)
{
    // Setting the model that is already current tells no listener and leaves the protocol as it
    // is.
    if (model == current_)
        return;
    if (model != nullptr && model != &No_model::instance()) {
        current_ = model;
        resources_.protocol->set_model(model);
        model->kit().views().set_focus();
    } else {
        current_ = &No_model::instance();
        resources_.protocol->set_model(&No_model::instance());
    }
    execute_each(current_listeners_, *current_);
}

void Project_impl::watch_current(Command_1<Model&>* command, bool add)
{
    current_listeners_.add_or_remove(command, add);
}

void Project_impl::watch_added(Command_1<Model&>* command, bool add) { added_listeners_.add_or_remove(command, add); }

void Project_impl::watch_removed(Command_1<Model&>* command, bool add)
{
    removed_listeners_.add_or_remove(command, add);
}

void Project_impl::add_model(Model* model)
{
    CX_REQUIRE(model != nullptr && model != &No_model::instance(), "Only a real model can join the project.");
    // The model joins the list before it becomes current, so a listener called on the switch
    // already finds it in the project.
    models_.add(model);
    set_current_model(model);
    execute_each(added_listeners_, *model);
}

Model* Project_impl::remove_model(Model* model) { return after_removal(models_.release(model)); }

Model* Project_impl::remove_model_at(int i) { return after_removal(models_.release(&models_.at(i))); }

Model* Project_impl::after_removal(Model* removed)
{
    // This comes before the caller gets the removed model and may delete it, so current_ no longer
    // points to it. With A and B open and A current, removing B tells the removed listeners but
    // not the current ones.
    set_current_model(models_.size() > 0 ? &models_.at(0) : &No_model::instance());
    execute_each(removed_listeners_, *removed);
    return removed;
}

void register_project() { adopt_prototype<Project>(new Project_impl); }

} // namespace CX
