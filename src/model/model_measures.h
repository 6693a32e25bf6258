// Measures of a whole model: mass density (g/cm³), kinetic temperature (K), molecular virial
// pressure (kcal/(mol·Å³)) with its long-range correction, root-mean-square gradient (kcal/(mol·Å)), and
// the inverse masses (1/amu) that the molecular-dynamics subject reads.
#pragma once

#include <vector>

#include "model/measure.h"

namespace CX
{

class Model;

// 0 unless the model is in a box.
class Density : public Function
{
public:
    explicit Density(Model& model) : model_(&model) {}
    double value() override;

private:
    Model* model_;
};

// Frozen atoms and the motion of the mass centre are left out with their degrees of freedom;
// 0 when no degree of freedom is left.
class Temperature : public Function
{
public:
    explicit Temperature(Model& model) : model_(&model) {}
    double value() override;

private:
    Model* model_;
};

// The pressure of the molecules' mass centres, (W + Σ M V²) / (3 V) plus the correction, with W
// the molecular virial (Kit_parts::molecular_virial) and M, V each molecule's mass and centre
// velocity; 0 unless the model is in a box. Its mean is that of the atomic virial pressure in
// an exact sampling, but it holds none of the molecules' internal motion, whose virial and
// kinetic energy cancel only on average and not under a multiple-time-step integrator, and it
// is what a barostat that scales molecule centres must read.
class Pressure : public Function
{
public:
    explicit Pressure(Model& model) : model_(&model) {}
    double value() override;
    // c / Rc³ for the cutoff Rc in force: a correction set for one cutoff scales with 1/Rc³.
    virtual double correction();
    virtual void set_correction(double x);

private:
    Model* model_;
    double coefficient_ = 0;
};

class RMS_gradient : public Function
{
public:
    explicit RMS_gradient(Model& model) : model_(&model) {}
    double value() override;

private:
    Model* model_;
};

// 1/m for each atom in atom order, with the minimum-mass rule of the atoms; rebuild it when
// atoms or masses change.
class Mass
{
public:
    explicit Mass(Model& model);
    virtual ~Mass() = default;
    virtual int size() const { return int(inverse.size()); }

    std::vector<double> inverse;
};

} // namespace CX
