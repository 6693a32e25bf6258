#include "simulation/mts.h"

namespace CX
{

void MTS::three_level_start()
{
    list(1, list_skin);
    list(0, R, list_skin);
    F(1);
    F(2, R, S);
    F(bonded_level);
}

// --- MTS_MD

void MTS_MD::start_scheme()
{
    list(4, list_skin);
    zero_virial();
    zero_forces();
    F(4);
    F(bonded_level);
}

void MTS_MD::step(double x)
{
    Busy busy(owner());
    advance(x);
    settle();
}

void MTS_MD::advance(double x)
{
    const double h = x / 2;
    if (x == 1.0)
        count_step();
    kick(h, 4);
    for (int i = 0; i < c0; ++i) {
        const bool last = i == c0 - 1;
        kick(h / c0, bonded_level);
        drift(x / c0);
        inner_bonded_forces(last);
        if (last)
            F(4);
        effective_forces(last ? 4 : 0);
        kick(h / c0, bonded_level);
    }
    kick(h, 4);
    if (list_due(4, list_period, list_skin))
        list(4, list_skin);
}

// --- MTS_VV and MTS_VP

void MTS_VV::step_scheme()
{
    const double f = 1.0 / (2 * c0);
    kick(0.5, 1);
    for (int i = 0; i < c0; ++i) {
        kick(f, 2);
        kick(f, bonded_level);
        drift(1.0 / c0);
        if (i == (c0 - 1) / 2 && list_due(1, list_period, list_skin)) {
            list(1, list_skin);
            list(0, R, list_skin);
        }
        if (i == c0 - 1) {
            zero_virial();
            F(1);
        }
        F(2, R, S);
        F(bonded_level);
        kick(f, 2);
        kick(f, bonded_level);
    }
    kick(0.5, 1);
    count_step();
}

void MTS_VP::step_scheme()
{
    count_step();
    kick(0.5, 1);
    for (int i = 0; i < c0; ++i) {
        drift(1.0 / (2 * c0));
        F(2, R, S);
        F(bonded_level);
        kick(1.0 / c0, 2);
        kick(1.0 / c0, bonded_level);
        drift(1.0 / (2 * c0));
    }
    zero_virial();
    F(1);
    F(2, R, S);
    F(bonded_level);
    kick(0.5, 1);
    if (list_due(1, list_period, list_skin)) {
        list(1, list_skin);
        list(0, R, list_skin);
    }
}

// --- rRESPA_4 and Shuffled

void MTS_4_level::all_lists()
{
    list(4, skin_4);
    list(3, R3, skin_3);
    list(2, R, list_skin);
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
    level_3_and_4(c3 > 1, true);
    if (c2 > 1)
        F(2, R, S);
    F(bonded_level);
}

// Levels 3 and 4 at the same positions come from one call: the subject may take both from one
// pass over the pairs.
void rRESPA_4::level_3_and_4(bool level_3, bool level_4)
{
    if (level_3 && level_4)
        F_switched_then_long(3, R3, S, 4);
    else if (level_3)
        F(3, R3, S);
    else if (level_4)
        F(4);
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
    const int N = c0 * c2 * c3;
    if (x == 1.0)
        count_step();
    kick(h, 4);
    for (int m = 0; m < c3; ++m) {
        if (c3 > 1)
            kick(h / c3, 3);
        for (int t = 0; t < c2; ++t) {
            if (c2 > 1)
                kick(h / (c2 * c3), 2);
            for (int i = 0; i < c0; ++i) {
                const bool last_i = i == c0 - 1, last_t = t == c2 - 1, last_m = m == c3 - 1;
                kick(h / N, bonded_level);
                drift(x / N);
                inner_bonded_forces(last_i && last_t && last_m);
                Hint highest = 0;
                if (last_i) {
                    if (c2 >= 2) {
                        F(2, R, S);
                        highest = 2;
                    }
                    if (last_t) {
                        level_3_and_4(c3 > 1, last_m);
                        if (c3 > 1)
                            highest = 3;
                        if (last_m)
                            highest = 4;
                    }
                }
                effective_forces(highest);
                kick(h / N, bonded_level);
            }
            if (c2 > 1)
                kick(h / (c2 * c3), 2);
        }
        if (c3 > 1)
            kick(h / c3, 3);
    }
    kick(h, 4);
    if (list_due(4, list_period_4, skin_4))
        list(4, skin_4);
    if (c3 > 1 && list_due(3, list_period_3, skin_3))
        list(3, R3, skin_3);
    if (c2 > 1 && list_due(2, list_period, list_skin))
        list(2, R, list_skin);
}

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
    F(4);
    F(3, R3, S);
    F(2, R, S);
    F(bonded_level);
    F(1);
}

void Shuffled::quarter_step()
{
    drift(1.0 / 8);
    F(2, R, S);
    F(bonded_level);
    kick(0.25, 2);
    kick(0.25, bonded_level);
    drift(1.0 / 8);
}

