// The leapfrog family: position and velocity leapfrog, position and velocity Verlet, and
// Verlet; second-order symplectic schemes with all forces evaluated at once.
// (Verlet 1967; Tuckerman, Berne, Martyna 1992 for the position and velocity forms.)
#pragma once

#include "simulation/md_method.h"

namespace CX
{

class Leapfrog : public MD_method
{
protected:
    // drift 1/2, all forces, lists, kick 1, drift 1/2.
    void position_verlet_step();
};

// Positions half a step ahead of velocities between steps; start and finish complete a
// step of their own, so the run makes one step fewer.
class Position_leapfrog : public Leapfrog
{
public:
    MD_method* clone() const override { return new Position_leapfrog; }
    const char* class_name() const override { return "Position_leapfrog"; }
    int steps() const override { return Leapfrog::steps() - 1; }

protected:
    void start_scheme() override;
    void step_scheme() override;
    void finish_scheme() override;
};

// Velocities half a step ahead of positions between steps; one step fewer, as above.
class Velocity_leapfrog : public Leapfrog
{
public:
    MD_method* clone() const override { return new Velocity_leapfrog; }
    const char* class_name() const override { return "Velocity_leapfrog"; }
    int steps() const override { return Leapfrog::steps() - 1; }

protected:
    void start_scheme() override;
    void step_scheme() override;
    void finish_scheme() override;
};

class Position_verlet : public Leapfrog
{
public:
    MD_method* clone() const override { return new Position_verlet; }
    const char* class_name() const override { return "Position_verlet"; }

protected:
    void start_scheme() override { single_level_start(); }
    void step_scheme() override { position_verlet_step(); }
};

class Velocity_verlet : public Leapfrog
{
public:
    MD_method* clone() const override { return new Velocity_verlet; }
    const char* class_name() const override { return "Velocity_verlet"; }
    // A fraction x of a time step; still counts a step.
    virtual void step(double x);
    using MD_method::step;

protected:
    void start_scheme() override { single_level_start(); }
    void step_scheme() override { advance(1.0); }

private:
    void advance(double x);
};

// Position Verlet whose start makes the first whole step; one step fewer, as above.
class Verlet : public Leapfrog
{
public:
    MD_method* clone() const override { return new Verlet; }
    const char* class_name() const override { return "Verlet"; }
    int steps() const override { return Leapfrog::steps() - 1; }

protected:
    void start_scheme() override;
    void step_scheme() override { position_verlet_step(); }
};

} // namespace CX
