// Components own their parts: a setter deletes the part it replaces, a clone starts empty,
// and destruction deletes the third part before the first.
#include "core/component.h"
#include "testing/test.h"

#include <memory>

namespace CX
{

namespace
{
class Tracked_part : public DbC
{
public:
    Tracked_part(Text& log, const Text& name) : log_(log), name_(name) {}
    ~Tracked_part() override { log_ += name_ + ";"; }

private:
    Text& log_;
    Text name_;
};
} // namespace

class Component_test : public Test
{
public:
    Component_test() : Test("correctness") {}

    void run() override
    {
        Text log;
        {
            Default_component component;
            component.set_first_part(make_part<DbC>(new Tracked_part(log, "first")));
            component.set_third_part(make_part<DbC>(new Tracked_part(log, "old third")));
            component.set_third_part(make_part<DbC>(new Tracked_part(log, "third")));
            CX_CHECK_MSG("a setter deletes the part it replaces", log == "old third;");
            const std::unique_ptr<Component> clone(component.clone());
            CX_CHECK_MSG("a clone copies no part", log == "old third;");
        }
        CX_CHECK(log == "old third;third;first;");
        end_sub_test();
    }
};

static Component_test component_test;

} // namespace CX
