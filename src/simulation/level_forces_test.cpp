// Which evaluation fills which level buffer, and which force a kick of each level applies.
#include "simulation/level_forces.h"
#include "simulation/simulation.h"
#include "testing/test.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace CX
{

class Level_forces_test : public Test
{
public:
    Level_forces_test() : Test("correctness") {}

    // The parts share no state: the first asks only the static lookups, and the others fill
    // Level_forces of their own.
    void run() override
    {
        buffers_of_evaluations();
        kick_forces();
        empty_buffers();
    }

private:
    using B = Level_forces::Buffer;

    // True only if f throws a Flaw whose message begins with the caller's name and "Wrong hint"; a
    // call that returns normally gives false.
    static bool wrong(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const Flaw& flaw) {
            // rfind with position 0 can match only at the start, so text after the prefix does not
            // matter.
            return std::string(flaw.message().c_str()).rfind("Subject::F - Wrong hint", 0) == 0;
        }
        return false;
    }

    void buffers_of_evaluations()
    {
        const struct {
            Force_level h;
            B full, switched;
        } table[] = {{bonded_level, B::none, B::none}, {level_1, B::B4, B::none},     {level_2, B::none, B::B2},
                     {level_3, B::none, B::B3},        {level_4, B::B4, B::B4},       {level_5, B::B5, B::B5},
                     {level_6, B::B6, B::B6},          {level_7, B::B7, B::B7},       {level_8, B::B8, B::none},
                     {level_9, B::none, B::B2},        {level_10, B::none, B::B3},    {level_11, B::none, B::B4},
                     {level_12, B::B5, B::none},       {all_levels, B::none, B::none}};
        // For these levels the none in the table above is a mere placeholder: the lookup throws
        // instead of returning. They are left out of the comparison and checked for the throw
        // further down. Bonded_level and all_levels stay in for pair_buffer, where none is a real
        // answer.
        const Force_level without_evaluation[] = {level_2, level_3, level_9, level_10, level_11};
        const Force_level without_switched[] = {bonded_level, level_1, level_8, level_12};
        for (const auto& row : table) {
            if (std::find(std::begin(without_evaluation), std::end(without_evaluation), row.h) ==
                std::end(without_evaluation))
                CX_CHECK_MSG(Text(row.h), Level_forces::pair_buffer(row.h, "Subject::F") == row.full);
            if (std::find(std::begin(without_switched), std::end(without_switched), row.h) ==
                std::end(without_switched))
                CX_CHECK_MSG(Text(row.h), Level_forces::switched_buffer(row.h, "Subject::F") == row.switched);
        }
        // 14 is the first number past the last level, 13, and −1 the first below 0, so both ends
        // of the range check in level_row are tried.
        for (Force_level h : {level_2, level_3, level_9, level_10, level_11, force_level(14), force_level(-1)})
            CX_CHECK_MSG(Text(h), wrong([h] { Level_forces::pair_buffer(h, "Subject::F"); }));
        for (Force_level h : {bonded_level, level_1, level_8, level_12, force_level(14)})
            CX_CHECK_MSG(Text(h), wrong([h] { Level_forces::switched_buffer(h, "Subject::F"); }));
        end_sub_test();
    }

    // The x component of the force a kick of level h applies to atom 1 (NaN: no force).
    static double kick_x(const Level_forces& levels, Force_level h)
    {
        // The callback never runs for a level that kicks nothing, so the NaN survives and tells
        // "no force" from a force of zero.
        double x = std::numeric_limits<double>::quiet_NaN();
        levels.for_each_kick_force(h, 2, [&](int i, double fx, double, double) {
            if (i == 1)
                x = fx;
        });
        return x;
    }

    // Buffer B holds (value, 2·value, 3·value) for both atoms, B0 1, B2 10, B3 100 and so on.
    static Level_forces filled(std::initializer_list<B> buffers)
    {
        Level_forces levels;
        for (B b : buffers) {
            Level_buffer& buffer = levels.refill(b, 2);
            // The exponent is the position in the enum, which has no B1: B0 is 0, B2 is 1, B4 is 3
            // and B8 is 7. With a different power of ten in each buffer, a result shows which
            // buffers went into it: level 4 must give 1000 − 100 = 900. Reordering the enum would
            // change the expected values in kick_forces.
            const double value = std::pow(10.0, static_cast<int>(b));
            for (int i = 0; i < 2; ++i)
                buffer.set(i, value, 2 * value, 3 * value);
        }
        return levels;
    }

    void kick_forces()
    {
        const Level_forces all = filled({B::B0, B::B2, B::B3, B::B4, B::B5, B::B6, B::B7, B::B8});
        const struct {
            Force_level h;
            double x;
        } table[] = {{bonded_level, 1},    {level_1, 1e3 - 10},  {level_2, 10},        {level_3, 100 - 10},
                     {level_4, 1e3 - 100}, {level_5, 1e4 - 1e3}, {level_6, 1e5 - 1e4}, {level_7, 1e6 - 1e5},
                     {level_8, 1e7 - 1e6}, {all_levels, 1e3 + 1}};
        // Sums and differences of whole numbers this small are exact in a double, so == is fit
        // here.
        for (const auto& row : table)
            CX_CHECK_MSG(Text(row.h) + ": " + Text(kick_x(all, row.h)), kick_x(all, row.h) == row.x);
        // Levels 9 to 12 have rows without a first kick buffer, while −1 and 14 have no row; both
        // cases must end in no kick rather than an error.
        for (Force_level h : {level_9, level_10, level_11, level_12, force_level(-1), force_level(14)})
            CX_CHECK_MSG(Text(h), std::isnan(kick_x(all, h)));
        end_sub_test();
    }

    void empty_buffers()
    {
        // Only B4: levels 1 and 4 kick with it whole, levels 2 and 3 not at all.
        const Level_forces outer = filled({B::B4});
        CX_CHECK(kick_x(outer, level_4) == 1e3 && kick_x(outer, level_1) == 1e3);
        CX_CHECK(std::isnan(kick_x(outer, level_2)) && std::isnan(kick_x(outer, level_3)));
        // Buffers of another atom count are refused.
        Level_forces other = filled({B::B0});
        // kick_x asks for 2 atoms, so a buffer of 3 breaks the count contract in kick_force. It
        // must be non-empty to get that far, since an empty buffer is taken as absent before its
        // size is compared.
        other.refill(B::B0, 3);
        bool refused = false;
        try {
            kick_x(other, bonded_level);
        } catch (const Flaw&) {
            refused = true;
        }
        CX_CHECK(refused);
        end_sub_test();
    }
};

