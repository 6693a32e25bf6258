// The arithmetic exponential against the long-double one, and at the ends of its range.
#include "nonbonded/lane_exp.h"
#include "testing/test.h"

#include <cmath>
#include <limits>
#include <random>

namespace CX
{

namespace
{

// The error of lane_exp(x) in units of the last place of the exact value's double.
double ulp_error(double x)
{
    const long double exact = std::exp(static_cast<long double>(x));
    const double rounded = static_cast<double>(exact);
    const double unit = std::max(std::nextafter(rounded, std::numeric_limits<double>::infinity()) - rounded,
                                 std::numeric_limits<double>::denorm_min());
    return static_cast<double>(std::fabs(static_cast<long double>(lane_exp(x)) - exact) / unit);
}

} // namespace

class Lane_exp_test : public Test
{
public:
    Lane_exp_test() : Test("correctness") {}

    void run() override
    {
        accuracy();
        ends_of_range();
        end_sub_test();
    }

private:
    // The water model's Morse terms meet arguments of a few units; the rest of the normal range
    // and the subnormal results are held to the same bound.
    void accuracy()
    {
        std::mt19937_64 random(2026);
        const double ranges[][2] = {{-3, 3}, {-40, 40}, {-708, 709.7}, {-745, -708}};
        for (const auto& range : ranges) {
            std::uniform_real_distribution<double> argument(range[0], range[1]);
            double worst = 0, at = 0;
            for (int i = 0; i < 200000; ++i) {
                const double x = argument(random), error = ulp_error(x);
                if (error > worst)
                    worst = error, at = x;
            }
            CX_CHECK_MSG("worst " + Text(worst, 4) + " ulp at " + Text(at, 17), worst <= 1.0);
        }
    }

    void ends_of_range()
    {
        const double inf = std::numeric_limits<double>::infinity();
        const double cases[][2] = {{0.0, 1.0},     {-0.0, 1.0},   {709.79, inf}, {1e4, inf},
                                   {inf, inf},     {-745.2, 0.0}, {-1e4, 0.0},   {-inf, 0.0},
                                   {-745.1, std::numeric_limits<double>::denorm_min()}};
        for (const auto& c : cases)
            CX_CHECK_MSG("e^" + Text(c[0], 17), lane_exp(c[0]) == c[1]);
        CX_CHECK(std::isnan(lane_exp(std::numeric_limits<double>::quiet_NaN())));
        // The largest finite result.
        CX_CHECK(std::isfinite(lane_exp(709.78)) && lane_exp(709.78) > 1.79e308);
    }
};

static Lane_exp_test lane_exp_test;

} // namespace CX
