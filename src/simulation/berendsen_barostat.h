// The Berendsen barostat: weak coupling of a periodic model to a pressure bath (H. J. C.
// Berendsen et al., J. Chem. Phys. 81, 3684 (1984)). After every step it scales the box and the
// molecules' mass centres (about the origin) by μ = χ^(1/3), χ = 1 − (dt/τ_P)(P0 − P), with the
// compressibility taken as 1 in internal units: pressures in kcal/(mol·Å³), τ_P and dt in AKMA
// time units.
#pragma once

#include "simulation/thermostat.h"

namespace CX
{

class Model;

class Berendsen_barostat : public Barostat
{
public:
    // Neither is owned.
    Berendsen_barostat(Model* model, MD* run);
    const char* name() const override { return "Berendsen"; }
    // A new run may warn again.
    void setup() override { warned_ = false; }
    // Does nothing unless the model is in a box. χ outside [0.9, 1.1] (or not a number) stops the
    // run with a Text error; μ outside [0.99, 1.01] is clamped, with a warning once per run.
    void step() override;
    // The current pressure of the model (kcal/(mol·Å³)).
    double pressure() const override;

    // The coupling time τ_P (AKMA time units); 2 ps by default.
    double tau;

private:
    // The mass centres of the molecules scaled by μ about the origin, in the working positions.
    void scale_molecules(double mu);
    bool warned_ = false;
};

} // namespace CX
