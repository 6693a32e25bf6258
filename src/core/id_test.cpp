// Identities: every Default_id is its own identity, and a clone is a new one.
#include "core/id.h"
#include "testing/test.h"

#include <memory>

namespace CX
{

namespace
{
// An identity of another class, equal to every identity.
class Promiscuous_id : public ID
{
public:
    ID* clone() const override { return new Promiscuous_id; }
    bool equals(const ID&) const override { return true; }
};
} // namespace

class Default_id_test : public Test
{
public:
    Default_id_test() : Test("correctness") {}

    void run() override
    {
        Default_id a, b;
        const std::unique_ptr<ID> clone(a.clone());
        CX_CHECK(a == a);
        CX_CHECK(!(a != a));
        CX_CHECK(a != b);
        CX_CHECK(!(a == b));
        CX_CHECK(*clone != a);
        CX_CHECK(*clone == *clone);
        CX_CHECK(dynamic_cast<Default_id*>(clone.get()) != nullptr);
        Promiscuous_id other;
        CX_CHECK_MSG("an identity of another class is never equal", a != other);
        end_sub_test();
    }
};

static Default_id_test default_id_test;

} // namespace CX
