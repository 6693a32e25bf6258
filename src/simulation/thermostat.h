// Thermostat and Barostat: what the MD run calls on them once per step, and the null objects
// No_thermostat and No_barostat that a run holds until its simulator gives it real ones.
// Temperatures in kelvin.
#pragma once

#include "core/unit.h"

namespace CX
{

class Thermostat
{
public:
    virtual ~Thermostat() = default;
    // The MD subject chooses isokinetic kicks when this is true.
    virtual bool is_isokinetic() const { return false; }
    virtual const char* name() const = 0;
    // Called by the run's start after the integrator's start.
    virtual void setup() {}
    // Called once after every step.
    virtual void apply() = 0;
    // The desired temperature (K).
    virtual double desired_temperature_value() const = 0;
    virtual const Temperature_unit& desired_temperature() = 0;
};

// Leaves the velocities alone; desired temperature 298.15 K.
class No_thermostat : public Thermostat
{
public:
    const char* name() const override { return "No"; }
    void apply() override {}
    double desired_temperature_value() const override { return 298.15; }
    const Temperature_unit& desired_temperature() override { return unit_; }
    // The one instance that runs share.
    static No_thermostat& instance();

private:
    Temperature_unit unit_;
};

class Barostat
{
public:
    virtual ~Barostat() = default;
    // Called once after every step, after the thermostat.
    virtual void apply() = 0;
};

class No_barostat : public Barostat
{
public:
    void apply() override {}
    static No_barostat& instance();
};

} // namespace CX
