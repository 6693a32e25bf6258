// The multiple-time-step family: the forces are split into levels by force hint (0 bonded,
// higher hints slower non-bonded shells of nested switched pair lists) and fast levels are
// integrated in short sub-steps nested inside slow ones; only the fastest level drifts.
// (M. Tuckerman, B. J. Berne, G. J. Martyna, J. Chem. Phys. 97, 1990-2001, 1992: r-RESPA.)
// Lengths in Å.
#pragma once

#include "simulation/md_method.h"

#include <array>

namespace CX
{

// What a level of a split takes from its scheme: whether its list is built whole over every pair
// out to the cut-off, else the radius it is switched off at and its list cut at (Å), the list's
// skin (Å) and its period (steps).
struct Level_split {
    bool whole;
    double radius;
    double skin;
    int period;
};

class MTS : public MD_method
{
public:
    // Inner sub-steps (hint 0) per pass of the next slower level.
    int c0 = 4;
    // Switching width of the switched levels.
    double S = 3.0;
    // Split radius of the innermost switched level.
    double R = 6.0;

protected:
    // The one place that says which of the scheme's settings serve level h; the lists and forces
    // of the level take them from here. Here: level 2 and the bonded level (whose list is level
    // 2's) at R, the others whole; all with the list period and skin.
    virtual Level_split split(Force_level h) const;
    // The level's list built anew: whole, or cut at its radius.
    void rebuild(Force_level h);
    // Whether the level's list is due (MD_method::list_due) by its period and skin.
    bool due(Force_level h) { return list_due(h, split(h).period, split(h).skin); }
    void rebuild_if_due(Force_level h)
    {
        if (due(h))
            rebuild(h);
    }
    // The switched forces of the level at its radius.
    void switched(Force_level h) { F(h, split(h).radius, S); }
    // The lists and forces of the three levels of MTS_VV and MTS_VP: hints 1, 2 and 0.
    void three_level_start();
};

// Two levels: bonded forces in c0 sub-steps inside the kicks of all non-bonded forces.
class MTS_MD : public MTS
{
public:
    MD_method* clone() const override { return new MTS_MD; }
    const char* class_name() const override { return "MTS_MD"; }
    // A fraction x of a time step; counts a step only for x = 1.
    virtual void step(double x);
    using MD_method::step;

protected:
    void start_scheme() override;
    void step_scheme() override { advance(1.0); }

private:
    void advance(double x);
};

// Three levels in velocity-Verlet form: bonded and short-range forces in c0 sub-steps inside
// the kicks of the long-range rest.
class MTS_VV : public MTS
{
public:
    MTS_VV() { c0 = 10; }
    MD_method* clone() const override { return new MTS_VV; }
    const char* class_name() const override { return "MTS_VV"; }

protected:
    void start_scheme() override { three_level_start(); }
    void step_scheme() override;
};

// As MTS_VV with position-Verlet sub-steps.
class MTS_VP : public MTS
{
public:
    MD_method* clone() const override { return new MTS_VP; }
    const char* class_name() const override { return "MTS_VP"; }

protected:
    void start_scheme() override { three_level_start(); }
    void step_scheme() override;
};

// The levels 0, 2, 3 and 4 with their pass counts, list periods, split radii and skins (split:
// level 4 whole with list_period_4 and skin_4, level 3 at R3 with list_period_3 and skin_3).
class MTS_4_level : public MTS
{
public:
    int c2 = 1;
    int c3 = 2;
    int list_period_3 = 16;
    int list_period_4 = 64;
    double R3 = 5.0;
    double skin_3 = 2.0;
    double skin_4 = 4.0;

protected:
    Level_split split(Force_level h) const override;
    // The lists of levels 4, 3 and 2, outermost first.
    void all_lists();
};

class rRESPA_4 : public MTS_4_level
{
public:
    rRESPA_4();
    MD_method* clone() const override { return new rRESPA_4; }
    const char* class_name() const override { return "rRESPA_4"; }
    // The first coefficient of an inner splitting scheme, for derived integrators.
    virtual double xi() const { return 0.1931833275037836; }
    // A fraction x of a time step; counts a step only for x = 1.
    virtual void step(double x);
    using MD_method::step;

protected:
    void start_scheme() override;
    void step_scheme() override { advance(1.0); }

private:
    void advance(double x);
    // F(3, R3, S) where third, F(4) where fourth.
    void level_3_and_4(bool third, bool fourth);
};

// A fixed four-level sequence of quarter steps; counts no steps and keeps its first lists.
class Shuffled : public MTS_4_level
{
public:
    Shuffled();
    MD_method* clone() const override { return new Shuffled; }
    const char* class_name() const override { return "Shuffled"; }

protected:
    void start_scheme() override;
    void step_scheme() override;

private:
    // A quarter step of levels 2 and 0 in position-Verlet form.
    void quarter_step();
};

// Five levels: forces evaluated at hints 12, 11, 10, 9 and 0 and kicked as levels 5, 4, 3,
// 2 and 0 (split: 12 whole, 11 at R11, 10 at R10, 9 at R with the list period and skin).
class rRESPA_5 : public MTS
{
public:
    rRESPA_5();
    MD_method* clone() const override { return new rRESPA_5; }
    const char* class_name() const override { return "rRESPA_5"; }

    int c2 = 2, c3 = 2, c4 = 2;
    int list_period_10 = 16, list_period_11 = 64, list_period_12 = 256;
    double R10 = 4.0, R11 = 8.0;
    double skin_10 = 1.5, skin_11 = 3.0, skin_12 = 6.0;

protected:
    Level_split split(Force_level h) const override;
    void start_scheme() override;
    void step_scheme() override;

private:
    void rebuild_due_lists();
};

// Eight levels: 8 (whole list), 7 to 2 (switched at their radii) and 0, each with its own
// pass count, list period and skin; index by hint (split: hint 2 at R with the list period and
// skin).
class rRESPA_8 : public MTS
{
public:
    rRESPA_8();
    MD_method* clone() const override { return new rRESPA_8; }
    const char* class_name() const override { return "rRESPA_8"; }

    // Indexed by hint; hint 2 reads list_period, list_skin and R instead.
    std::array<int, 8> c{};            // passes of hints 2 to 7
    std::array<int, 9> list_periods{}; // of hints 3 to 8
    std::array<double, 8> radii{};     // of hints 3 to 7
    std::array<double, 9> skins{};     // of hints 3 to 8

protected:
    Level_split split(Force_level h) const override;
    void start_scheme() override;
    void step_scheme() override;

private:
    // The passes of level k (7 down to 2), each between two kicks of the level.
    void passes(int k);
    void innermost_passes();
    void rebuild_due_lists();
    // The product of the pass counts of level k and all slower levels.
    int passes_of_slower(int k) const;

    std::array<bool, 8> at_last_pass_{};
};

} // namespace CX
