// What a run checks of its physics. Before it starts: atoms that overlap (periodic images
// included), a box too small for the force field's cut-off and pair lists too large for the
// memory the process can take. After every step: an atom that was
// to move farther than the pair lists allow, or a temperature a thousand times above what the run
// asks for; an energy sampled beyond what any real system holds. Each stops the run with the step,
// the quantity and the atoms involved. Å, kcal/mol, kelvin.
#pragma once

#include "core/text.h"

namespace CX
{

class MD_subject;
class Model;

// Closer than this (Å) two atoms overlap: no bond is that short.
constexpr double overlap_distance = 0.5;
// A temperature this many times the one asked for (or 300 K, whichever is more) is no real
// system's.
constexpr double temperature_bound = 1000;
// An energy of more than this (kcal/mol) per atom is no real system's: a chemical bond holds a
// few hundred.
constexpr double energy_bound_per_atom = 1e5;

// Why the model's periodic box cannot take a calculation of its forces, or empty: a box too
// small for any atom to keep clear of its own images, or one whose shortest edge is shorter than
// twice the cut-off its force field sets. (A minimisation checks this alone: removing overlaps is
// what it is for.)
Text box_problem(Model& model);
// Why the model's pair lists, with the skin (Å) beyond the cut-off, or the walk of its pairs
// where those would take more than half of it (list_memory), would not fit into the memory this
// process can still take (the machine's available memory, its limits RLIMIT_AS and RLIMIT_DATA),
// or empty: the estimates, the room and the cut-off setting that makes them smaller.
Text memory_problem(Model& model, double skin);
// Why the model cannot start a run whose lists take the skin (Å), or empty: a box problem, too
// little memory for its pairs, or overlapping atoms (the closest pair named, with their distance
// and the number of such pairs).
Text run_start_problem(Model& model, double skin);

// The checks after each step, on the motion the subject's drifts saw (MD_subject::take_step_motion).
class Run_watch
{
public:
    // At the start of a run: the temperature it asks for (K; 0 when none), and the one its atoms
    // have now.
    void start(MD_subject& subject, double desired_temperature);
    // After step `step` (from 1) with the run's time step (AKMA time units): throws the Text that
    // stops the run, naming the step, the quantity and the atoms, when the step went beyond what
    // any real system reaches.
    void check(MD_subject& subject, int step, double time_step);
    // The temperature above which a run stops (K).
    double temperature_limit() const { return limit_; }

private:
    double limit_ = 0;
    double degrees_of_freedom_ = 0;
};

// The Text that stops a run whose sampled energy (kcal/mol) lies beyond what the atoms can hold,
// or empty when it does not.
Text energy_beyond_bound(int step, const Text& quantity, double value, int atom_count);

} // namespace CX