// Each level's kick takes the difference of two buffers evaluated at the same positions: the
// inner level is evaluated again before a level-3 kick, level 3 again with level 4.
void Shuffled::step_scheme()
{
    kick(0.5, 4);
    quarter_step();
    F(2, R, S);
    F(3, R3, S);
    kick(0.5, 3);
    quarter_step();
    quarter_step();
    F(2, R, S);
    F(3, R3, S);
    kick(0.5, 3);
    quarter_step();
    zero_virial();
    F(4);
    F(3, R3, S);
    kick(0.5, 4);
}

// --- rRESPA_5

rRESPA_5::rRESPA_5()
{
    c0 = 1;
    R = 2.0;
    list_period = 4;
    list_skin = 1.5;
}

void rRESPA_5::start_scheme()
{
    list(12, skin_12);
    list(11, R11, skin_11);
    list(10, R10, skin_10);
    list(9, R, list_skin);
    zero_virial();
    zero_forces();
    F(12);
    F(11, R11, S);
    F(10, R10, S);
    F(9, R, S);
    F(bonded_level);
}

void rRESPA_5::step_scheme()
{
    const int N = c0 * c2 * c3 * c4;
    count_step();
    kick(0.5, 5);
    for (int a = 0; a < c4; ++a) {
        kick(1.0 / (2 * c4), 4);
        for (int b = 0; b < c3; ++b) {
            kick(1.0 / (2 * c3 * c4), 3);
            for (int c = 0; c < c2; ++c) {
                kick(1.0 / (2 * c2 * c3 * c4), 2);
                for (int i = 0; i < c0; ++i) {
                    const bool last_i = i == c0 - 1, last_c = last_i && c == c2 - 1, last_b = last_c && b == c3 - 1,
                               last_a = last_b && a == c4 - 1;
                    kick(1.0 / (2 * N), bonded_level);
                    drift(1.0 / N);
                    inner_bonded_forces(last_a);
                    if (last_i)
                        F(9, R, S);
                    if (last_c)
                        F(10, R10, S);
                    if (last_b)
                        F(11, R11, S);
                    if (last_a)
                        F(12);
                    kick(1.0 / (2 * N), bonded_level);
                }
                kick(1.0 / (2 * c2 * c3 * c4), 2);
            }
            kick(1.0 / (2 * c3 * c4), 3);
        }
        kick(1.0 / (2 * c4), 4);
    }
    kick(0.5, 5);
    rebuild_due_lists();
}

void rRESPA_5::rebuild_due_lists()
{
    if (list_due(12, list_period_12, skin_12))
        list(12, skin_12);
    if (list_due(11, list_period_11, skin_11))
        list(11, R11, skin_11);
    if (list_due(10, list_period_10, skin_10))
        list(10, R10, skin_10);
    if (list_due(9, list_period, list_skin))
        list(9, R, list_skin);
}

// --- rRESPA_8

rRESPA_8::rRESPA_8()
{
    c0 = 1;
    list_period = 4;
    list_skin = 0.5;
    c = {0, 0, 2, 1, 1, 1, 1, 1};
    list_periods = {0, 0, 0, 16, 64, 64, 64, 64, 64};
    radii = {0, 0, 0, 6.0, 6.0, 6.0, 6.0, 6.0};
    skins = {0, 0, 0, 1.0, 2.0, 2.0, 2.0, 2.0, 2.0};
}

void rRESPA_8::rebuild_list(int k)
{
    if (k == 8)
        list(8, skin(8));
    else
        list(k, radius(k), skin(k));
}

void rRESPA_8::start_scheme()
{
    for (int k = 8; k >= 2; --k)
        rebuild_list(k);
    zero_virial();
    zero_forces();
    F(8);
    for (int k = 7; k >= 2; --k)
        switched_force(k);
    F(bonded_level);
}

void rRESPA_8::rebuild_due_lists()
{
    for (int k = 8; k >= 2; --k)
        if (list_due(k, period(k), skin(k)))
            rebuild_list(k);
}

int rRESPA_8::passes_of_slower(int k) const
{
    int product = 1;
    for (int m = k; m <= 7; ++m)
        product *= c[m];
    return product;
}

void rRESPA_8::step_scheme()
{
    kick(0.5, 8);
    passes(7);
    kick(0.5, 8);
    count_step();
}

void rRESPA_8::passes(int k)
{
    if (k < 2) {
        innermost_passes();
        return;
    }
    const double f = 1.0 / (2 * passes_of_slower(k));
    for (int p = 0; p < c[k]; ++p) {
        at_last_pass_[k] = p == c[k] - 1;
        kick(f, k);
        passes(k - 1);
        kick(f, k);
    }
}

void rRESPA_8::innermost_passes()
{
    const int N = c0 * passes_of_slower(2);
    // Level k is evaluated when the loops of all faster levels 2 .. k−1 are at their last pass.
    auto faster_levels_at_last_pass = [&](int k) {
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
                rebuild_due_lists();
                zero_virial();
                F(8);
            }
            for (int k = 7; k >= 2; --k)
                if (faster_levels_at_last_pass(k))
                    switched_force(k);
        }
        F(bonded_level);
        kick(1.0 / (2 * N), bonded_level);
    }
}

} // namespace CX
