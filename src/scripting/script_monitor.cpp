/*
 * Samples a quantity by evaluating a JavaScript expression in an engine that belongs to the
 * monitor. The constructor with a model publishes the global names, can_sample() refuses threads
 * other than the engine's, and value() evaluates and reduces the outcome to a number. create()
 * hands on only the title and expression, so variables in the engine do not pass to the new
 * monitor.
 */
#include "scripting/script_monitor.h"

#include "core/user.h"
#include "shell/main_window_user.h"

#include <QThread>

namespace CX
{

namespace
{

// Marks the window's events as processed from inside work while the expression runs, unless
// they already are; also when the evaluation throws.
class Gui_events_mark
{
public:
    Gui_events_mark() : set_(!gui_events_processing())
    {
        if (set_)
            set_gui_events_processing(true);
    }
    Gui_events_mark(const Gui_events_mark&) = delete;
    Gui_events_mark& operator=(const Gui_events_mark&) = delete;
    ~Gui_events_mark()
    {
        if (set_)
            set_gui_events_processing(false);
    }

private:
    // True only for the mark that set the flag; a nested mark leaves it for the outer one to
    // clear.
    bool set_;
};

} // namespace

Script_monitor::Script_monitor() : Collect_scalar(nullptr, "Prototype") {}

Script_monitor::Script_monitor(Model& model, const Text& title, const Text& expression, const Text& name)
    : Collect_scalar(&model, name), model_object_(std::make_unique<Model_script>(model)), title_(title),
      expression_(expression)
{
    set_global(engine, "window", &window);
    set_global(engine, "random", &random);
    set_global(engine, "pause", &pause);
    set_global(engine, "time", &time);
    set_global(engine, "out", &out);
    set_global(engine, "project", &project);
    // The engine only borrows this object; model_object_ keeps it alive.
    set_global(engine, "monitor_model", model_object_.get());
    set_output_file("scr_" + title + ".xls");
}

Monitor* Script_monitor::create(Atom_group* target, const Text&, const Text& name)
{
    auto* model = dynamic_cast<Model*>(target);
    return model == nullptr ? nullptr : new Script_monitor(*model, title_, expression_, name);
}

double Script_monitor::value()
{
    Outcome outcome;
    {
        // The inner block ends the mark before garbage is collected and the user is told anything.
        const Gui_events_mark mark;
        outcome = evaluate(engine, expression_);
    }
    engine.collectGarbage();
    // NaN counts as a number too and is returned as it is.
    if (outcome.is_number)
        return outcome.number;
    if (outcome.has_value())
        user().info(outcome.text);
    return 0;
}

void Script_monitor::reset()
{
    told_off_thread_ = false;
    Collect_scalar::reset();
}

bool Script_monitor::can_sample()
{
    // A QJSEngine may be used only on the thread it lives in.
    if (QThread::currentThread() == engine.thread())
        return true;
    if (!told_off_thread_)
        user().warning("The script monitor " + title_ +
                       " samples only runs on the window's thread; it skips the "
                       "samples of replicas that run in parallel.");
    told_off_thread_ = true;
    return false;
}

void register_script_monitor_kind()
{
    // The static's initializer runs once even if several threads arrive together; the comma
    // expression only gives it a value to keep.
    static const bool registered = (add_monitor_prototype(new Script_monitor()), true);
    (void)registered;
}

} // namespace CX
