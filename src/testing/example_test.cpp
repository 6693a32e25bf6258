// The demo suite's test: two checks that always hold.
#include "testing/test.h"

namespace CX
{

class Example_test : public Test
{
public:
    Example_test() : Test("demo") {}
    void run() override
    {
        CX_CHECK_MSG("true", true);
        end_sub_test();
        CX_CHECK_MSG("2*2=4", 2 * 2 == 4);
        end_sub_test();
    }
};

namespace
{
Example_test example_test;
}

} // namespace CX
