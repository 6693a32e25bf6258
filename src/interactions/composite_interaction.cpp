/*
 * Makes one main interaction and a list of additional ones act as a single interaction by passing
 * each operation on to them. Energies, forces, virials and pair lists go to the parts the two
 * flags admit, main first; locking, held positions, coupling parameters and the long-range
 * correction go to every part, additional ones first. A full force evaluation clears the virial
 * and forces, starts the parts and then adds, while add_force alone leaves the clearing and
 * starting to its caller. The virial internal to the molecules is kept here, beside the parts'
 * own.
 */
#include "interactions/composite_interaction.h"

#include "core/dbc.h"
#include "core/profiler.h"
#include "interactions/common_interactions.h"
#include "interactions/lock.h"

#include <algorithm>

namespace CX
{

Composite_interaction::Composite_interaction(bool use_main, bool use_additional)
    : use_main_(use_main), use_additional_(use_additional)
{
}

Composite_interaction::~Composite_interaction()
{
    // The main interaction goes first, which is also the order the member declarations would give.
    main_.reset();
    additional_.clear();
}

void Composite_interaction::add(Interaction* interaction) { additional_.add(interaction); }

void Composite_interaction::clear_restraints() { additional_.clear(); }

void Composite_interaction::remove_erased()
{
    // Runs from the end, so that a removal does not disturb the indices still to be visited.
    for (int i = additional_.size() - 1; i >= 0; --i)
        if (additional_.at(i).is_erased())
            additional_.remove(&additional_.at(i));
}

// The argument must not be the interaction already held, which reset would delete and then keep.
// Null leaves the set without a main interaction.
void Composite_interaction::set_main(Common_interactions* main) { main_.reset(main); }

Interaction& Composite_interaction::required_main()
{
    // Applies even when use_main_ is false: potential and add_force hold the main interaction
    // whether or not it contributes.
    CX_REQUIRE(main_ != nullptr, "The interaction set has no main interaction.");
    return *main_;
}

template <class Operation>
void Composite_interaction::for_used(Operation operation)
{
    // A missing main interaction is skipped here without complaint, unlike in required_main.
    if (main_ && use_main_)
        operation(static_cast<Interaction&>(*main_));
    for_used_additional(operation);
}

template <class Operation>
void Composite_interaction::for_used_additional(Operation operation)
{
    if (use_additional_)
        for (int i = 0; i < additional_.size(); ++i)
            operation(additional_.at(i));
}

template <class Operation>
void Composite_interaction::for_all(Operation operation)
{
    for (int i = 0; i < additional_.size(); ++i)
        operation(additional_.at(i));
    if (main_)
        operation(static_cast<Interaction&>(*main_));
}

double Composite_interaction::potential()
{
    Lock<Interaction> hold(&required_main());
    start();
    // Declared after hold, so it is destroyed first, also when a part throws: the main interaction
    // is still held at that point. A throw from start comes before the guard exists.
    Finish_guard finishing(*this);
    double sum = 0;
    for_used([&](Interaction& part) { sum += part.potential(); });
    return sum;
}

void Composite_interaction::force()
{
    // Holds the whole set; add_force below takes its own hold of the main interaction inside this
    // one.
    Lock<Interaction> hold(this);
    // The parts add to what is there, so without these two calls the result would include the
    // previous evaluation.
    zero_virial();
    zero_forces();
    start();
    Finish_guard finishing(*this);
    add_force();
}

void Composite_interaction::start()
{
    for_used([](Interaction& part) { part.start(); });
}

void Composite_interaction::start_without_own_list()
{
    for_used([](Interaction& part) { part.start_without_own_list(); });
}

void Composite_interaction::finish()
{
    for_used([](Interaction& part) { part.finish(); });
}

void Composite_interaction::zero_virial()
{
    for_used([](Interaction& part) { part.zero_virial(); });
    internal_virial_ = 0;
    // The flag tells a kept value of 0 from no value at all.
    internal_virial_kept_ = false;
}

// After zero_virial, adding 2 and then 3 keeps 5, whereas set_internal_virial replaces the sum.
void Composite_interaction::add_internal_virial(double part) { set_internal_virial(internal_virial_ + part); }

void Composite_interaction::set_internal_virial(double value)
{
    internal_virial_ = value;
    internal_virial_kept_ = true;
}

bool Composite_interaction::internal_virial(double& value) const
{
    // Written even when the answer is false; it is then 0.
    value = internal_virial_;
    return internal_virial_kept_;
}

double Composite_interaction::virial(double& x, double& y, double& z)
{
    double scalar = 0;
    x = y = z = 0;
    for_used([&](Interaction& part) {
        // Not initialised, so each part has to write all three, even when it has no virial.
        double px, py, pz;
        scalar += part.virial(px, py, pz);
        x += px;
        y += py;
        z += pz;
    });
    return scalar;
}

double Composite_interaction::virial()
{
    double scalar = 0;
    for_used([&](Interaction& part) { scalar += part.virial(); });
    return scalar;
}

void Composite_interaction::set_virial(double scalar, double x, double y, double z)
{
    // The additional interactions keep their own virials, so a later virial() can differ from the
    // scalar given here.
    required_main().set_virial(scalar, x, y, z);
}

void Composite_interaction::zero_forces()
{
    for_used([](Interaction& part) { part.zero_forces(); });
}

void Composite_interaction::zero_forces(const Atom_force_parts& parts)
{
    for_used([&](Interaction& part) { part.zero_forces(parts); });
}

void Composite_interaction::add_force()
{
    Lock<Interaction> hold(&required_main());
    for_used([](Interaction& part) { part.add_force(); });
}

void Composite_interaction::add_switching_force(double R, double w, Pair_records& records)
{
    for_used([&](Interaction& part) { part.add_switching_force(R, w, records); });
}

void Composite_interaction::add_switching_force(double R, double w, Pair_blocks& blocks)
{
    for_used([&](Interaction& part) { part.add_switching_force(R, w, blocks); });
}

void Composite_interaction::add_long_force(Pair_blocks& blocks)
{
    for_used([&](Interaction& part) { part.add_long_force(blocks); });
}

void Composite_interaction::add_switching_then_long_force(double R, double w, Pair_records& records,
                                                          Pair_blocks& blocks, Function_ref<void()> between)
{
    // With no main interaction to call between, it is called here, after the switched forces and
    // before the long-range ones.
    if (!main_ || !use_main_) {
        for_used_additional([&](Interaction& part) { part.add_switching_force(R, w, records); });
        between();
        for_used_additional([&](Interaction& part) { part.add_long_force(blocks); });
        return;
    }
    // The additional switched forces travel inside the callback, so they are added at the point
    // where the main interaction calls it, and the caller's between follows them.
    main_->add_switching_then_long_force(R, w, records, blocks, [&] {
        for_used_additional([&](Interaction& part) { part.add_switching_force(R, w, records); });
        between();
    });
    for_used_additional([&](Interaction& part) { part.add_long_force(blocks); });
}

void Composite_interaction::add_local_force()
{
    for_used([](Interaction& part) { part.add_local_force(); });
}

void Composite_interaction::add_local_force_without_virial()
{
    for_used([](Interaction& part) { part.add_local_force_without_virial(); });
}

void Composite_interaction::zero_then_add_local_force(const Atom_force_parts& parts, bool virial)
{
    // An empty additional list counts as none. With several parts, letting each clear and add in
    // turn would wipe forces that an earlier part had already added to the same atoms.
    const bool main_alone = main_ && use_main_ && !(use_additional_ && additional_.size() > 0);
    if (main_alone)
        main_->zero_then_add_local_force(parts, virial);
    else
        Interaction::zero_then_add_local_force(parts, virial);
}

// Below the largest end, an atom may take what any part writes on any of its atoms.
Atom_force_parts Composite_interaction::local_force_parts()
{
    // With ends 10 and 4, atom 7 is below the common end but beyond the second part's, so that
    // part's beyond has to join parts as well. A part whose end is 0 has no atom below it, and its
    // parts are left out.
    Atom_force_parts all{0, 0, 0};
    for_used([&](Interaction& part) {
        const Atom_force_parts p = part.local_force_parts();
        all.parts |= (p.end > 0 ? p.parts : 0) | p.beyond;
        all.end = std::max(all.end, p.end);
        all.beyond |= p.beyond;
    });
    return all;
}

void Composite_interaction::make_list(Pair_records& destination, double R, const Pair_records& source)
{
    // The used parts receive the same destination in turn, so a part must not discard what an
    // earlier one put there.
    for_used([&](Interaction& part) { part.make_list(destination, R, source); });
}

void Composite_interaction::make_list_from_blocks(Pair_records& destination, double R, const Pair_blocks& source)
{
    for_used([&](Interaction& part) { part.make_list_from_blocks(destination, R, source); });
}

void Composite_interaction::make_sublist(Pair_blocks& destination, double R, const Pair_blocks& source)
{
    for_used([&](Interaction& part) { part.make_sublist(destination, R, source); });
}

void Composite_interaction::make_list(Pair_blocks& destination, double skin)
{
    for_used([&](Interaction& part) { part.make_list(destination, skin); });
}

void Composite_interaction::make_list(double skin)
{
    for_used([&](Interaction& part) { part.make_list(skin); });
}

bool Composite_interaction::list_move(List_positions& kept, const std::vector<double>& now, double& move)
{
    // Without a main interaction in use the answer is false, and kept and move stay untouched.
    return main_ && use_main_ && main_->list_move(kept, now, move);
}

bool Composite_interaction::water_pairs_by_oxygens(const Pair_records& list)
{
    return main_ && use_main_ && main_->water_pairs_by_oxygens(list);
}

void Composite_interaction::print(Text& out)
{
    // Spelled out because for_used would print the main interaction first.
    if (use_additional_)
        for (int i = 0; i < additional_.size(); ++i)
            additional_.at(i).print(out);
    if (main_ && use_main_)
        main_->print(out);
}

bool Composite_interaction::is_locked()
{
    bool held = true;
    // is_locked stands before held so that every part is asked, even after one has answered no. A
    // set without parts counts as held.
    for_all([&](Interaction& part) { held = part.is_locked() && held; });
    return held;
}

void Composite_interaction::lock(bool on)
{
    profiler().add_to_other();
    for_all([&](Interaction& part) { part.lock(on); });
    profiler().add_to_hidden_section();
}

void Composite_interaction::store_held_positions()
{
    for_all([](Interaction& part) { part.store_held_positions(); });
}

void Composite_interaction::LJ_correction(double& energy, double& pressure)
{
    // The same two variables pass through the parts, the main interaction last; no summing is done
    // here.
    for_all([&](Interaction& part) { part.LJ_correction(energy, pressure); });
}

void Composite_interaction::set_lambda(double lambda)
{
    // Parts left out by the flags receive the value too, so their coupling stays in step with the
    // others.
    for_all([&](Interaction& part) { part.set_lambda(lambda); });
}

void Composite_interaction::set_lambda_q(double lambda)
{
    for_all([&](Interaction& part) { part.set_lambda_q(lambda); });
}

void Composite_interaction::set_lambda_6(double lambda)
{
    for_all([&](Interaction& part) { part.set_lambda_6(lambda); });
}

void Composite_interaction::set_lambda_12(double lambda)
{
    for_all([&](Interaction& part) { part.set_lambda_12(lambda); });
}

} // namespace CX