// Checks steps_of_duration, which takes the run length first and the time step second.
class Simulation_test : public Test
{
public:
    Simulation_test() : Test("correctness") {}

    // Step counts of run lengths: a fractional part above 0.001 counts as a step; too many
    // steps are refused with a message.
    void run() override
    {
        // 1 / 0.003 is 333.33, and the fraction of 0.33 adds a step.
        CX_CHECK(steps_of_duration(1, 0.003) == 334);
        CX_CHECK(steps_of_duration(2, 0.002) == 1000);
        // The quotient is 40 up to rounding of the last digits; the 0.001 tolerance keeps such
        // noise from adding a 41st step.
        CX_CHECK(steps_of_duration(0.30717368276631013, 0.007679342069157753) == 40);
        // A zero or negative time step gives no steps instead of a division by zero or a negative
        // count.
        CX_CHECK(steps_of_duration(1, 0) == 0 && steps_of_duration(1, -1) == 0);
        bool refused = false;
        try {
            // Asks for 1e10 steps, more than a 32-bit int can hold.
            steps_of_duration(100000, 1e-5);
        } catch (const Text& message) {
            // The refusal arrives as a thrown Text, not a Flaw, and only the advice in it is
            // compared, so the rest of the wording may change.
            refused = std::string(message.c_str()).find("give a shorter run") != std::string::npos;
        }
        CX_CHECK(refused);
        end_sub_test();
    }
};

namespace
{
Level_forces_test level_forces_test;
Simulation_test simulation_test;
} // namespace

} // namespace CX
