// Script_monitor: the monitor kind whose quantity is the value of a JavaScript expression,
// evaluated once per sample in an engine of its own (so variables the expression defines last
// from one sample to the next). The expression sees "window", "random", "pause", "time", "out",
// "project" and "monitor_model" (the monitored model). Its table is "scr_<title>.xls".
#pragma once

#include "monitors/collect_scalar.h"
#include "scripting/script.h"

#include <memory>

namespace CX
{

class Script_monitor : public Collect_scalar, public Script
{
public:
    // The registered prototype: no model, title or expression.
    Script_monitor();
    Script_monitor(Model& model, const Text& title, const Text& expression, const Text& name);

    // The same title and expression on the target model; null for a target that is no model.
    Monitor* create(Atom_group* target, const Text& request, const Text& name) override;
    Text class_name() const override { return "Script_monitor"; }
    Text title() const override { return title_; }
    const Text& expression() const { return expression_; }
    // The expression's number; 0 for anything else, and a result other than undefined (an
    // error among them) is shown as information.
    double value() override;
    void reset() override;

protected:
    // Only on the thread of its engine: replicas that run in parallel skip the samples, which
    // the user is told once a run.
    bool can_sample() override;

private:
    bool told_off_thread_ = false;
    std::unique_ptr<Model_script> model_object_;
    Text title_;
    Text expression_;
};

// Registers the prototype of the kind "Script_monitor" once per process.
void register_script_monitor_kind();

} // namespace CX
