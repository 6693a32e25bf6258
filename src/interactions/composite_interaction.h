// The interaction set of one model: its force-field interaction (the main one)
// and the additional interactions (restraints, extra potentials), combined
// operation by operation.
#pragma once

#include "core/array.h"
#include "interactions/interaction.h"

#include <memory>

namespace CX
{

class Common_interactions;

class Composite_interaction : public Interaction
{
public:
    // Flags say whether the main and the additional interactions take part in the
    // sums.
    explicit Composite_interaction(bool use_main = true, bool use_additional = true);
    ~Composite_interaction() override;

    // Takes ownership of an additional interaction, appended after the others.
    void add(Interaction* interaction);
    // Deletes every additional interaction; the main one stays.
    void clear_restraints();
    // Deletes the additional interactions marked erased.
    void remove_erased();
    Array_of_own<Interaction>& additional() { return additional_; }
    // Null until one is installed.
    Common_interactions* main() { return main_.get(); }
    // Takes ownership; the previous main interaction is deleted.
    void set_main(Common_interactions* main);

    // The sum of the used parts' energies, under a hold of the main interaction.
    double potential() override;
    void force() override;
    void start() override;
    void finish() override;
    void start_without_own_list() override;
    void zero_virial() override;
    double virial(double& x, double& y, double& z) override;
    double virial() override;
    // Sets the main interaction's virial.
    void set_virial(double scalar, double x, double y, double z) override;
    // The part of the virial internal to the molecules (Molecule_centres, kcal/mol), which a run
    // that evaluates forces by levels adds beside each evaluation that adds to the virial, as only
    // it holds their forces apart. zero_virial forgets it; internal_virial answers whether one
    // was kept since.
    void add_internal_virial(double part);
    void set_internal_virial(double value);
    bool internal_virial(double& value) const;
    void zero_forces() override;
    void zero_forces(const Atom_force_parts& parts) override;
    // The used parts' forces, main first, under a hold of the main interaction.
    void add_force() override;
    void add_switching_force(double R, double w, Pair_records& records) override;
    void add_switching_force(double R, double w, Pair_blocks& blocks) override;
    void add_long_force(Pair_blocks& blocks) override;
    // The main interaction's call, the additional ones' switched forces joining it before between
    // and their long-range forces after it: each level's parts add in the order of the two calls.
    void add_switching_then_long_force(double R, double w, Pair_records& records, Pair_blocks& blocks,
                                       Function_ref<void()> between) override;
    void add_local_force() override;
    void add_local_force_without_virial() override;
    // The main interaction's call where it is the one part used; else every part clears before
    // any adds.
    void zero_then_add_local_force(const Atom_force_parts& parts, bool virial) override;
    // Those of every part used.
    Atom_force_parts local_force_parts() override;
    void make_list(Pair_records& destination, double R, const Pair_records& source) override;
    void make_list_from_blocks(Pair_records& destination, double R, const Pair_blocks& source) override;
    void make_sublist(Pair_blocks& destination, double R, const Pair_blocks& source) override;
    void make_list(Pair_blocks& destination, double skin) override;
    void make_list(double skin) override;
    // The main interaction's rule: only it builds pair-block lists.
    bool list_move(List_positions& kept, const std::vector<double>& now, double& move) override;
    bool water_pairs_by_oxygens(const Pair_records& list) override;
    Text name() const override { return "Composite_interaction"; }
    // The additional interactions' reports, then the main one's.
    void print(Text& out) override;
    // Held when every part is held; the flags are not consulted here and below.
    bool is_locked() override;
    void lock(bool on) override;
    void store_held_positions() override;
    void LJ_correction(double& energy, double& pressure) override;
    void set_lambda(double lambda) override;
    void set_lambda_q(double lambda) override;
    void set_lambda_6(double lambda) override;
    void set_lambda_12(double lambda) override;

private:
    Interaction& required_main();
    // Applies an operation to the used parts (main first), or to every part
    // (additional first).
    template <class Operation>
    void for_used(Operation operation);
    template <class Operation>
    void for_all(Operation operation);
    template <class Operation>
    void for_used_additional(Operation operation);

    Array_of_own<Interaction> additional_;
    std::unique_ptr<Common_interactions> main_;
    bool use_main_;
    bool use_additional_;
    double internal_virial_ = 0;
    bool internal_virial_kept_ = false;
};

} // namespace CX
