/*
 * Gives the default forms of the combined interaction calls and stores the virial. A force
 * evaluation clears virial and forces, calls start, then adds forces, with finish left to a scope
 * guard. Derived classes supply the actual terms through add_force and add to the stored virial.
 */
#include "interactions/interaction.h"

#include "interactions/lock.h"

#include "core/logger.h"

namespace CX
{

void report_lock_failure(const char* where) noexcept { log_failure_place(where); }

void Interaction::zero_then_add_local_force(const Atom_force_parts& parts, bool virial)
{
    zero_forces(parts);
    if (virial)
        add_local_force();
    else
        add_local_force_without_virial();
}

void Interaction_frame::add_switching_then_long_force(double R, double w, Pair_records& records, Pair_blocks& blocks,
                                                      Function_ref<void()> between)
{
    add_switching_force(R, w, records);
    between();
    add_long_force(blocks);
}

void Interaction_frame::force()
{
    Lock<Interaction> hold(this);
    zero_virial();
    zero_forces();
    start();
    // Made after start, so a start that throws gets no finish; destroyed before hold, so finish
    // still runs under the lock.
    Finish_guard finishing(*this);
    add_force();
}

double Interaction_frame::virial(double& x, double& y, double& z)
{
    x = virial_x_;
    y = virial_y_;
    z = virial_z_;
    return virial_;
}

void Interaction_frame::set_virial(double scalar, double x, double y, double z)
{
    virial_ = scalar;
    virial_x_ = x;
    virial_y_ = y;
    virial_z_ = z;
}

void Interaction_frame::add_to_virial(double scalar, double x, double y, double z)
{
    virial_ += scalar;
    virial_x_ += x;
    virial_y_ += y;
    virial_z_ += z;
}

void Interaction_frame::print(Text& out) { out += name() + "\t" + Text(E) + "\n"; }

Finish_guard::~Finish_guard()
{
    // A destructor is noexcept by default: an exception leaving it would end the program, so it is
    // reported instead.
    try {
        interaction_.finish();
    } catch (...) {
        report_lock_failure("Interaction::finish");
    }
}

} // namespace CX
