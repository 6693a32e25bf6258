// The numeric tolerances hold their exact values, the single-precision ones included: they
// derive from double precision, not from float's own.
#include "core/tolerances.h"
#include "testing/test.h"

namespace CX
{

class Tolerances_test : public Test
{
public:
    Tolerances_test() : Test("correctness") {}

    void run() override
    {
        CX_CHECK(tolerance_double == 1.1102230246251565e-15);
        CX_CHECK(sqrt_tolerance_double == 3.332000937312528e-08);
        CX_CHECK(cbrt_tolerance_double == 1.0354681459788927e-05);
        CX_CHECK(fourth_root_tolerance_double == 0.00018253769302016852);
        CX_CHECK(tolerance_float == 1.1102230246251565e-15f);
        CX_CHECK(static_cast<double>(tolerance_float) == tolerance_double);
        CX_CHECK(sqrt_tolerance_float == 3.332001e-08f);
        CX_CHECK(cbrt_tolerance_float == 1.0354678e-05f);
        CX_CHECK(fourth_root_tolerance_float == 1.825377e-04f);
        end_sub_test();
    }
};

static Tolerances_test tolerances_test;

} // namespace CX
