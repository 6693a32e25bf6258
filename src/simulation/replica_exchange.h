// Replica exchange: one MD run per model of the project, stepped side by side, with Metropolis
// exchanges of the temperatures (or the force-field cut-offs) of random pairs of replicas every
// period steps. The replicas' starts, their integrator steps with thermostats and barostats, and
// the potential energies of an exchange pass run in parallel on processor cores; each replica
// works in a context of its own (messages, profiler, random numbers), so a run with fixed seeds
// gives the same trajectories in parallel and in series. (Y. Sugita, Y. Okamoto, Chem. Phys.
// Lett. 314, 141-151, 1999; Hamiltonian exchange: H. Fukunishi, O. Watanabe, S. Takada, J. Chem.
// Phys. 116, 9058-9067, 2002.) Temperatures in kelvin, energies in kcal/mol.
#pragma once

#include "core/array.h"
#include "core/mersenne_twister.h"
#include "core/worker_context.h"
#include "simulation/simulation.h"

#include <memory>
#include <vector>

namespace CX
{

class Common_interactions;
class MD_simulator;
class Model;

class Replica_exchange : public Simulation
{
public:
    // The one instance of the program, made on first use.
    static Replica_exchange& instance();

    // The pair generator seeded from the random device; 2,000,000,000 steps.
    Replica_exchange();

    const char* name() const override { return "Replica_exchange"; }
    // The cycle ends after the current step.
    void stop() override { stopped_ = true; }
    Text title() override { return "Replica exchange"; }
    // Tunes and starts the MD simulator of every model of the project.
    void start() override;
    // Steps all replicas together, with an exchange pass every period steps. A failure finishes
    // the replicas and passes on as a Flaw naming the block it came from.
    void cycle() override;
    int step_count() override { return steps; }
    void finish() override;
    // One exchange pass: attempts tries of random pairs.
    virtual void exchange();

    // Makes the pair choices, the Metropolis numbers and the replicas' random velocities repeat:
    // the same seed gives the same run, in parallel or in series.
    void seed(std::uint32_t s) { generator_.seed(s); }
    bool is_stopped() const { return stopped_; }
    // Exchanges accepted and rejected since start.
    int accepted() const { return accepted_; }
    int rejected() const { return rejected_; }
    // Threads that ran the replicas' last steps.
    int thread_count() const { return thread_count_; }

    // An exchange pass at every step that is a multiple of it (at least 1).
    int period = 16;
    // Tries per pass; 0: the replicas run as independent dynamics.
    int attempts = 32;
    // Run on the calling thread after the replicas' steps of every step (the performance panel
    // shows the thread count through one); owned.
    Array_of_own<Command> step_commands;

private:
    int replica_count() const { return static_cast<int>(simulators_.size()); }
    MD_simulator& simulator(int i) const { return *simulators_[i]; }
    Model& model(int i) const { return *models_[i]; }
    std::vector<int> all_replicas() const;
    // Tunes every replica's simulator and starts its subject and integrator; a failure finishes
    // what started and passes on.
    void start_replicas();
    // Runs work(i) for the replicas i named, on as many threads as allowed, each in its replica's
    // context; then delivers their messages in that order and passes on the first failure.
    // Returns the number of threads that ran.
    template <class Work>
    int for_replicas(const std::vector<int>& which, Work work);
    // The integrator step, thermostat, barostat and watch of every replica at step `step` (from 1).
    void step_replicas(int step);
    // Step commands and views of every replica, in order.
    void publish();
    // One try of a pass: the pair d, e and the Metropolis number u.
    struct Attempt {
        int d, e;
        double u;
    };
    // The tries of a pass, drawn from the generator.
    std::vector<Attempt> draw_attempts();
    void report_exchanges() const;
    double kelvin(int i) const;
    // Accepts an exchange of d and e: velocities scaled to the new temperatures, which the
    // simulators take over.
    void exchange_temperatures(int d, int e);

    Mersenne_twister generator_;
    std::vector<Model*> models_;
    std::vector<MD_simulator*> simulators_;
    std::vector<std::unique_ptr<Worker_context>> contexts_;
    // By replica, after a step: whether its lists near their rebuild.
    std::vector<char> nearly_due_;
    int accepted_ = 0;
    int rejected_ = 0;
    int thread_count_ = 1;
    bool stopped_ = true;
};

// The temperatures of n replicas from `from` to `to` (K), evenly spaced in ln T, so that
// neighbours exchange about equally often: from·(to/from)^(i/(n−1)). A Text error says why for
// fewer than two replicas or a temperature that is not above 0 K, where no such ladder exists.
std::vector<double> replica_ladder(double from, double to, int n);
// The question to ask before n replicas are made on a machine of that many cores, when they are
// more than 100 a core (each a model window of its own, all stepped in turn), or empty.
Text replica_count_question(int n, int cores);

// Whether the replicas may step in parallel: the switch is on and GPU acceleration, which serves
// one thread, is not in use.
bool parallel_replicas();
// The switch, on at start-up (the performance panel's "use OpenMP" control).
void set_parallel_replicas(bool on);

// Whether two main interactions have different cut-offs: their force fields' radii differ, or
// else the radii they cut at (the force field's when their flag says so, else their own).
bool hamiltonians_differ(Common_interactions& A, Common_interactions& B);
// Swaps the force fields' radii, then gives each interaction the radius the other cut at.
void swap_hamiltonians(Common_interactions& A, Common_interactions& B);

} // namespace CX
