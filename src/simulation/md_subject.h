// MD_subject: the simulated system as the integrators see it (forces by level, kicks, drifts,
// pair lists, stores, energies). All quantities in AKMA units: Å, kcal/mol, amu,
// kcal/(mol·Å), the AKMA time unit (1 ps = 20.458265139116204), kelvin.
#pragma once

#include <cstdint>

namespace CX
{

class Model;
class Temperature_unit;

// A level of the multiple-time-step force split: the bonded terms, the non-bonded forces of
// nested pair lists (each level the difference between its list and the next inner one), and all
// forces at once. What each level lists, fills and kicks is the table of simulation/level_forces.h.
enum Force_level : std::int32_t {
    bonded_level = 0,
    level_1,
    level_2,
    level_3,
    level_4,
    level_5,
    level_6,
    level_7,
    level_8,
    level_9,
    level_10,
    level_11,
    level_12,
    all_levels,
};
constexpr int force_level_count = all_levels + 1;
// The level numbered k, for schemes that count through their levels.
constexpr Force_level force_level(int k) { return static_cast<Force_level>(k); }

// A kick of level h by dt (AKMA time units).
struct Kick {
    double dt;
    Force_level h;
};

// What the drifts of a stretch of a run saw, for the run's watch: the largest kinetic energy
// (kcal/mol) of the velocities they moved the atoms with, whether an atom was to move farther
// than 1 Å in one drift, or by what is not a number, and the fastest atom of those velocities
// (its index in the model, -1 when the subject does not tell) with its speed (Å per AKMA time
// unit; not a number counts as the fastest). watched: the subject keeps these at all.
struct Step_motion {
    bool watched = false;
    double kinetic = 0;
    bool beyond = false;
    int fastest = -1;
    double fastest_speed = 0;
};

// The shared marker of the two sides of the force-level protocol (subjects and integrators).
class Uses_short_long_forces
{
};

class MD_subject : public Uses_short_long_forces
{
public:
    virtual ~MD_subject() = default;

    virtual void start() = 0;
    virtual void finish() = 0;
    virtual void zero_virial() = 0;
    // Every force accumulator of every atom to 0.
    virtual void zero_forces() = 0;
    virtual double degrees_of_freedom() = 0;
    // Total, kinetic and potential energy (kcal/mol), computed now.
    virtual double H() = 0;
    virtual double K() = 0;
    virtual double U() = 0;
    // Filters the list of level h from the next outer list with distance R + skin (Å).
    virtual void list(Force_level h, double R, double skin) = 0;
    // Rebuilds the list of level h whole with the interaction cut-off plus skin (Å).
    virtual void list(Force_level h, double skin) = 0;
    // The farthest any atom has moved (Å) since the list of level h was last built; infinite
    // while it has not been built for the present atoms. A subject that keeps no lists answers 0.
    virtual double largest_move(Force_level h) = 0;
    // The level-4 force of one atom; the last argument is ignored.
    virtual void long_force(int atom, double& x, double& y, double& z, int) = 0;
    // Evaluates the level forces switched off at radius R over the width switching (Å).
    virtual void F(Force_level h, double R, double switching) = 0;
    // Evaluates the level forces. Every evaluation starts by zeroing the force accumulators;
    // only F(13) also zeroes the virial.
    virtual void F(Force_level h) = 0;
    // F(h) where the virial is zeroed before anything reads it: a subject may leave it out.
    virtual void F_without_virial(Force_level h) { F(h); }
    // F(h, R, switching), then F(outer), at the same positions: a subject may take both levels
    // from one pass over the pairs, filling each level's forces as the two calls do.
    virtual void F_switched_then_long(Force_level h, double R, double switching, Force_level outer)
    {
        F(h, R, switching);
        F(outer);
    }
    // Called after the evaluations of a sub-step with the highest level evaluated there.
    virtual void effective_forces(Force_level h) = 0;
    virtual void clear_moment(Force_level h) = 0;
    // v += dt · F(level h) / m for every atom that is not frozen; dt in AKMA time units.
    virtual void kick(double dt, Force_level h) = 0;
    // r += dt · v for every atom that is not frozen.
    virtual void drift(double dt) = 0;
    // The count kicks in turn, then drift(dt) when drifts is set. A subject may do them in one
    // pass over its atoms, each atom's velocity and position taking the same steps as one call
    // at a time would give them.
    virtual void kicks_then_drift(const Kick* kicks, int count, bool drifts, double dt)
    {
        for (int k = 0; k < count; ++k)
            kick(kicks[k].dt, kicks[k].h);
        if (drifts)
            drift(dt);
    }
    // The end of an integrator's step (and start and finish): a subject that kept what the
    // step's passes made anywhere but in the atoms gives it back to them here, where the
    // thermostat, monitors and views find it.
    virtual void end_step() {}
    // Stores 2, 3 and 4 are their own; every other number names the default store.
    virtual void keep_configuration(int store) = 0;
    virtual void restore_configuration(int store) = 0;
    virtual void keep_velocities(int store) = 0;
    virtual void restore_velocities(int store) = 0;
    virtual void keep_virial() = 0;
    // The virial total := the kept value, its components := 0.
    virtual void restore_virial() = 0;
    virtual void AMTS_update(double dt, int n, int) = 0;
    // Tells views and listeners that the atoms moved; force: also when nothing shows them.
    virtual void update(bool force) = 0;
    virtual bool is_locked() = 0;
    // true: the live positions and forces move into the interaction set's records;
    // false: they are written back into the atoms.
    virtual void lock(bool on) = 0;
    // While locked: the positions the records hold written to the atoms as well, the lock kept.
    virtual void store_held_positions() {}
    // A partial (angle in degrees) or, at 90°, full Maxwell-Boltzmann refresh at T.
    virtual void refresh_velocities(const Temperature_unit& T, double angle) = 0;
    virtual void reverse_velocities() = 0;
    // The model the subject simulates; null when it is not a whole model.
    virtual Model* model() { return nullptr; }
    // What the drifts saw since the last call (or since a configuration was restored: a discarded
    // trial does not count), and starts anew.
    virtual Step_motion take_step_motion() { return {}; }
};

// The index 0 to 3 of a subject's store: 1 for store 2, 2 for 3, 3 for 4, else 0.
inline int store_index(int store) { return store >= 2 && store <= 4 ? store - 1 : 0; }

constexpr int store_count = 4;

} // namespace CX
