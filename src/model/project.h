// The project: the process-wide register of the open models, which of them is current, and a
// few per-process tools (Project_resources). The simulation layer implements it and registers
// it in the prototype repository.
#pragma once

#include "core/command.h"

namespace CX
{

class Model;
struct Project_resources;

class Project
{
public:
    virtual ~Project() = default;
    virtual const Project_resources& resources() const = 0;
    virtual Project_resources& resources() = 0;
    // i in 0..model_count()-1.
    virtual const Model& model(int i) const = 0;
    virtual Model& model(int i) = 0;
    virtual int model_count() const = 0;
    // The current model; when there is none, a new model "New.cxm" is made current first, so
    // this never gives the null model.
    virtual Model& current_model() = 0;
    // Null or the null model leave no current model. Setting the current model again does nothing.
    virtual void set_current_model(Model* model) = 0;
    // add: the project takes the command over; otherwise it deletes it (Flaw "No such
    // reference." when it does not hold it). Current-model listeners run after every change of
    // the current model, added and removed listeners with each added or removed model.
    virtual void watch_current(Command_1<Model&>* command, bool add) = 0;
    virtual void watch_added(Command_1<Model&>* command, bool add) = 0;
    virtual void watch_removed(Command_1<Model&>* command, bool add) = 0;
    // Takes the model over and makes it current.
    virtual void add_model(Model* model) = 0;
    // Takes the model out of the project and returns it to the caller, who then owns it; the
    // first remaining model becomes current.
    virtual Model* remove_model(Model* model) = 0;
    virtual Model* remove_model_at(int i) = 0;
};

} // namespace CX
