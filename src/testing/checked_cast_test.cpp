// A correctness test whose run does nothing: no check and no bookkeeping.
#include "testing/test.h"

namespace CX
{

class Checked_cast_test : public Test
{
public:
    Checked_cast_test() : Test("correctness") {}
    void run() override {}
};

namespace
{
Checked_cast_test checked_cast_test;
}

} // namespace CX
