// New_model: the one command that makes a new, empty model and adds it to the project (which
// makes it current). How a new model is presented depends on the run mode, so the command
// delegates to the New_model_impl strategy registered in the prototype repository.
#pragma once

#include "core/command.h"
#include "core/own.h"
#include "core/text.h"

namespace CX
{

class New_model_impl
{
public:
    virtual ~New_model_impl() = default;
    virtual New_model_impl* clone() const = 0;
    // Makes the model named name and adds it to the project.
    virtual void create(const Text& name) = 0;
};

// The strategy of the console run modes: a clone of the registered model prototype, added to
// the project; the name is not used.
class New_model_console : public New_model_impl
{
public:
    New_model_impl* clone() const override { return new New_model_console; }
    void create(const Text& name) override;
};

class New_model : public Command
{
public:
    // Keeps a clone of the registered strategy.
    explicit New_model(const Text& name);
    void execute() override;

private:
    Text name_;
    Own<New_model_impl> strategy_;
};

} // namespace CX
