/*
 * Advances the atoms by nested time steps, in which the kicks of a slow level enclose several
 * passes of the next faster one. Each start_scheme builds the lists and fills the force buffers,
 * because a step opens with a kick from forces evaluated earlier. split supplies the radius, skin
 * and period of a level to its list, its due test and its switched forces, so these agree. Over a
 * full step the kicks of each level that is kicked add up to one time step, and so do the drifts.
 */
#include "simulation/mts.h"

namespace CX
{

Level_split MTS::split(Force_level h) const
{
    // The bonded level shares the cut of level 2, so R serves both. The radius 0 of an uncut level
    // is not read by rebuild, which tests whole first.
    const bool cut = h == level_2 || h == bonded_level;
    return {!cut, cut ? R : 0, list_skin, list_period};
}

void MTS::rebuild(Force_level h)
{
    const Level_split s = split(h);
    if (s.whole)
        list(h, s.skin);
    else
        list(h, s.radius, s.skin);
}

// Fills all three force buffers, since MTS_VV kicks levels 1, 2 and 0 before it evaluates
// anything. Level 2 has no rebuild of its own here: its list is the one built under the bonded
// hint.
void MTS::three_level_start()
{
    rebuild(level_1);
    rebuild(bonded_level);
    F(level_1);
    switched(level_2);
    F(bonded_level);
}

// --- MTS_MD

void MTS_MD::start_scheme()
{
    rebuild(level_4);
    zero_virial();
    zero_forces();
    F(level_4);
    F(bonded_level);
}

// step_scheme calls advance directly, so the guard and settle() belong to this entry alone. The
// guard lasts until the return and so covers settle() too.
void MTS_MD::step(double x)
{
    Busy busy(owner());
    advance(x);
    settle();
}

void MTS_MD::advance(double x)
{
    const double h = x / 2;
    // The comparison is exact: two calls with x = 0.5 cover a whole time step but count none.
    if (x == 1.0)
        count_step();
    kick(h, level_4);
    for (int i = 0; i < c0; ++i) {
        const bool last = i == c0 - 1;
        // With x = 1 and c0 = 4 each sub-step kicks by 0.125, drifts by 0.25 and kicks by 0.125
        // again.
        kick(h / c0, bonded_level);
        drift(x / c0);
        inner_bonded_forces(last);
        // Level 4 is evaluated only at the final positions; the closing kick below and the opening
        // kick of the next step both use that result.
        if (last)
            F(level_4);
        effective_forces(last ? level_4 : bonded_level);
        kick(h / c0, bonded_level);
    }
    kick(h, level_4);
    rebuild_if_due(level_4);
}

// --- MTS_VV and MTS_VP

void MTS_VV::step_scheme()
{
    const double f = 1.0 / (2 * c0);
    kick(0.5, level_1);
    for (int i = 0; i < c0; ++i) {
        kick(f, level_2);
        kick(f, bonded_level);
        drift(1.0 / c0);
        // With c0 = 10 this is i = 4, after the fifth drift of 0.1, so due lists are renewed at
        // mid-step. The test stands between the drift and the forces so that these already use the
        // new lists.
        if (i == (c0 - 1) / 2 && due(level_1)) {
            rebuild(level_1);
            rebuild(bonded_level);
        }
        if (i == c0 - 1) {
            // Cleared ahead of the three evaluations at the final positions, so that earlier
            // sub-steps leave nothing in the virial.
            zero_virial();
            F(level_1);
        }
        switched(level_2);
        F(bonded_level);
        kick(f, level_2);
        kick(f, bonded_level);
    }
    kick(0.5, level_1);
    count_step();
}

// Forces are taken at the middle of each sub-step: with c0 = 4 the atoms drift by 0.125, are
// kicked by 0.25 and drift by 0.125.
void MTS_VP::step_scheme()
{
    count_step();
    kick(0.5, level_1);
    for (int i = 0; i < c0; ++i) {
        drift(1.0 / (2 * c0));
        switched(level_2);
        F(bonded_level);
        kick(1.0 / c0, level_2);
        kick(1.0 / c0, bonded_level);
        drift(1.0 / (2 * c0));
    }
    // The last half drift moved the atoms away from where the forces were taken, so all levels are
    // evaluated again here. Only level 1 is kicked with the result; the next step evaluates levels
    // 2 and 0 afresh before it kicks them.
    zero_virial();
    F(level_1);
    switched(level_2);
    F(bonded_level);
    kick(0.5, level_1);
    if (due(level_1)) {
        rebuild(level_1);
        rebuild(bonded_level);
    }
}

// --- rRESPA_4 and Shuffled

Level_split MTS_4_level::split(Force_level h) const
{
    if (h == level_4)
        return {true, 0, skin_4, list_period_4};
    if (h == level_3)
        return {false, R3, skin_3, list_period_3};
    return MTS::split(h);
}

void MTS_4_level::all_lists()
{
    rebuild(level_4);
    rebuild(level_3);
    rebuild(level_2);
}

rRESPA_4::rRESPA_4()
{
    c0 = 3;
    R = 2.5;
    list_period = 4;
    list_skin = 1.0;
}

void rRESPA_4::start_scheme()
{
    all_lists();
    zero_virial();
    zero_forces();
    // A pass count of 1 leaves its level out: level 3 is evaluated and kicked only for c3 > 1,
    // level 2 only for c2 > 1.
    level_3_and_4(c3 > 1, true);
    if (c2 > 1)
        switched(level_2);
    F(bonded_level);
}

// Levels 3 and 4 at the same positions come from one call: the subject may take both from one
// pass over the pairs.
void rRESPA_4::level_3_and_4(bool third, bool fourth)
{
    if (third && fourth)
        F_switched_then_long(level_3, split(level_3).radius, S, level_4);
    else if (third)
        switched(level_3);
    else if (fourth)
        F(level_4);
}

void rRESPA_4::step(double x)
{
    Busy busy(owner());
    advance(x);
    settle();
}

void rRESPA_4::advance(double x)
{
    const double h = x / 2;
    // The number of drifts in a step. With c0 = 3, c2 = 1 and c3 = 2 it is 6, so for x = 1 a drift
    // is 1/6, a bonded kick 1/12 and a level-3 kick 1/4.
    const int N = c0 * c2 * c3;
    if (x == 1.0)
        count_step();
    kick(h, level_4);
    for (int m = 0; m < c3; ++m) {
        if (c3 > 1)
            kick(h / c3, level_3);
        for (int t = 0; t < c2; ++t) {
            if (c2 > 1)
                kick(h / (c2 * c3), level_2);
            for (int i = 0; i < c0; ++i) {
                const bool last_i = i == c0 - 1, last_t = t == c2 - 1, last_m = m == c3 - 1;
                kick(h / N, bonded_level);
                drift(x / N);
                inner_bonded_forces(last_i && last_t && last_m);
                // Ends as the slowest level evaluated in this sub-step. With c0 = 3, c2 = 1 and c3
                // = 2 it is level 3 at the third sub-step, level 4 at the sixth and the bonded
                // level at the others.
                Force_level highest = bonded_level;
                if (last_i) {
                    if (c2 >= 2) {
                        switched(level_2);
                        highest = level_2;
                    }
                    if (last_t) {
                        level_3_and_4(c3 > 1, last_m);
                        if (c3 > 1)
                            highest = level_3;
                        if (last_m)
                            highest = level_4;
                    }
                }
                effective_forces(highest);
                kick(h / N, bonded_level);
            }
            if (c2 > 1)
                kick(h / (c2 * c3), level_2);
        }
        if (c3 > 1)
            kick(h / c3, level_3);
    }
    kick(h, level_4);
    rebuild_if_due(level_4);
    if (c3 > 1)
        rebuild_if_due(level_3);
    if (c2 > 1)
        rebuild_if_due(level_2);
}

// The step renews no list, so the wide skins must cover all the movement of the atoms after the
// start.
Shuffled::Shuffled()
{
    c0 = 2;
    list_skin = 100.0;
    c2 = 4;
    R3 = 6.0;
    skin_3 = 100.0;
    skin_4 = 100.0;
}

void Shuffled::start_scheme()
{
    all_lists();
    F(level_4);
    switched(level_3);
    switched(level_2);
    F(bonded_level);
    F(level_1);
}

// Evaluates at the middle of the quarter and then drifts on by 1/8, so on return the level-2 and
// bonded forces belong to positions 1/8 step back.
void Shuffled::quarter_step()
{
    drift(1.0 / 8);
    switched(level_2);
    F(bonded_level);
    kick(0.25, level_2);
    kick(0.25, bonded_level);
    drift(1.0 / 8);
}

// Each level's kick takes the difference of two buffers evaluated at the same positions: the
// inner level is evaluated again before a level-3 kick, level 3 again with level 4.
void Shuffled::step_scheme()
{
    // Level 4 is kicked at times 0 and 1, level 3 at 1/4 and 3/4, and the quarter steps kick
    // levels 2 and 0 at 1/8, 3/8, 5/8 and 7/8.
    kick(0.5, level_4);
    quarter_step();
    switched(level_2);
    switched(level_3);
    kick(0.5, level_3);
    quarter_step();
    quarter_step();
    switched(level_2);
    switched(level_3);
    kick(0.5, level_3);
    quarter_step();
    zero_virial();
    F(level_4);
    switched(level_3);
    kick(0.5, level_4);
}

// --- rRESPA_5

rRESPA_5::rRESPA_5()
{
    c0 = 1;
    R = 2.0;
    list_period = 4;
    list_skin = 1.5;
}

Level_split rRESPA_5::split(Force_level h) const
{
    switch (h) {
    case level_12:
        return {true, 0, skin_12, list_period_12};
    case level_11:
        return {false, R11, skin_11, list_period_11};
    case level_10:
        return {false, R10, skin_10, list_period_10};
    case level_9:
        return {false, R, list_skin, list_period};
    default:
        return MTS::split(h);
    }
}

void rRESPA_5::start_scheme()
{
    for (Force_level h : {level_12, level_11, level_10, level_9})
        rebuild(h);
    zero_virial();
    zero_forces();
    F(level_12);
    switched(level_11);
    switched(level_10);
    switched(level_9);
    F(bonded_level);
}

void rRESPA_5::step_scheme()
{
    // With c0 = 1 and the other counts 2, N is 8: eight drifts of 1/8, and half kicks of 1/16 for
    // levels 0 and 2, 1/8 for level 3, 1/4 for level 4 and 1/2 for level 5.
    const int N = c0 * c2 * c3 * c4;
    count_step();
    kick(0.5, level_5);
    for (int a = 0; a < c4; ++a) {
        kick(1.0 / (2 * c4), level_4);
        for (int b = 0; b < c3; ++b) {
            kick(1.0 / (2 * c3 * c4), level_3);
            for (int c = 0; c < c2; ++c) {
                kick(1.0 / (2 * c2 * c3 * c4), level_2);
                for (int i = 0; i < c0; ++i) {
                    // Each flag includes the one before it, so a slower level is evaluated only
                    // when all faster loops end. With the default counts hints 9, 10, 11 and 12
                    // are evaluated 8, 4, 2 and 1 times a step, each just before the closing kick
                    // that needs it.
                    const bool last_i = i == c0 - 1, last_c = last_i && c == c2 - 1, last_b = last_c && b == c3 - 1,
                               last_a = last_b && a == c4 - 1;
                    kick(1.0 / (2 * N), bonded_level);
                    drift(1.0 / N);
                    inner_bonded_forces(last_a);
                    if (last_i)
                        switched(level_9);
                    if (last_c)
                        switched(level_10);
                    if (last_b)
                        switched(level_11);
                    if (last_a)
                        F(level_12);
                    kick(1.0 / (2 * N), bonded_level);
                }
                kick(1.0 / (2 * c2 * c3 * c4), level_2);
            }
            kick(1.0 / (2 * c3 * c4), level_3);
        }
        kick(1.0 / (2 * c4), level_4);
    }
    kick(0.5, level_5);
    rebuild_due_lists();
}

void rRESPA_5::rebuild_due_lists()
{
    for (Force_level h : {level_12, level_11, level_10, level_9})
        rebuild_if_due(h);
}

// --- rRESPA_8

rRESPA_8::rRESPA_8()
{
    c0 = 1;
    list_period = 4;
    list_skin = 0.5;
    // The zeros stand at hints that split and the pass loops do not look up here. Hint 8 has no
    // radius because its list is whole.
    c = {0, 0, 2, 1, 1, 1, 1, 1};
    list_periods = {0, 0, 0, 16, 64, 64, 64, 64, 64};
    radii = {0, 0, 0, 6.0, 6.0, 6.0, 6.0, 6.0};
    skins = {0, 0, 0, 1.0, 2.0, 2.0, 2.0, 2.0, 2.0};
}

Level_split rRESPA_8::split(Force_level h) const
{
    if (h == level_8)
        return {true, 0, skins[8], list_periods[8]};
    if (h > level_2 && h < level_8)
        return {false, radii[h], skins[h], list_periods[h]};
    return MTS::split(h);
}

void rRESPA_8::start_scheme()
{
    for (int k = 8; k >= 2; --k)
        rebuild(force_level(k));
    zero_virial();
    zero_forces();
    F(level_8);
    for (int k = 7; k >= 2; --k)
        switched(force_level(k));
    F(bonded_level);
}

void rRESPA_8::rebuild_due_lists()
{
    for (int k = 8; k >= 2; --k)
        rebuild_if_due(force_level(k));
}

// Level k itself is included, so this is how often its loop body runs in a step: with the default
// counts 2 for k = 2 and 1 for k = 3.
int rRESPA_8::passes_of_slower(int k) const
{
    int product = 1;
    for (int m = k; m <= 7; ++m)
        product *= c[m];
    return product;
}

void rRESPA_8::step_scheme()
{
    kick(0.5, level_8);
    passes(7);
    kick(0.5, level_8);
    count_step();
}

// Recurses from level 7 down to 2 and then runs the bonded sub-steps. The closing kick of a level
// uses forces that innermost_passes has renewed in the meantime.
void rRESPA_8::passes(int k)
{
    if (k < 2) {
        innermost_passes();
        return;
    }
    const double f = 1.0 / (2 * passes_of_slower(k));
    for (int p = 0; p < c[k]; ++p) {
        // Must be set before the recursion, because innermost_passes reads the flags of all
        // enclosing loops to decide which levels to evaluate.
        at_last_pass_[k] = p == c[k] - 1;
        kick(f, force_level(k));
        passes(k - 1);
        kick(f, force_level(k));
    }
}

void rRESPA_8::innermost_passes()
{
    const int N = c0 * passes_of_slower(2);
    // Level k is evaluated when the loops of all faster levels 2 .. k−1 are at their last pass.
    auto faster_levels_at_last_pass = [&](int k) {
        // For k = 2 the loop is empty and the result true, so level 2 is evaluated at each call.
        // By default the first pass of level 2 evaluates only levels 2 and 0, and the second
        // evaluates them all.
        for (int m = 2; m < k; ++m)
            if (!at_last_pass_[m])
                return false;
        return true;
    };
    for (int j = 0; j < c0; ++j) {
        kick(1.0 / (2 * N), bonded_level);
        drift(1.0 / N);
        if (j == c0 - 1) {
            if (faster_levels_at_last_pass(8)) {
                // Lists are renewed at the final positions before any level is evaluated there, so
                // all these forces use the new lists. count_step() comes later, so the due test
                // does not yet count this step.
                rebuild_due_lists();
                zero_virial();
                F(level_8);
            }
            for (int k = 7; k >= 2; --k)
                if (faster_levels_at_last_pass(k))
                    switched(force_level(k));
        }
        F(bonded_level);
        kick(1.0 / (2 * N), bonded_level);
    }
}

} // namespace CX
