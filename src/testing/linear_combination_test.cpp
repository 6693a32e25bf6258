// A correctness test that checks nothing yet: its summary line carries the "NO TESTING!" mark.
#include "testing/test.h"

namespace CX
{

class Linear_combination_test : public Test
{
public:
    Linear_combination_test() : Test("correctness") {}
    void run() override { end_sub_test(); }
};

namespace
{
Linear_combination_test linear_combination_test;
}

} // namespace CX
