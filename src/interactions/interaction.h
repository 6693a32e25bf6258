// Everything that contributes energy and forces to a model: the Interaction interface, and
// Interaction_frame with the energy and virial every concrete interaction keeps.
// Energies in kcal/mol, lengths in Å, forces in kcal/(mol·Å).
#pragma once

#include "core/function_ref.h"
#include "core/text.h"
#include "model/force_slot.h"
#include "model/living.h"
#include "nonbonded/pair_list.h"

namespace CX
{

// The force parts of the atom records (Force_slot) as bits, part k as 1 << k.
constexpr unsigned force_part(int k) { return 1u << k; }
constexpr unsigned every_force_part = force_part(stretch_slot) | force_part(bend_slot) | force_part(torsion_slot) |
                                      force_part(improper_slot) | force_part(pair_slot);

// Force parts (force_part bits) by atom: `parts` on the atoms below `end`, `beyond` on the others.
struct Atom_force_parts {
    unsigned parts = every_force_part;
    int end = 0;
    unsigned beyond = every_force_part;

    unsigned of(int atom) const { return atom < end ? parts : beyond; }
    bool operator==(const Atom_force_parts&) const = default;
};

class Interaction : public Living_frame
{
public:
    // Computes the total potential energy and keeps it.
    virtual double potential() = 0;
    // One complete force evaluation: zero_virial, zero_forces, start, add_force and finish
    // under a busy lock on this interaction.
    virtual void force() = 0;
    // Prepares and ends an evaluation (pair lists, caches); calls nest.
    virtual void start() = 0;
    virtual void finish() = 0;
    // As start, but the interaction's own pair list is left to the first evaluation that reads
    // it: a run whose levels build lists of their own may never read it.
    virtual void start_without_own_list() = 0;
    virtual void zero_virial() = 0;
    // Writes the three components and returns the scalar (kcal/mol).
    virtual double virial(double& x, double& y, double& z) = 0;
    virtual double virial() = 0;
    virtual void set_virial(double scalar, double x, double y, double z) = 0;
    // Clears the force accumulators this interaction owns.
    virtual void zero_forces() = 0;
    // Clears at least the parts given of them: a caller that reads those parts alone afterwards
    // need not clear the others.
    virtual void zero_forces(const Atom_force_parts& parts) = 0;
    // Adds this interaction's forces to the atoms.
    virtual void add_force() = 0;
    // Switched non-bonded forces with outer radius R and switching width w (Å).
    virtual void add_switching_force(double R, double w, Pair_records& records) = 0;
    virtual void add_switching_force(double R, double w, Pair_blocks& blocks) = 0;
    // The long-range part of the non-bonded forces over a pair-block list.
    virtual void add_long_force(Pair_blocks& blocks) = 0;
    // add_switching_force of records, then between (where the caller takes the switched forces out
    // of the atoms and clears them), then add_long_force of blocks, all at the same positions: an
    // interaction may take both from one pass over its pairs.
    virtual void add_switching_then_long_force(double R, double w, Pair_records& records, Pair_blocks& blocks,
                                               Function_ref<void()> between) = 0;
    // The forces of the terms that need no pair list.
    virtual void add_local_force() = 0;
    // The same where the caller clears the virial before anything reads it (the inner steps of a
    // multiple-time-step step before the last): an interaction may leave its virial out.
    virtual void add_local_force_without_virial() { add_local_force(); }
    // zero_forces(parts), then add_local_force, or its form without the virial: an interaction may
    // clear each atom's parts where its threads then add to them, rather than in a pass of its own.
    virtual void zero_then_add_local_force(const Atom_force_parts& parts, bool virial);
    // The force parts that add_local_force may write, as its terms stand after it: a caller that
    // cleared these parts before may read only these after it. Without a change of the terms
    // (which only an evaluation outside a hold makes) they stand so before it too.
    virtual Atom_force_parts local_force_parts() = 0;
    // The list operations: copy into destination the listed pairs of source that lie within R (Å)
    // at their nearest image, as records or as blocks.
    virtual void make_list(Pair_records& destination, double R, const Pair_records& source) = 0;
    virtual void make_list_from_blocks(Pair_records& destination, double R, const Pair_blocks& source) = 0;
    virtual void make_sublist(Pair_blocks& destination, double R, const Pair_blocks& source) = 0;
    // Builds in destination every pair within the cut-off plus the skin (Å).
    virtual void make_list(Pair_blocks& destination, double skin) = 0;
    // Rebuilds the interaction's own pair list with the skin (Å).
    virtual void make_list(double skin) = 0;
    // For a pair-block list that make_list built with the atoms at kept, how far the atoms at now
    // (x, y, z of each atom in turn, Å) have moved in the sense of its skin: the list still holds
    // every pair within the cut-off while this stays within half the skin. The rule may keep what
    // it measures of the kept positions in them. False where the interaction has no rule of its
    // own, and the largest move of any atom holds.
    virtual bool list_move(List_positions& kept, const std::vector<double>& now, double& move) = 0;
    // Whether the rule of list_move also holds for a record list cut from a pair-block list that
    // it holds for, with kept the atoms at the cut, as long as that source is not rebuilt and
    // still holds every pair within the cut-off: the cut keeps its water pairs by their oxygens
    // out to its radius and twice the largest oxygen-hydrogen distance at the cut.
    virtual bool water_pairs_by_oxygens(const Pair_records& list) = 0;
    virtual Text name() const = 0;
    // Appends a report of the interaction.
    virtual void print(Text& out) = 0;
    // Whether the interaction is held; one that cannot be held answers true.
    virtual bool is_locked() = 0;
    virtual void lock(bool on) = 0;
    // Writes the positions a held interaction moves back to the atoms and keeps holding them, so
    // that what reads the atoms during a run (a monitor's sample) sees the step's positions.
    virtual void store_held_positions() = 0;
    // Long-range Lennard-Jones correction: energy in kcal/mol, pressure in atm.
    virtual void LJ_correction(double& energy, double& pressure) = 0;
    // Coupling parameters of the whole interaction, the charges, and the r⁻⁶ and r⁻¹² terms.
    virtual void set_lambda(double lambda) = 0;
    virtual void set_lambda_q(double lambda) = 0;
    virtual void set_lambda_6(double lambda) = 0;
    virtual void set_lambda_12(double lambda) = 0;
};

class Interaction_frame : public Interaction
{
public:
    void force() override;
    void start() override {}
    void finish() override {}
    void start_without_own_list() override { start(); }
    void zero_virial() override { set_virial(0, 0, 0, 0); }
    double virial(double& x, double& y, double& z) override;
    double virial() override { return virial_; }
    void set_virial(double scalar, double x, double y, double z) override;
    void zero_forces() override {}
    void zero_forces(const Atom_force_parts&) override { zero_forces(); }
    void add_switching_force(double, double, Pair_records&) override {}
    void add_switching_force(double, double, Pair_blocks&) override {}
    void add_long_force(Pair_blocks&) override {}
    // The two calls with between in the middle.
    void add_switching_then_long_force(double R, double w, Pair_records& records, Pair_blocks& blocks,
                                       Function_ref<void()> between) override;
    void add_local_force() override { add_force(); }
    Atom_force_parts local_force_parts() override { return {}; }
    void make_list(Pair_records&, double, const Pair_records&) override {}
    void make_list_from_blocks(Pair_records&, double, const Pair_blocks&) override {}
    void make_sublist(Pair_blocks&, double, const Pair_blocks&) override {}
    void make_list(Pair_blocks&, double) override {}
    void make_list(double) override {}
    bool list_move(List_positions&, const std::vector<double>&, double&) override { return false; }
    bool water_pairs_by_oxygens(const Pair_records&) override { return false; }
    // The name, a tab and the last energy.
    void print(Text& out) override;
    bool is_locked() override { return true; }
    void lock(bool) override {}
    void store_held_positions() override {}
    void LJ_correction(double&, double&) override {}
    void set_lambda(double) override {}
    void set_lambda_q(double) override {}
    void set_lambda_6(double) override {}
    void set_lambda_12(double) override {}

    // The total energy of the last potential (kcal/mol).
    double E = 0;
    // Nesting count of start calls, for classes that prepare only at the outermost one.
    int start_depth = 0;

protected:
    void add_to_virial(double scalar, double x, double y, double z);

private:
    double virial_ = 0;
    double virial_x_ = 0;
    double virial_y_ = 0;
    double virial_z_ = 0;
};

// Calls finish on the interaction when the scope ends, also when an evaluation throws, so
// that nesting counts kept by start and finish stay balanced.
class Finish_guard
{
public:
    explicit Finish_guard(Interaction& interaction) : interaction_(interaction) {}
    Finish_guard(const Finish_guard&) = delete;
    Finish_guard& operator=(const Finish_guard&) = delete;
    ~Finish_guard();

private:
    Interaction& interaction_;
};

} // namespace CX
