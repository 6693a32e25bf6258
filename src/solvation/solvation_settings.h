// The settings of the implicit-solvation models: the interaction set of a model owns one, which the
// solvation panel and scripts write, and hands it to the solvation kernels it runs.
#pragma once

namespace CX
{

struct Solvation_settings {
    bool solvation_on = false;
    bool Sheffield_model = false;
    int Born_radii_method = 1; // index into born_methods()
    int Born_radii_period = 1; // force evaluations between two Born-radius updates
    double GB_a = 0.185;       // kernel constants of methods 1, 2, 3 and 5
    double GB_b = 0.004;
    double GB_N = 4.0;      // exponent of methods 1 and 3
    double GB_F = 4.0;      // F of Still's f_GB
    double GB_shift = 1e-6; // Å², added to r² in the descreening kernels
    double bond_length_scale = 1.01;
    double GB_Phi = -0.09;   // Å, added to the intrinsic radius in every self term
    double R_probe = 1.4;    // Å
    double GB_power = 3.0;   // p of the nonpolar term
    double GB_Sigma = 0.007; // kcal/(mol Å²)
    bool ignore_HNO = true;  // no nonpolar term for H, N and O
    bool modify_radii = true;
    double N_HO_HN_Cl_enlargement = 1.05;
    double S_enlargement = 1.1;
    double R_H = 1.15;                                             // Å
    double P1 = 0.22, P2 = 0.27, P3 = 10.3, P4 = 13.2, P5 = 1.254; // methods 0 and 4
    double tanh_alpha = 1.0;
    bool use_tanh = false;     // pass the descreening sum through tanh(α·d)/α
    bool Tinker_radii = false; // per-element intrinsic radii
    // The Sheffield model's parameters a and b (dimensionless) and its least radius R_H (Å).
    double Sheffield_a = 2.0;
    double Sheffield_b = 1.0;
    double Sheffield_R_H = 1.2;

    // Switches the implicit solvent and chooses its model: generalized Born runs while solvation_on
    // is set and Sheffield_model is not, the Sheffield term while both are set.
    void set_implicit_solvent(bool on, bool Sheffield)
    {
        solvation_on = on;
        Sheffield_model = Sheffield;
    }
    bool Sheffield_runs() const { return solvation_on && Sheffield_model; }
};

} // namespace CX
