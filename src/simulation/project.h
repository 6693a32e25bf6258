// The project's implementation: the open models it owns, the current one, the listeners of
// changes, and the per-process tools of Project_resources.
#pragma once

#include "core/array.h"
#include "core/dbc.h"
#include "core/own.h"
#include "model/measure_geometry.h"
#include "model/model.h"
#include "model/monitor.h"
#include "model/project.h"
#include "simulation/protocol.h"

namespace CX
{

struct Project_resources {
    // A Measure_geometry_impl, made with the project.
    Own<Measure_geometry> measure_geometry;
    // The current protocol; it lives in protocols.
    Protocol* protocol = nullptr;
    // One protocol with the empty name at first.
    Array_of_own<Protocol> protocols;
    Array_of_own<Monitor> monitors;
};

class Project_impl : public Project, public DbC
{
public:
    Project_impl();
    Project_impl(const Project_impl&) = delete;
    Project_impl& operator=(const Project_impl&) = delete;
    // Listeners first, then the models, then the resources.
    ~Project_impl() override;

    // No models exactly when the null model is current.
    bool invariant() const override;
    const Project_resources& resources() const override { return resources_; }
    Project_resources& resources() override { return resources_; }
    const Model& model(int i) const override { return models_.at(i); }
    Model& model(int i) override { return models_.at(i); }
    int model_count() const override { return models_.size(); }
    Model& current_model() override;
    void set_current_model(Model* model) override;
    void watch_current(Command_1<Model&>* command, bool add) override;
    void watch_added(Command_1<Model&>* command, bool add) override;
    void watch_removed(Command_1<Model&>* command, bool add) override;
    void add_model(Model* model) override;
    Model* remove_model(Model* model) override;
    Model* remove_model_at(int i) override;

private:
    // The first remaining model becomes current; the removed listeners learn of the model.
    Model* after_removal(Model* removed);

    Project_resources resources_;
    Array_of_own<Model> models_;
    Model* current_;
    Array_of_own<Command_1<Model&>> current_listeners_;
    Array_of_own<Command_1<Model&>> added_listeners_;
    Array_of_own<Command_1<Model&>> removed_listeners_;
};

// Registers a new Project_impl in the prototype repository, which then owns it. The run
// modes call it when they set up their services.
void register_project();

} // namespace CX
