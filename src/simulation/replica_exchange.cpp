#include "simulation/replica_exchange.h"

#include "core/paths.h"
#include "core/prototype_repository.h"
#include "core/system_of_units.h"
#include "core/user.h"
#include "forcefield/common_interactions.h"
#include "forcefield/composite_interaction.h"
#include "forcefield/force_field.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/project.h"
#include "simulation/md.h"
#include "simulation/md_method.h"
#include "simulation/md_simulator.h"
#include "simulation/thermostat.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <omp.h>

namespace CX
{

namespace
{
bool parallel_switch = true;
bool (*gpu_in_use)() = nullptr;

Text replica_prefix(int i) { return "r" + Text(i) + "_"; }

// The message of a failure, for the Flaw that names the block it came from.
Text failure_text(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Text& text) {
        return text;
    } catch (const Flaw& flaw) {
        return flaw.message();
    } catch (const DbC::Contract_violation& violation) {
        return violation.message();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error.";
    }
}

// Runs one block of a step; any failure passes on as a Flaw with the block's name first.
template <class F>
void in_block(const char* name, F f)
{
    try {
        f();
    } catch (...) {
        CX_FLAW(Text(name) + ": " + failure_text(std::current_exception()));
    }
}

Common_interactions& main_interaction(Model& model)
{
    Common_interactions* main = model.kit().interaction().main();
    CX_REQUIRE(main, "Replica exchange needs models with a main interaction.");
    return *main;
}

double& force_field_cutoff(Common_interactions& I) { return I.force_field().Rm; }

// The radius the interaction cuts pairs at.
double cutoff(Common_interactions& I) { return I.use_force_field_cutoff ? force_field_cutoff(I) : I.cutoff; }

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

bool parallel_replicas() { return parallel_switch && !(gpu_in_use && gpu_in_use()); }

void set_parallel_replicas(bool on) { parallel_switch = on; }

void set_gpu_in_use_query(bool (*query)()) { gpu_in_use = query; }

bool hamiltonians_differ(Common_interactions& A, Common_interactions& B)
{
    return force_field_cutoff(A) != force_field_cutoff(B) || cutoff(A) != cutoff(B);
}

void swap_hamiltonians(Common_interactions& A, Common_interactions& B)
{
    std::swap(force_field_cutoff(A), force_field_cutoff(B));
    const double a = cutoff(A);
    A.cutoff = cutoff(B);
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
    for (int i = 0; i < replica_count(); ++i)
        start_replica(i);
}

void Replica_exchange::start_replica(int i)
{
    MD_simulator& S = simulator(i);
    S.tune();
    set_report_prefix(replica_prefix(i));
    S.reset_monitors();
    {
        Worker_context::Scope scope(*contexts_[i]);
        try {
            S.subject()->start();
            S.method().start();
        } catch (...) {
            contexts_[i]->deliver();
            throw;
        }
    }
    contexts_[i]->deliver();
    execute_all(S.md().start_commands);
}

void Replica_exchange::cycle()
{
    try {
        for (int k = 0; k < steps && !stopped_; ++k) {
            in_block("Replica_exchange::cycle exchange", [&] {
                if (k % period == 0 && attempts > 0) {
                    exchange();
                    report_exchanges();
                }
            });
            in_block("Replica_exchange::cycle parallel", [&] { step_replicas(); });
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

void Replica_exchange::step_replicas()
{
    const int n = replica_count();
    std::vector<std::exception_ptr> failures(n);
    int threads = 1;
    // No more threads than replicas: idle threads of a team only wait for the others.
    const int team = std::max(1, std::min(n, omp_get_max_threads()));
#pragma omp parallel for if (parallel_replicas()) num_threads(team) schedule(static)
    for (int i = 0; i < n; ++i) {
        if (i == 0)
            threads = omp_get_num_threads();
        Worker_context::Scope scope(*contexts_[i]);
        try {
            simulator(i).method().step();
        } catch (...) {
            failures[i] = std::current_exception();
        }
    }
    thread_count_ = threads;
    for (const std::unique_ptr<Worker_context>& context : contexts_)
        context->deliver();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

void Replica_exchange::publish()
{
    for (int j = 0; j < replica_count(); ++j) {
        MD_simulator& S = simulator(j);
        S.thermostat().apply();
        S.barostat().apply();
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
    }
    stopped_ = true;
}

void Replica_exchange::exchange()
{
    const int n = replica_count();
    if (n < 2)
        return;
    // Potential energies of this pass, each computed at most once.
    std::vector<double> U(n, NAN);
    auto energy = [&](int i) {
        if (std::isnan(U[i]))
            U[i] = simulator(i).subject()->U();
        return U[i];
    };
    const double R = gas_constant();
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const int d = static_cast<int>(generator_.integer(n - 1));
        int e = d;
        while (e == d)
            e = static_cast<int>(generator_.integer(n - 1));
        const double beta_d = 1 / (R * kelvin(d)), beta_e = 1 / (R * kelvin(e));
        const double U_d = energy(d), U_e = energy(e);
        Common_interactions &I_d = main_interaction(model(d)), &I_e = main_interaction(model(e));
        const Saved_cutoffs saved(I_d, I_e);
        const bool cutoffs = hamiltonians_differ(I_d, I_e);
        double delta, U_d_swapped = 0, U_e_swapped = 0;
        if (cutoffs) {
            swap_hamiltonians(I_d, I_e);
            U_d_swapped = simulator(d).subject()->U();
            U_e_swapped = simulator(e).subject()->U();
            delta = beta_e * (U_d_swapped - U_e) - beta_d * (U_d - U_e_swapped);
        } else
            delta = (U_d - U_e) * (beta_e - beta_d);
        const double u = generator_.next() * (1.0 / 4294967295.0);
        if (u > std::exp(-delta)) {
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
            U[d] = U_d_swapped;
            U[e] = U_e_swapped;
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
