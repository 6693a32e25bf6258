/*
 * Counts the steps of a run, turns some of them into samples, and keeps a registry that makes
 * monitors by class name. execute and finish_run both go through sample, which asks can_sample,
 * lets the derived kind add its data and then updates the presentations. reset sets both counters
 * back to zero, so periods are counted from there.
 */
#include "monitors/monitor.h"

#include "core/type_name.h"
#include "core/user.h"

#include <new>
#include <typeinfo>

namespace CX
{

void Monitor_frame::report_failure(const char* where) const
{
    user().fatal_error(Text(where) + "\nclass " + type_name(typeid(*this)));
}

void Monitor_frame::execute()
{
    ++step_count_;
    // The period is tested first, so a period of 0 never reaches the remainder.
    if (enabled_ && period_ >= 1 && step_count_ % period_ == 0)
        sample();
}

void Monitor_frame::finish_run()
{
    // A run shorter than its period still tries for one sample: 300 steps at a period of 500
    // sample at the end.
    if (enabled_ && period_ >= 1 && step_count_ > 0 && sample_count_ == 0)
        sample();
}

void Monitor_frame::sample()
{
    if (!can_sample())
        return;
    try {
        add_data();
    } catch (const Text&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        // The sample series did not grow: neither do the count and the tables.
        report_failure(" in Monitor_frame::execute");
        return;
    }
    ++sample_count_;
    try {
        for (int i = 0; i < presentations_.size(); ++i)
            presentations_.at(i).update();
    } catch (...) {
        report_failure(" in Monitor_frame::execute add_data");
    }
}

void Monitor_frame::show_graph()
{
    if (graph_presentation_)
        graph_presentation_->show();
}

void Monitor_frame::update_graph()
{
    if (graph_presentation_)
        graph_presentation_->refresh();
}

void Monitor_frame::reset()
{
    sample_count_ = 0;
    step_count_ = 0;
    for (int i = 0; i < presentations_.size(); ++i)
        presentations_.at(i).reset();
}

void Monitor_frame::set_output_file(const Text& file_name)
{
    Monitor_presentation* presentation = new_file_presentation(file_name);
    if (file_presentation_) {
        // The graph may be the same object as the old table, so its pointer is cleared before that
        // object leaves the list.
        if (graph_presentation_ == file_presentation_)
            graph_presentation_ = nullptr;
        presentations_.remove(file_presentation_);
    }
    presentations_.add(presentation);
    file_presentation_ = presentation;
}

bool Atom_count_check::holds(const Monitor& monitor, int expected, int actual)
{
    if (expected == actual)
        return true;
    if (!told_)
        user().warning(Text("The monitor \"") + monitor.title() + "\" was set up for " + expected +
                       " atoms; the model now has " + actual + ". It takes no samples until it is reset.");
    told_ = true;
    return false;
}

Array_of_own<Monitor>& monitor_prototypes()
{
    // Built at the first call, so static initialisers in other files can register prototypes in
    // whatever order they run.
    static Array_of_own<Monitor> prototypes;
    return prototypes;
}

void add_monitor_prototype(Monitor* prototype) { monitor_prototypes().add(prototype); }

Monitor* make_monitor_by_name(Atom_group* target, const Text& request, const Text& name)
{
    Array_of_own<Monitor>& prototypes = monitor_prototypes();
    // The first match wins: a later prototype with the same class name is not reached.
    for (int i = 0; i < prototypes.size(); ++i)
        if (prototypes.at(i).class_name() == request)
            return prototypes.at(i).create(target, request, name);
    CX_FLAW(request + " - no such monitor.");
}

} // namespace CX
