// MD_method: the integrator of an MD run, built from a few primitives (kick, drift, force
// evaluation and list rebuild at a level) that each scheme composes in its own order; the
// registry of the 21 integrators with their metadata, and make_md_method, the factory.
// Kick and drift amounts are fractions of the run's time step.
#pragma once

#include "core/dbc.h"
#include "core/text.h"
#include "simulation/md_subject.h"

#include <vector>

namespace CX
{

class MD;

class MD_method : public DbC, public Uses_short_long_forces
{
public:
    ~MD_method() override;
    bool invariant() const override { return owner_ != nullptr; }

    // A new integrator of the same class with its default parameters.
    virtual MD_method* clone() const = 0;
    // The registry key, equal to the class name.
    virtual const char* class_name() const = 0;
    // The long and the short title, from the registry.
    const char* description() const;
    const char* short_name() const;

    // Each runs with the run marked busy. start resets the step counter first.
    virtual void start();
    virtual void step();
    virtual void finish();

    virtual void attach(MD* owner) { owner_ = owner; }
    MD* owner() const { return owner_; }
    // The number of steps the owning run makes.
    virtual int steps() const;
    // The energies (kcal/mol) as last computed through compute_H, compute_K, compute_U.
    double H() const { return H_; }
    double K() const { return K_; }
    double U() const { return U_; }
    int degrees_of_freedom();
    virtual double compute_H();
    virtual double compute_K();
    virtual double compute_U();

    // For integrators stepped side by side (replica exchange), whose steps should cost alike: true
    // when an atom has covered more than the fraction (0 to 1) of half the skin of any list built
    // since start, the distance at which that list falls due.
    bool lists_nearly_due(double fraction);
    // Every list built since start is rebuilt at its next check, due or not.
    void rebuild_lists_at_next_check();

    // Steps done since start; drives the periodic list rebuilds.
    int step_counter = 0;
    // The lists are rebuilt when the step counter is a multiple of it.
    int list_period = 64;
    // Added to the cut-off of every list rebuild (Å).
    double list_skin = 2.0;

protected:
    // The scheme's own part of start (after the step counter is reset), step and finish.
    virtual void start_scheme() = 0;
    virtual void step_scheme() = 0;
    virtual void finish_scheme() {}

    // The primitives every scheme is made of; fractions f are of the run's time step.
    void kick(double f, Force_level h);
    void drift(double f);
    void F(Force_level h);
    void F(Force_level h, double R, double switching);
    void F_switched_then_long(Force_level h, double R, double switching, Force_level outer);
    // The bonded level at an inner sub-step. The last of a step zeroes the virial, then adds the
    // level's; the virial of the others would be zeroed before anything read it, and is left out.
    void inner_bonded_forces(bool last_of_step);
    void list(Force_level h, double skin);
    void list(Force_level h, double R, double skin);
    double largest_move(Force_level h);
    void zero_virial();
    void zero_forces();
    void effective_forces(Force_level h);
    // Makes the kicks that the run keeps waiting for the next drift and ends the subject's step:
    // a step ends with them.
    void settle();
    bool is_due(int period) const { return step_counter % period == 0; }
    // Whether the list of level h is to be rebuilt: on its period, and as soon as an atom has
    // moved more than half the list's skin since it was built, after which two atoms that
    // approach each other could come within the cut-off unlisted.
    bool list_due(Force_level h, int period, double skin)
    {
        return rebuild_asked(h) || is_due(period) || largest_move(h) > skin / 2;
    }
    void count_step() { ++step_counter; }

    // The single-level schemes work with all forces at once.
    void all_forces() { F(all_levels); }
    void kick_all(double f) { kick(f, all_levels); }
    void rebuild_lists_if_due()
    {
        if (list_due(all_levels, list_period, list_skin))
            list(all_levels, list_skin);
    }
    void single_level_start()
    {
        list(all_levels, list_skin);
        all_forces();
    }

    // Marks the owning run busy for a scope unless it already is (nested guards do nothing).
    class Busy
    {
    public:
        explicit Busy(MD* run);
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
        ~Busy();

    private:
        MD* run_;
        bool locked_ = false;
    };

private:
    // The owning run; an integrator without one is a broken contract.
    MD& run() const;

    // Records a build of level h's list with the given skin.
    void note_list(Force_level h, double skin);
    bool rebuild_asked(Force_level h) const { return h >= 0 && h < force_level_count && rebuild_asked_[h]; }

    MD* owner_ = nullptr;
    double H_ = 0, K_ = 0, U_ = 0;
    // By level: whether its list was built since start, with the skin of the last build, and
    // whether a rebuild is asked at its next check.
    bool listed_[force_level_count] = {};
    double listed_skin_[force_level_count] = {};
    bool rebuild_asked_[force_level_count] = {};
};

// What the registry says of an integrator.
struct MD_method_info {
    const char* class_name;
    const char* description;
    const char* short_name;
    // "Leapfrog", "Euler", "MTS", "OVL" or "EFRL".
    const char* family;
    // Order of the global error of the trajectory (and of the energy error) in the time step.
    int order;
    // Splits the forces into levels over nested pair lists, so the pair lists must be on.
    bool multiple_time_step;
    // Draws random numbers (the hybrid Monte Carlo integrators, which sample the canonical
    // ensemble; all others conserve the energy).
    bool stochastic;
};

// The 21 integrators in their fixed order.
struct MD_method_entry {
    MD_method_info info;
    const MD_method* prototype;
};
const std::vector<MD_method_entry>& md_methods();
// The entry of a class name; throws Flaw "<name> - no such algorithm." for an unknown one.
const MD_method_entry& md_method_entry(const Text& class_name);
// A new integrator of that class with its defaults, owned by the caller. An unknown name
// throws Flaw "<name> - no such algorithm." (naming close matches).
MD_method* make_md_method(const Text& class_name);

} // namespace CX
