// Scalar monitors of a model's thermodynamic state that need only its atoms: the kinetic energy
// (kcal/mol), the temperature (K), and Collect_double, a value that its owner sets.
#pragma once

#include "monitors/collect_scalar.h"

namespace CX
{

class Collect_kinetic_energy : public Collect_scalar
{
public:
    // The registered prototype, without a group.
    Collect_kinetic_energy();
    Collect_kinetic_energy(Atom_group& group, const Text& name);
    Monitor* create(Atom_group* target, const Text& request, const Text& name) override;
    Text class_name() const override { return "Collect_kinetic_energy"; }
    Text title() const override { return "Kinetic energy"; }
    // ½·Σ m·|v|² over the group; 0 for an empty group.
    double value() override;
};

// The temperature of the whole model.
class Collect_temperature : public Collect_scalar
{
public:
    Collect_temperature(Atom_group& model, const Text& name);
    Monitor* create(Atom_group* target, const Text& request, const Text& name) override;
    Text class_name() const override { return "Collect_temperature"; }
    Text title() const override { return "Temperature"; }
    double value() override;
};

// Samples the value its owner wrote, at every execution.
class Collect_double : public Collect_scalar
{
public:
    Collect_double();
    Collect_double(Atom_group* group, const Text& name);
    Monitor* create(Atom_group* target, const Text& request, const Text& name) override;
    Text class_name() const override { return "Collect_double"; }
    Text title() const override { return "Double"; }
    double value() override { return stored; }

    double stored = 0;
};

} // namespace CX
