// Scalar monitors of a model's thermodynamic state: total, potential, kinetic and
// intermolecular energy (kcal/mol), pressure (atm), temperature of the model or of its
// selected atoms and of the molecular mass centres (K), the mass density (g/cm³), and
// Collect_double, a value that its owner sets.
#pragma once

#include "model/atom_group.h"
#include "model/atom_settings.h"
#include "monitors/collect_scalar.h"

namespace CX
{

class Model;

// ½·Σ m·|v|² over the group, kcal/mol; 0 for an empty group.
double kinetic_energy(const Atom_group& group);

class Collect_energy : public Collect_scalar
{
public:
    // The registered prototype, without a group.
    Collect_energy();
    // Table "dyn_Energy.xls".
    Collect_energy(Atom_group& model, const Text& name);
    Monitor* create(Atom_group* target, const Text& request, const Text& name) override;
    Text class_name() const override { return "Collect_energy"; }
    Text title() const override { return "Energy"; }
    // The potential energy of the model's interaction set, evaluated now, plus the kinetic energy.
    double value() override;
    bool is_energy() const override { return true; }
};

class Collect_potential : public Collect_scalar
{
public:
    // Table "dyn_Potential.xls".
    Collect_potential(Atom_group& model, const Text& name);
    Monitor* create(Atom_group* target, const Text& request, const Text& name) override;
    Text class_name() const override { return "Collect_potential"; }
    Text title() const override { return "Potential"; }
    // The potential energy of the model's interaction set, evaluated now.
    double value() override;
    bool is_energy() const override { return true; }
};

class Collect_kinetic_energy : public Collect_scalar
{
public:
    // The registered prototype, without a group.
    Collect_kinetic_energy();
    // Table "dyn_Kinetic_energy.xls".
    Collect_kinetic_energy(Atom_group& group, const Text& name);
    Monitor* create(Atom_group* target, const Text& request, const Text& name) override;
    Text class_name() const override { return "Collect_kinetic_energy"; }
    Text title() const override { return "Kinetic energy"; }
    double value() override { return kinetic_energy(*group()); }
    bool is_energy() const override { return true; }
};

class Collect_intermolecular_energy : public Collect_scalar
{
public:
    // The registered prototype, without a group.
    Collect_intermolecular_energy();
    // Table "dyn_Intermolecular_Pot.xls".
    Collect_intermolecular_energy(Atom_group& model, const Text& name);
    Monitor* create(Atom_group* target, const Text& request, const Text& name) override;
    Text class_name() const override { return "Collect_intermolecular_energy"; }
    Text title() const override { return "Intermolecular energy"; }
    // The intermolecular parts of the last evaluation of the model's main interaction; none is
    // started.
    double value() override;
    bool is_energy() const override { return true; }
};

// The molecular virial pressure of the model in its box (Pressure, the one the barostats read),
// atm; 0 in vacuum. Its title says which pressure it is.
class Collect_pressure : public Collect_scalar
{
public:
    // Table "dyn_Pressure.xls".
    Collect_pressure(Model& model, const Text& name);
    Monitor* create(Atom_group* target, const Text& request, const Text& name) override;
    Text class_name() const override { return "Collect_pressure"; }
    Text title() const override { return "Pressure (molecular virial)"; }
    double value() override;
};

// The temperature of the whole model, or of the atoms selected when the monitor was made.
class Collect_temperature : public Collect_scalar
{
public:
    // The whole model: title "Temperature", table "dyn_Temperature.xls". Masses by the model's
    // settings.
    Collect_temperature(Atom_group& model, const Text& name);
    // The selected atoms: title "T group <n>", table "mon_Temperature.xls". Without selected
    // atoms the user is told "No selected atoms".
    struct Selected {
    };
    Collect_temperature(Model& model, const Text& name, Selected);
    // Another whole-model monitor; null for the selected-atoms form.
    Monitor* create(Atom_group* target, const Text& request, const Text& name) override;
    Text class_name() const override { return "Collect_temperature"; }
    Text title() const override;
    double value() override;

private:
    Arbitrary_atom_group selected_;
    const Atom_settings* settings_;
};

// The temperature of the molecules' mass-centre motion, the motion of the whole taken out;
// 0 with fewer than two molecules.
class Collect_molecular_mass_center_temperature : public Collect_scalar
{
public:
    // Table "dyn_Temperature_CM.xls".
    Collect_molecular_mass_center_temperature(Atom_group& model, const Text& name);
    Monitor* create(Atom_group* target, const Text& request, const Text& name) override;
    Text class_name() const override { return "Collect_molecular_mass_center_temperature"; }
    Text title() const override { return "Molecular mass center T"; }
    double value() override;
};

// The mass density of the model in its box, g/cm³; 0 in vacuum.
class Collect_density : public Collect_scalar
{
public:
    // Table "dyn_Density.xls".
    Collect_density(Model& model, const Text& name);
    Monitor* create(Atom_group* target, const Text& request, const Text& name) override;
    Text class_name() const override { return "Collect_density"; }
    Text title() const override { return "Density"; }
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
