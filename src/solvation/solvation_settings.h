// The process-wide settings of the implicit-solvation model: one set of values that the solvation
// panel and scripts write and the solvation kernels read when they compute.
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
};

// The one set of settings of the process.
Solvation_settings& solvation_settings();

// Switches the implicit solvent and chooses its method in the one place where the switches of the
// engine meet: generalized Born runs while solvation_on is set and Sheffield_model is not, and the
// pair kernels add the Sheffield term while the pair-list settings' Sheffield_solvation is set,
// which follows the other two so that the Sheffield model never runs with the implicit solvent off.
void set_implicit_solvent(bool on, bool Sheffield);

} // namespace CX
