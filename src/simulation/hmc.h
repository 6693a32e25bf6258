// Hybrid Monte Carlo: every run step draws fresh velocities, integrates a trajectory of many MD
// sub-steps and accepts its end point by a Metropolis test on the total energy at the
// thermostat's desired temperature; with extra chances, partial velocity refresh, and nested
// tests over force-field cut-off radii. (S. Duane, A. D. Kennedy, B. J. Pendleton, D. Roweth,
// Phys. Lett. B 195, 216-222, 1987; extra chances: C. M. Campos, J. M. Sanz-Serna, J. Comput.
// Phys. 281, 365-374, 2015; partial refresh: A. M. Horowitz, Phys. Lett. B 268, 247-252, 1991.)
// ATHMC samples a mixture of the Boltzmann weights of two temperatures. Energies in kcal/mol,
// temperatures in kelvin, cut-off radii in Å.
#pragma once

#include "core/mersenne_twister.h"
#include "core/text.h"
#include "simulation/mts.h"

#include <array>

namespace CX
{

class HMC : public rRESPA_4
{
public:
    // The seed of every integrator's stream: runs started the same way make the same draws.
    static constexpr std::uint32_t seed = 654784;
    // The level schemes by name; any other name means one level.
    static constexpr const char* two_levels = "2 level";
    static constexpr const char* four_levels = "4 level";

    HMC();
    MD_method* clone() const override { return new HMC; }
    const char* class_name() const override { return "HMC"; }
    double xi() const override { return 0.164498651557576; }

    // Most trajectories per trial (the first and the extra chances).
    int K = 4;
    // Refresh the velocities partially, by flip_angle degrees, and reverse them on rejection.
    bool to_flip_angle = false;
    double flip_angle = 15;
    // MD sub-steps per trajectory.
    int md_steps_per_trial = 1000;
    // Level-1 trials per level-2 test; level-2 tests per level-3 test; level-3 per level-4.
    int mc_steps_per_trial = 1;
    int mc_steps_per_trial_2 = 4;
    int mc_steps_per_trial_3 = 4;
    // Cut-off radii of the levels 1, 2, 3 and the outermost one.
    double inner_Rm = 8;
    double inner_Rm_2 = 12;
    double inner_Rm_3 = 18;
    double full_Rm = 30;
    Text levels = "No (1 level)";
    // No statistics line from accept.
    bool quiet = false;

    // The acceptance probability and the uniform number of the last trial.
    double P() const { return P_; }
    double u() const { return u_; }
    // The total energy now and at the start of the trial.
    double H0() const { return H0_; }
    // Trials accepted and rejected at level 1 to 4 since start.
    int accepted(int level) const { return accepted_.at(level - 1); }
    int rejected(int level) const { return rejected_.at(level - 1); }
    // Trajectories used per trial: in total and at most, over the trials that wrote statistics.
    double k_total() const { return k_total_; }
    double k_max() const { return k_max_; }
    int accept_calls() const { return accept_calls_; }

protected:
    void start_scheme() override;
    void step_scheme() override;
    // Gives the model back the cut-off radius it had before the nested schemes changed it.
    void finish_scheme() override;

    virtual void handle_step();
    void handle_step_2();
    void handle_step_4();
    virtual void setup_velocities();
    virtual void move();
    // The Metropolis decision of level 1 for a trial of k trajectories; true when accepted.
    virtual bool accept(int k);
    // One MD sub-step of a trajectory: non-bonded forces outside, bonded forces in c0 inner
    // steps; consecutive sub-steps merge their outer half kicks.
    void trajectory_step(bool first, bool last);
    // A fourth-order velocity Forest-Ruth-like step with all forces, with this class's ξ.
    void VEFRL_step();

    // 1/(R·T0) with T0 the thermostat's desired temperature now (mol/kcal).
    double beta0() const;
    // A uniform number in [0, 1).
    double uniform();
    // The percentage of accepted trials in the statistics lines.
    static double percent(int accepted, int rejected);
    void count(int level, bool accepted);

    Mersenne_twister generator{seed};
    double P_ = 0;
    double u_ = 0;
    double H_ = 0;
    double H0_ = 0;

private:
    // Fresh momenta, forces and the kept state a trial falls back to; H0 and the uniform number
    // the trial is tested with.
    void begin_trial();
    // One trajectory tested at the cut-off that is set.
    void level_1_trial(double beta);
    // Level L of a nested scheme entered at radius r[L]; runs the inner levels and tests.
    void nested_level(int L, const std::array<double, 5>& r, bool relist_outer, double beta);
    void set_cutoff(double radius);
    Text nested_status(int levels) const;

    std::array<int, 4> accepted_{};
    std::array<int, 4> rejected_{};
    double k_total_ = 0;
    double k_max_ = 0;
    int accept_calls_ = 0;
    // The model's cut-off before the nested schemes first set it; negative when untouched.
    double saved_cutoff_ = -1;
};

class ATHMC : public HMC
{
public:
    ATHMC();
    MD_method* clone() const override { return new ATHMC; }
    const char* class_name() const override { return "ATHMC"; }
    // Adds the value to the running average of U.
    double compute_U() override;

    // The upper temperature (K).
    double upper_temperature = 350;
    // The reference energy of the weight when c_auto is off (kcal/mol).
    double c = 0;
    // Use the running average of U as the reference energy.
    bool c_auto = true;
    // Weight of the newest U in its running average.
    double response_constant = 0.01;

    // (exp(−β0·(U − c)) + exp(−β1·(U − c)))/2, 0 when either exponent leaves ±500 (out of
    // range then true); c is the reference energy, stored into c first.
    double w(double U, bool& out_of_range);
    // −ln(w(U))/(U − c): the inverse temperature whose Boltzmann factor is the weight; the
    // current one when U equals c within tolerance.
    double beta_eff(double U);
    double beta() const { return beta_; }

protected:
    void start_scheme() override;
    void step_scheme() override;
    void setup_velocities() override;
    void move() override;
    bool accept(int k) override;

private:
    // 1/(R·upper temperature).
    double beta1() const;
    double reference_energy() const { return c_auto ? U_average_ : c; }

    double beta_ = 0;
    double w0_ = 0;
    double K0_ = 0;
    double U0_ = 0;
    double U_average_ = 0;
};

} // namespace CX
