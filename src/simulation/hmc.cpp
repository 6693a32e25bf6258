/*
 * Samples configurations by hybrid Monte Carlo: a short trajectory proposes a move, and a random
 * test on the energy change keeps it or restores the kept state. HMC::step_scheme chooses between
 * a single trial and trials nested over two or four cut-off radii, where short-range trials are
 * corrected at each longer radius. A trial shares H0_, u_ and P_ between its methods, so they must
 * be set before accept reads them. ATHMC goes through the same stages but weights energies with a
 * mixture of two temperatures.
 */
#include "simulation/hmc.h"

#include "core/logger.h"
#include "core/system_of_units.h"
#include "core/tolerances.h"
#include "core/unit.h"
#include "core/user.h"
#include "forcefield/force_field.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "simulation/md.h"
#include "simulation/omelyan.h"
#include "simulation/thermostat.h"

#include <algorithm>
#include <cmath>

namespace CX
{

namespace
{
// Beyond this many kT a Boltzmann factor counts as 0 or as certain.
constexpr double exponent_limit = 500;

// Runs an operation; a failure is logged with the operation's name and passed on.
template <class F>
auto reporting(const char* name, F f)
{
    try {
        return f();
    } catch (...) {
        log_failure_place(name);
        throw;
    }
}

Temperature_unit kelvin(double T)
{
    Temperature_unit unit;
    AKMA_units().set_temperature(unit, T);
    return unit;
}

// min(1, e^−x), 0 beyond the limit.
double metropolis(double x)
{
    // The inner max stops the exponential from overflowing for a large energy drop; the min then
    // makes any drop certain: x = 1 gives 0.368, x = −1 gives 1.
    return x > exponent_limit ? 0.0 : std::min(1.0, std::exp(-std::max(x, -exponent_limit)));
}

const VEFRL& vefrl()
{
    static const VEFRL scheme;
    return scheme;
}
} // namespace

HMC::HMC()
{
    // trajectory_step later puts its own values into list_skin, list_period and R, so for these
    // three the ones here hold only until the first trajectory.
    list_skin = 2.5;
    R = 3.0;
    R3 = 6.0;
    skin_3 = 2.5;
    skin_4 = 5.0;
    list_period = 4;
    list_period_3 = 16;
    list_period_4 = 64;
}

double HMC::beta0() const { return 1 / (gas_constant() * owner()->thermostat->desired_temperature_value()); }

// The factor is 2^−32 + 2^−64. The largest 32-bit number gives 1 − 2^−64, which rounds to 1 as a
// double, so both 0 and 1 can occur.
double HMC::uniform() { return generator.next() * (1.0 / 4294967296.0 + 1.0 / 18446744073709551616.0); }

// The small term gives 0 instead of 0/0 before the first trial; 3 accepted and 1 rejected give 75.
double HMC::percent(int accepted, int rejected) { return accepted / (accepted + rejected + 1e-6) * 100; }

// Levels count from 1 and the arrays from 0; at() throws for a level outside them.
void HMC::count(int level, bool accepted) { ++(accepted ? accepted_ : rejected_).at(level - 1); }

void HMC::start_scheme()
{
    P_ = 0;
    k_total_ = k_max_ = 0;
    accept_calls_ = 0;
    accepted_.fill(0);
    rejected_.fill(0);
    rRESPA_4::start_scheme();
    // Set after the base class has started, so that these values are the ones that remain.
    c3 = c2 = 1;
    c0 = 2;
    setup_velocities();
}

void HMC::finish_scheme()
{
    // A negative saved_cutoff_ means that no cut-off is held. It is cleared only after set_cutoff,
    // which would otherwise save the current radius as if it were the original.
    if (saved_cutoff_ >= 0) {
        set_cutoff(saved_cutoff_);
        saved_cutoff_ = -1;
    }
}

void HMC::step_scheme()
{
    try {
        if (levels == four_levels)
            handle_step_4();
        else if (levels == two_levels)
            handle_step_2();
        else
            handle_step();
    } catch (...) {
        // The model keeps no cut-off of a step that failed half-way.
        try {
            // A second failure here is swallowed, so that the caller receives the first one.
            finish_scheme();
        } catch (...) {
        }
        throw;
    }
}

void HMC::setup_velocities()
{
    reporting("HMC::setup_velocities", [&] {
        const Temperature_unit T = kelvin(owner()->thermostat->desired_temperature_value());
        owner()->refresh_velocities(T, to_flip_angle ? flip_angle : 90);
    });
}

// One step with two time scales: level_1 forces kick at its ends, and bonded forces act over c0 =
// 3 substeps between them. The bonded kicks are 1/6, 1/3, 1/3 and 1/6, which add up to one step.
void HMC::trajectory_step(bool first, bool last)
{
    user().clock();
    list_skin = 7.0;
    list_period = 1000;
    c0 = 3;
    R = 4.0;
    Busy busy(owner());
    count_step();
    if (first)
        kick(0.5, level_1);
    for (int i = 0; i < c0; ++i) {
        if (i == 0)
            kick(1.0 / (2 * c0), bonded_level);
        drift(1.0 / c0);
        // For c0 = 3 this is substep 1, the middle one.
        if (i == (c0 - 1) / 2 && list_due(level_1, list_period, list_skin))
            list(level_1, list_skin);
        const bool end = i == c0 - 1;
        if (end) {
            // Cleared before the forces of the end point, so that the earlier substeps leave
            // nothing in the virial.
            zero_virial();
            F(level_1);
            if (list_due(level_1, list_period, list_skin))
                list(level_1, list_skin);
        }
        F(bonded_level);
        kick(end ? 1.0 / (2 * c0) : 1.0 / c0, bonded_level);
    }
    // The closing half kick is joined to the opening half of the next step, which is why only the
    // first step kicks at its start: two steps kick by 0.5, 1 and 0.5.
    kick(last ? 0.5 : 1.0, level_1);
}

void HMC::move()
{
    reporting("HMC::move", [&] {
        for (int i = 0; i < md_steps_per_trial; ++i)
            trajectory_step(i == 0, i == md_steps_per_trial - 1);
    });
}

void HMC::handle_step()
{
    reporting("HMC::handle_step", [&] {
        quiet = false;
        const double beta = beta0();
        begin_trial();
        // With P_ at 0 the loop below is entered for every u_, given K of at least 1.
        P_ = 0;
        int k = 0;
        // Extra chances: the trajectory continues while the uniform number is not below the
        // best acceptance probability seen.
        while (u_ >= P_ && k < K) {
            move();
            H_ = compute_H();
            // Measured from the start of the trial, not from the previous chance. With u_ = 0.7, a
            // first x of 1 gives P_ = 0.368 and the trajectory goes on; a second x of 0.2 gives
            // 0.819 and ends the loop with k = 2.
            const double x = (H_ - H0_) * beta;
            // An energy rise this large ends the trial without further chances.
            if (x > exponent_limit) {
                P_ = 0;
                break;
            }
            P_ = std::max(P_, metropolis(x));
            ++k;
        }
        if (k < 1)
            user().error("k = " + Text(k));
        if (K < 1)
            user().error("K_ = " + Text(K));
        accept(k);
    });
}

bool HMC::accept(int k)
{
    return reporting("HMC::accept", [&] {
        MD& run = *owner();
        // Equality accepts, so P_ = 1 is accepted even when u_ is exactly 1.
        const bool accepted = !(u_ > P_);
        if (!accepted) {
            run.restore_configuration(1);
            run.restore_velocities(1);
            run.restore_virial();
            H_ = H0_;
            // With a partial refresh part of the old momentum survives into the next trial, and
            // the reversal after a rejection keeps the sampling correct.
            if (to_flip_angle)
                run.reverse_velocities();
            run.barostat->skip_next = true;
        }
        count(1, accepted);
        // The nested schemes set quiet, which leaves out the statistics of k as well as the status
        // line.
        if (!quiet) {
            Text line =
                "step: " + Text(step_counter) + ",     " + Text(percent(accepted_[0], rejected_[0]), 3) + " % accepted";
            ++accept_calls_;
            k_total_ += k;
            k_max_ = std::max(k_max_, double(k));
            const double k_mean = k_total_ / accept_calls_;
            if (k_mean > 1.001)
                line +=
                    ",     k = " + Text(k) + ",     k mean = " + Text(k_mean, 3) + ",     k max  = " + Text(k_max_, 3);
            user().status(line + "   ");
        }
        return accepted;
    });
}

// A symmetric scheme with four force evaluations; kicks and drifts each add up to one step. The
// first kick uses the forces left by the previous step, so they must belong to the current
// positions on entry.
void HMC::VEFRL_step()
{
    Busy busy(owner());
    const double x = xi(), lambda = vefrl().lambda(), chi = vefrl().chi();
    kick_all(x);
    drift((1 - 2 * lambda) / 2);
    all_forces();
    kick_all(chi);
    drift(lambda);
    all_forces();
    kick_all(1 - 2 * (chi + x));
    drift(lambda);
    all_forces();
    kick_all(chi);
    drift((1 - 2 * lambda) / 2);
    all_forces();
    kick_all(x);
    count_step();
}

// --- nested schemes

void HMC::set_cutoff(double radius)
{
    Model* model = owner()->model();
    CX_REQUIRE(model, "The nested hybrid Monte Carlo schemes change the cut-off of a model; this run has none.");
    double& Rm = model->kit().force_field().Rm;
    // Only the first change saves the radius; later ones must not overwrite the value that
    // finish_scheme puts back.
    if (saved_cutoff_ < 0)
        saved_cutoff_ = Rm;
    Rm = radius;
}

// The order matters: H0_ must contain the kinetic energy of the new velocities, and the forces
// must fit the present positions and cut-off, which a rejection or a change of level may have
// altered. u_ is drawn once, and all extra chances of the trial are compared with it.
void HMC::begin_trial()
{
    MD& run = *owner();
    setup_velocities();
    F(all_levels);
    run.keep_configuration(1);
    run.keep_velocities(1);
    run.keep_virial();
    H_ = H0_ = compute_H();
    u_ = uniform();
}

void HMC::level_1_trial(double beta)
{
    begin_trial();
    move();
    H_ = compute_H();
    P_ = metropolis((H_ - H0_) * beta);
    accept(1);
}

// Expects the cut-off r[L] on entry and leaves it so on exit; the trials inside run at r[L − 1].
// For L = 2 in the two-level scheme these are full_Rm and inner_Rm. The recursion relies on this,
// since each inner call takes the radius set here as its outer one.
void HMC::nested_level(int L, const std::array<double, 5>& r, bool relist_outer, double beta)
{
    MD& run = *owner();
    const double outer_before = compute_H();
    set_cutoff(r[L - 1]);
    const double inner_before = compute_H();
    // Each level has its own slot, because the trials inside overwrite those of the lower levels.
    run.keep_configuration(L);
    run.keep_velocities(L);
    const int inner_count = L == 2 ? mc_steps_per_trial : L == 3 ? mc_steps_per_trial_2 : mc_steps_per_trial_3;
    for (int i = 0; i < inner_count; ++i)
        if (L == 2)
            level_1_trial(beta);
        else
            nested_level(L - 1, r, false, beta);
    const double inner_after = compute_H();
    set_cutoff(r[L]);
    if (relist_outer)
        list(all_levels, list_skin);
    const double outer_after = compute_H();
    // The trials sampled the inner Hamiltonian; the test corrects for the difference between
    // the outer and the inner one. A very favourable correction is accepted.
    const double x = ((outer_after - inner_after) - (outer_before - inner_before)) * beta;
    const bool accepted = !(x > exponent_limit || (x >= -exponent_limit && uniform() > std::exp(-x)));
    if (!accepted) {
        // The forces need no update here: begin_trial evaluates them before the next trajectory.
        run.restore_configuration(L);
        run.restore_velocities(L);
        if (to_flip_angle)
            run.reverse_velocities();
    }
    count(L, accepted);
}

void HMC::handle_step_2()
{
    reporting("HMC::accept", [&] {
        quiet = true;
        // The outer Hamiltonian is that of the full radius from the first step on.
        set_cutoff(full_Rm);
        list(all_levels, 20.0);
        nested_level(2, {0, inner_Rm, full_Rm, 0, 0}, true, beta0());
        user().status(nested_status(2));
    });
}

void HMC::handle_step_4()
{
    reporting("HMC::accept", [&] {
        quiet = true;
        set_cutoff(inner_Rm);
        list(all_levels, list_skin);
        set_cutoff(full_Rm);
        nested_level(4, {0, inner_Rm, inner_Rm_2, inner_Rm_3, full_Rm}, false, beta0());
        user().status(nested_status(4));
    });
}

Text HMC::nested_status(int levels) const
{
    Text line =
        "step: " + Text(step_counter) + " " + "    accepted 1: " + Text(percent(accepted_[0], rejected_[0]), 3) + " % ";
    double product = percent(accepted_[0], rejected_[0]);
    for (int L = 2; L <= levels; ++L) {
        const double A = percent(accepted_[L - 1], rejected_[L - 1]);
        line += "     " + Text(L) + ": " + Text(A, 3) + " % ";
        // The product stays in percent: 80 % and 50 % give 80 · 0.5 = 40 %.
        product *= A / 100;
    }
    return line + "     sum: " + Text(product, 3) + " % ";
}

// --- ATHMC

ATHMC::ATHMC() = default;

double ATHMC::beta1() const { return 1 / (gas_constant() * upper_temperature); }

double ATHMC::compute_U()
{
    const double U = MD_method::compute_U();
    // Each call moves the running average, so an additional call, even just for display, would
    // change it.
    U_average_ = (1 - response_constant) * U_average_ + response_constant * U;
    return U;
}

// The weight is the mean of the Boltzmann factors at the two temperatures, with energies counted
// from c to keep the exponents small. Besides returning the weight it renews c; out of range it
// returns 0 and sets the flag.
double ATHMC::w(double U, bool& out_of_range)
{
    c = reference_energy();
    const double d = U - c;
    const double x0 = beta0() * d, x1 = beta1() * d;
    out_of_range = std::fabs(x0) > exponent_limit || std::fabs(x1) > exponent_limit;
    return out_of_range ? 0.0 : (std::exp(-x0) + std::exp(-x1)) / 2;
}

// Finds the single inverse temperature whose Boltzmann factor equals the weight. With U − c = 1,
// beta0 = 2 and beta1 = 1 the weight is 0.252 and the result 1.38, between the two.
double ATHMC::beta_eff(double U)
{
    c = reference_energy();
    // At U = c the quotient would be 0/0, so the present value is kept.
    if (std::fabs(U - c) <= tolerance_double)
        return beta_;
    bool out_of_range = false;
    const double weight = w(U, out_of_range);
    return -std::log(weight) / (U - c);
}

void ATHMC::start_scheme()
{
    // Must come before HMC::start_scheme, which draws velocities: setup_velocities here divides by
    // beta_.
    beta_ = beta0();
    HMC::start_scheme();
    K0_ = compute_K();
    U0_ = compute_U();
    // Overwrites what compute_U has just mixed with the average of an earlier run.
    U_average_ = U0_;
    if (c_auto || c == 0)
        c = 0.01;
    bool out_of_range = false;
    w0_ = w(U0_, out_of_range);
}

void ATHMC::step_scheme()
{
    // The trajectory's start fixes the inverse temperature at which its momenta are drawn
    // and against which it is accepted.
    U0_ = compute_U();
    bool out_of_range = false;
    w0_ = w(U0_, out_of_range);
    // Out of range beta_ keeps its last value, and w0_ = 0 makes accept reject the trajectory.
    if (!out_of_range)
        beta_ = beta_eff(U0_);
    setup_velocities();
    move();
    accept(1);
}

void ATHMC::setup_velocities()
{
    reporting("ATHMC::setup_velocities", [&] {
        const double T = 1 / (gas_constant() * beta_);
        if (to_flip_angle)
            owner()->refresh_velocities(kelvin(owner()->thermostat->desired_temperature_value()), flip_angle);
        else
            owner()->refresh_velocities(kelvin(T), 90);
    });
}

void ATHMC::move()
{
    reporting("ATHMC::move", [&] {
        MD& run = *owner();
        run.keep_configuration(1);
        run.keep_velocities(1);
        // Taken after the velocities are drawn, because accept weighs the new momenta against
        // those at the end.
        K0_ = compute_K();
        for (int i = 0; i < md_steps_per_trial; ++i)
            VEFRL_step();
    });
}

bool ATHMC::accept(int)
{
    return reporting("ATHMC::accept", [&] {
        MD& run = *owner();
        const double K1 = compute_K();
        const double U1 = compute_U();
        // Out of range the weight is 0 and this becomes infinite; P_ uses it only when the weight
        // is defined.
        const double beta_new = beta_eff(U1);
        bool out_of_range = false;
        const double w1 = w(U1, out_of_range);
        // The refresh removes the centre-of-mass motion: the momenta have 3N − 3 degrees of
        // freedom, and the weight of the momentum distribution must count those.
        const double n = std::max(degrees_of_freedom() - 3, 1);
        // A trajectory that starts out of range has no defined weight: it is rejected.
        const bool defined = w0_ > 0 && !out_of_range;
        // The ratio of the joint weights of end and start; the power comes from the normalisation
        // of the momentum distributions at two temperatures. With equal temperatures it reduces to
        // e^(−beta · ΔH). It may exceed 1, which simply accepts.
        P_ = defined ? std::exp(beta_ * K0_ - beta_new * K1) * (w1 / w0_) * std::pow(beta_new / beta_, n / 2) : 0.0;
        u_ = uniform();
        const bool accepted = defined && !(u_ > P_);
        if (!accepted) {
            run.restore_configuration(1);
            run.restore_velocities(1);
            // The next trajectory starts with the forces of the point it starts from.
            F(all_levels);
            if (to_flip_angle)
                run.reverse_velocities();
        }
        count(1, accepted);
        user().status("  " + Text(percent(this->accepted(1), rejected(1)), 3) + " % accepted");
        return accepted;
    });
}

} // namespace CX
