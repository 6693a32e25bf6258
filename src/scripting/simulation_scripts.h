// The script objects of a model's interactions, simulations and monitors: energies, forces and
// the solvation switches; molecular dynamics, optimisation and replica exchange on the model
// (made the project's current model first); the statistics of a monitor. Energies in kcal/mol,
// durations in ps, temperatures in kelvin, pressures in kcal/(mol·Å³).
#pragma once

#include "scripting/part_link.h"

#include <QObject>
#include <QString>

namespace CX
{

class Collect_scalar;
class MD_simulator_impl;
class Monitor;

class Interaction_script : public QObject
{
    Q_OBJECT

public:
    explicit Interaction_script(const Model_link& model);
    const Model_link& link() const { return model_; }

public slots:
    double potential();
    // The intermolecular part of the potential computed now.
    double intermolecular_energy();
    // The long-range Lennard-Jones energy correction.
    double LJ_correction();
    void zero_forces();
    void add_force();
    void zero_virial();
    double virial();
    // "Sheffield" or "Generalized Born"; other texts change nothing.
    void set_method(const QString& method);
    // Process-wide, for every model.
    void set_implicit_water(bool on);
    void set_reduced_charges(double factor);
    virtual void set_lambda(double lambda);
    virtual void set_lambda_q(double lambda);
    virtual void set_lambda_6(double lambda);
    virtual void set_lambda_12(double lambda);

private:
    Model_link model_;
};

class MD_simulator_script : public QObject
{
    Q_OBJECT

public:
    explicit MD_simulator_script(const Model_link& model);

public slots:
    // tune, then start.
    virtual void run();
    virtual void tune();
    // Runs the dynamics; the window stays alive and the script's Stop ends the run as well.
    virtual void start();
    // A negative duration, one of too many steps, or a temperature below 0 K is a script error.
    virtual void set_duration(double picoseconds);
    virtual void set_desired_temperature(double kelvin);
    virtual void set_thermostat_response_constant(double value);
    virtual void set_desired_pressure(double pressure);
    // The coupling time of the Berendsen barostat, in ps.
    virtual void set_barostat_response_constant(double picoseconds);
    virtual void turn_barostat(bool on);
    virtual void set_thermostat(const QString& name);
    virtual void set_thermostat_per_atom(bool on);
    virtual void set_thermostat_lights_only(bool on);
    virtual void turn_thermostat(bool on);

private:
    // The model's first molecular-dynamics simulator.
    MD_simulator_impl& simulator() const;
    Model_link model_;
};

class Optimize_script : public QObject
{
    Q_OBJECT

public:
    explicit Optimize_script(const Model_link& model);

public slots:
    // Minimises the model's energy by conjugate gradients.
    virtual void run();

private:
    Model_link model_;
};

// Replica exchange over the open models: the settings are shared by every REMD object.
class REMD_script : public QObject
{
    Q_OBJECT

public:
    explicit REMD_script(const Model_link& model);

public slots:
    // "Replica exchange"; any other text gives parallel dynamics (no exchanges).
    void set_mode(const QString& mode);
    void set_temperature_from(double kelvin);
    void set_temperature_to(double kelvin);
    // Makes the project hold n replicas of the model, their desired temperatures spread evenly
    // from the first to the last temperature.
    void replicate(int n);
    void set_exchange_per_step(int period);
    void set_attempts(int attempts);
    void set_steps(int steps);
    virtual void run();

private:
    Model_link model_;
};

class Monitor_script : public QObject
{
    Q_OBJECT

public:
    // The first monitor with the title, of the model's current simulator, then of the model.
    Monitor_script(const Model_link& model, const Text& title);
    // The monitor, named by its title; null gives an object without monitor.
    Monitor_script(const Model_link& model, Monitor* monitor);

public slots:
    // 0 without a scalar monitor or before its first sample.
    virtual double last_value();
    virtual double average();
    virtual double rmsd();
    // The sampling period in steps (a run's last step is sampled too when the run took no
    // sample); 0 without a monitor. A period below 1 is refused with a script error.
    virtual int period();
    virtual void set_period(int steps);

private:
    // The monitor while the model still has it (a script error once it is gone), or null.
    Monitor* held() const;
    Collect_scalar* scalar() const;
    template <class Read>
    double read(Read read_value) const;

    Model_link model_;
    Monitor* monitor_ = nullptr;
};

} // namespace CX
