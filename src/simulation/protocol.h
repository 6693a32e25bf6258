// A protocol: an ordered list of simulation stages applied to one model, which follows the
// project's current model. Here only its name and the model it works on.
#pragma once

#include "core/dbc.h"
#include "core/text.h"
#include "model/model_proxy.h"

namespace CX
{

class Protocol
{
public:
    virtual ~Protocol() = default;
    virtual const Text& name() const = 0;
    // The model the stages work on: a proxy of the model last set.
    virtual Model& model() = 0;
    // Ignored while the present model is busy with a run.
    virtual void set_model(Model* model) = 0;
};

class Protocol_impl : public Protocol, public DbC
{
public:
    explicit Protocol_impl(const Text& name);
    bool invariant() const override { return model_.target != nullptr; }
    const Text& name() const override { return name_; }
    Model& model() override { return model_; }
    void set_model(Model* model) override;

private:
    Text name_;
    Model_proxy model_;
};

} // namespace CX
