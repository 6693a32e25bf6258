#include "simulation/replica_exchange.h"

#include "core/paths.h"
#include "core/prototype_repository.h"
#include "core/system_of_units.h"
#include "core/thread_team.h"
#include "core/user.h"
#include "forcefield/force_field.h"
#include "interactions/common_interactions.h"
#include "interactions/composite_interaction.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/project.h"
#include "nonbonded/cuda_manager.h"
#include "simulation/md.h"
#include "simulation/md_method.h"
#include "simulation/md_simulator.h"
#include "simulation/thermostat.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <numeric>

namespace CX
{

namespace
{
bool parallel_switch = true;

// The share of half a list's skin that an atom of one replica covers before the lists of all
// replicas are rebuilt together.
constexpr double lists_together_fraction = 0.75;

Text replica_prefix(int i) { return "r" + Text(i) + "_"; }

// Runs one block of a step; a fault of the program passes on as a Flaw with the block's name
// first. What the user is to read (a stopped run, a bad value, no memory) passes on as it is.
template <class F>
void in_block(const char* name, F f)
{
    try {
        f();
    } catch (const Text&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        const Text text = failure_text();
        CX_FLAW(Text(name) + ": " + (text.size() > 0 ? text : Text("Unknown error.")));
    }
}

Common_interactions& main_interaction(Model& model)
{
    Common_interactions* main = model.kit().interaction().main();
    CX_REQUIRE(main, "Replica exchange needs models with a main interaction.");
    return *main;
}

double& force_field_cutoff(Common_interactions& I) { return I.force_field().Rm; }

// The four values a cut-off exchange of two interactions changes, to put back exactly.
struct Saved_cutoffs {
    Saved_cutoffs(Common_interactions& A, Common_interactions& B)
        : A(A), B(B), Rm_A(force_field_cutoff(A)), Rm_B(force_field_cutoff(B)), own_A(A.cutoff), own_B(B.cutoff)
    {
    }
    void restore() const
    {
        force_field_cutoff(A) = Rm_A;
        force_field_cutoff(B) = Rm_B;
        A.cutoff = own_A;
        B.cutoff = own_B;
    }
    Common_interactions &A, &B;
    double Rm_A, Rm_B, own_A, own_B;
};
} // namespace

std::vector<double> replica_ladder(double from, double to, int n)
{
    if (n < 2)
        throw Text("A replica ladder needs at least two replicas (") + Text(n) + " asked).";
    for (const double T : {from, to})
        if (!(T > 0) || !std::isfinite(T))
            throw Text("A replica ladder needs temperatures above 0 K: ") + Text(T) +
                " K has no place on a ladder spaced in ln T.";
    const double step = (std::log(to) - std::log(from)) / (n - 1);
    std::vector<double> ladder(n);
    for (int i = 0; i < n; ++i)
        ladder[i] = std::exp(std::log(from) + i * step);
    ladder.back() = to;
    return ladder;
}

Text replica_count_question(int n, int cores)
{
    cores = std::max(cores, 1);
    if (n <= 100 * cores)
        return "";
    return "Make " + Text(n) + " replicas, " + Text(n / cores) + " for each of the " + Text(cores) +
           " processor cores? Each is a model window of its own, and a run steps every one of them in turn.";
}

bool parallel_replicas() { return parallel_switch && !Cuda_manager::instance().enabled; }

void set_parallel_replicas(bool on) { parallel_switch = on; }

bool hamiltonians_differ(Common_interactions& A, Common_interactions& B)
{
    return force_field_cutoff(A) != force_field_cutoff(B) || A.listing_radius() != B.listing_radius();
}

void swap_hamiltonians(Common_interactions& A, Common_interactions& B)
{
    std::swap(force_field_cutoff(A), force_field_cutoff(B));
    const double a = A.listing_radius();
    A.cutoff = B.listing_radius();
    B.cutoff = a;
}

Replica_exchange& Replica_exchange::instance()
{
    static Replica_exchange the_instance;
    return the_instance;
}

Replica_exchange::Replica_exchange()
{
    generator_.seed();
    steps = 2000000000;
}

double Replica_exchange::kelvin(int i) const { return AKMA_units().temperature(simulator(i).desired_temperature()); }

void Replica_exchange::start()
{
    accepted_ = rejected_ = 0;
    thread_count_ = 1;
    stopped_ = false;
    Project& project = prototype<Project>();
    models_.clear();
    simulators_.clear();
    contexts_.clear();
    for (int i = 0; i < project.model_count(); ++i) {
        models_.push_back(&project.model(i));
        simulators_.push_back(&project.model(i).kit().md_simulator());
        // Each replica draws its random velocities from a stream of its own.
        contexts_.push_back(std::make_unique<Worker_context>(generator_.next()));
    }
    if (replica_count() < 2) {
        stop();
        user().fatal_error("Should be at least two models.");
    }
    start_replicas();
}

std::vector<int> Replica_exchange::all_replicas() const
{
    std::vector<int> all(replica_count());
    std::iota(all.begin(), all.end(), 0);
    return all;
}

void Replica_exchange::start_replicas()
{
    const std::vector<int> all = all_replicas();
    for (int i : all) {
        simulator(i).tune();
        set_report_prefix(replica_prefix(i));
        simulator(i).reset_monitors();
    }
    // The subjects and integrators start side by side (pair lists, first forces).
    std::vector<char> subject_started(all.size(), 0), method_started(all.size(), 0);
    try {
        for_replicas(all, [&](int i) {
            simulator(i).md().check_start();
            simulator(i).subject()->start();
            subject_started[i] = 1;
            simulator(i).method().start();
            method_started[i] = 1;
            simulator(i).md().start_watch();
        });
    } catch (...) {
        // What started ends again: no model stays held by a run that did not begin.
        for (int i : all) {
            try {
                if (method_started[i])
                    simulator(i).method().finish();
                if (subject_started[i])
                    simulator(i).subject()->finish();
            } catch (...) {
            }
        }
        throw;
    }
    for (int i : all) {
        set_report_prefix(replica_prefix(i));
        execute_all(simulator(i).md().start_commands);
    }
}

void Replica_exchange::cycle()
{
    try {
        for (int k = 0; k < steps && !stopped_; ++k) {
            in_block("Replica_exchange::cycle exchange", [&] {
                if (k % std::max(1, period) == 0 && attempts > 0) {
                    exchange();
                    report_exchanges();
                }
            });
            in_block("Replica_exchange::cycle parallel", [&] { step_replicas(k + 1); });
            execute_all(step_commands);
            in_block("Replica_exchange::cycle publish", [&] { publish(); });
            set_report_prefix("");
        }
    } catch (...) {
        set_report_prefix("");
        // The replicas end as after a run: integrators and subjects finish, cut-offs go back.
        try {
            finish();
        } catch (...) {
        }
        throw;
    }
}

void Replica_exchange::report_exchanges() const
{
    const double x = accepted_ / (accepted_ + rejected_ + 0.000001) * 100;
    user().status(Text(x, 2) + " % exchange" + " accepted");
}

// Every call cuts the same tasks, one a replica, whichever replicas it names: each thread of the
// team takes the same replicas from call to call, and so the memory their walks keep per thread.
// The replicas' own loops run inside their tasks on one thread, in parallel or in series alike.
template <class Work>
int Replica_exchange::for_replicas(const std::vector<int>& which, Work work)
{
    const int n = replica_count();
    std::vector<char> named(n, 0);
    for (int i : which)
        named[i] = 1;
    std::vector<std::exception_ptr> failures(n);
    // No more threads than replicas: idle threads of a team only wait for the others.
    const int threads = parallel_replicas() ? std::max(1, std::min(n, team_threads())) : 1;
    run_tasks(n, threads, [&](int i, int) {
        if (!named[i])
            return;
        Worker_context::Scope scope(*contexts_[i]);
        try {
            work(i);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    });
    for (int i : which)
        contexts_[i]->deliver();
    for (int i : which)
        if (failures[i])
            std::rethrow_exception(failures[i]);
    return threads;
}

void Replica_exchange::step_replicas(int step)
{
    // A replica's thermostat and barostat touch only its own model: they act right after its step,
    // on the same thread, and its watch after them.
    nearly_due_.assign(replica_count(), 0);
    thread_count_ = for_replicas(all_replicas(), [this, step](int i) {
        MD_simulator& S = simulator(i);
        S.method().step();
        S.thermostat().apply();
        S.barostat().apply();
        try {
            S.md().check_step(step);
        } catch (const Text& stopped) {
            throw "Replica " + Text(i + 1) + " (" + model(i).kit().file_name() + "): " + stopped;
        }
        nearly_due_[i] = S.method().lists_nearly_due(lists_together_fraction);
    });
    // A list build costs many steps, and every replica waits for the slowest of a step: once one
    // replica's lists near their rebuild, all replicas rebuild theirs at the next step. The choice
    // depends on the replicas' states alone, so runs in parallel and in series stay equal.
    if (std::find(nearly_due_.begin(), nearly_due_.end(), 1) != nearly_due_.end())
        for (int i = 0; i < replica_count(); ++i)
            simulator(i).method().rebuild_lists_at_next_check();
}

void Replica_exchange::publish()
{
    for (int j = 0; j < replica_count(); ++j) {
        MD_simulator& S = simulator(j);
        set_report_prefix(replica_prefix(j));
        S.run_step_commands_once();
        S.subject()->update(false);
    }
}

void Replica_exchange::finish()
{
    for (int i = 0; i < replica_count(); ++i) {
        simulator(i).method().finish();
        simulator(i).subject()->finish();
        set_report_prefix(replica_prefix(i));
        simulator(i).finish_monitors();
    }
    set_report_prefix("");
    stopped_ = true;
}

std::vector<Replica_exchange::Attempt> Replica_exchange::draw_attempts()
{
    const int n = replica_count();
    std::vector<Attempt> plan(std::max(0, attempts));
    for (Attempt& a : plan) {
        a.d = static_cast<int>(generator_.integer(n - 1));
        a.e = a.d;
        while (a.e == a.d)
            a.e = static_cast<int>(generator_.integer(n - 1));
        a.u = generator_.next() * (1.0 / 4294967295.0);
    }
    return plan;
}

void Replica_exchange::exchange()
{
    const int n = replica_count();
    if (n < 2)
        return;
    // The pairs and Metropolis numbers come first, drawn in the order of the attempts, so that the
    // potential energies of the replicas they name can be computed side by side, each once.
    const std::vector<Attempt> plan = draw_attempts();
    std::vector<int> named;
    for (int i = 0; i < n; ++i)
        if (std::any_of(plan.begin(), plan.end(), [i](const Attempt& a) { return a.d == i || a.e == i; }))
            named.push_back(i);
    std::vector<double> U(n, NAN);
    for_replicas(named, [&](int i) { U[i] = simulator(i).subject()->U(); });
    const double R = gas_constant();
    for (const Attempt& a : plan) {
        const int d = a.d, e = a.e;
        const double beta_d = 1 / (R * kelvin(d)), beta_e = 1 / (R * kelvin(e));
        Common_interactions &I_d = main_interaction(model(d)), &I_e = main_interaction(model(e));
        const Saved_cutoffs saved(I_d, I_e);
        const bool cutoffs = hamiltonians_differ(I_d, I_e);
        double delta, swapped[2] = {0, 0};
        if (cutoffs) {
            swap_hamiltonians(I_d, I_e);
            for_replicas({d, e}, [&](int i) { swapped[i == e] = simulator(i).subject()->U(); });
            delta = beta_e * (swapped[0] - U[e]) - beta_d * (U[d] - swapped[1]);
        } else
            delta = (U[d] - U[e]) * (beta_e - beta_d);
        if (a.u > std::exp(-delta)) {
            saved.restore();
            ++rejected_;
            continue;
        }
        if (model(d).atom_count() != model(e).atom_count()) {
            // The models keep their own cut-offs when the run stops here.
            saved.restore();
            stop();
            user().fatal_error("Different size models.");
            return;
        }
        exchange_temperatures(d, e);
        if (cutoffs) {
            // The energies of the pair are now those under the exchanged cut-offs.
            U[d] = swapped[0];
            U[e] = swapped[1];
        }
        ++accepted_;
    }
}

void Replica_exchange::exchange_temperatures(int d, int e)
{
    const double T_d = kelvin(d), T_e = kelvin(e);
    const double to_e = std::sqrt(T_e / T_d), to_d = std::sqrt(T_d / T_e);
    for (int k = 0; k < model(d).atom_count(); ++k) {
        model(d).atom(k).kit().scale_velocity(to_e);
        model(e).atom(k).kit().scale_velocity(to_d);
    }
    const Temperature_unit unit_d = simulator(d).desired_temperature(), unit_e = simulator(e).desired_temperature();
    simulator(d).set_desired_temperature(unit_e);
    simulator(e).set_desired_temperature(unit_d);
}

} // namespace CX
