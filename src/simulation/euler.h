// The Euler family, first order: classic (explicit) Euler, and the two symplectic Euler
// forms, position first and velocity first. All forces are evaluated at once.
#pragma once

#include "simulation/md_method.h"

namespace CX
{

class Euler : public MD_method
{
protected:
    void start_scheme() override { single_level_start(); }
};

// Drifts with the velocities and then kicks with the forces of the beginning of the step.
class Classic_Euler : public Euler
{
public:
    MD_method* clone() const override { return new Classic_Euler; }
    const char* class_name() const override { return "Classic_Euler"; }

protected:
    void step_scheme() override;
};

// Drifts first, then kicks with the forces at the new positions.
class Position_Euler : public Euler
{
public:
    MD_method* clone() const override { return new Position_Euler; }
    const char* class_name() const override { return "Position_Euler"; }

protected:
    void step_scheme() override;
};

// Kicks first, then drifts with the new velocities.
class Velocity_Euler : public Euler
{
public:
    MD_method* clone() const override { return new Velocity_Euler; }
    const char* class_name() const override { return "Velocity_Euler"; }

protected:
    void step_scheme() override;
};

} // namespace CX
