// Tests of the prototype repository: lookups by type and by name, replacement, teardown
// order with its log lines, the cached user and the null object.
#include "core/logger.h"
#include "core/prototype_repository.h"
#include "testing/expected_flaw.h"
#include "testing/log_capture.h"
#include "testing/test.h"

#include <cstring>

namespace CX
{

// Looks up by type in the process-wide repository, but tries teardown and failing look-ups on
// local ones, so that tearing those down leaves the program's own registrations alone.
class Prototype_repository_test : public Test
{
public:
    Prototype_repository_test() : Test("correctness") {}

    class A
    {
    public:
        virtual ~A() = default;
        virtual A* clone() const { return new A; }
    };

    // Counts deletions in the order they happen.
    struct Tracked {
        Tracked(int id_, Text& order_) : id(id_), order(order_) {}
        ~Tracked() { order += Text(id); }
        int id;
        // A reference, so the text must outlive each Tracked that appends its number here.
        Text& order;
    };

    void run() override
    {
        prototypes_by_type();
        end_sub_test();
        null_object();
        end_sub_test();
        teardown();
        end_sub_test();
        names_and_missing_keys();
        end_sub_test();
    }

private:
    void prototypes_by_type()
    {
        // add() consumes the holder, and the A stays registered until the process-wide repository
        // is torn down, so the test deletes only the clones it makes.
        Own<Any::Placeholder> holder(new Any::Adopt_holder<A*>(new A));
        prototype_repository().add(holder);
        CX_CHECK_MSG("The repository takes the holder over", !holder.is_valid());
        A* clone1 = prototype<A>().clone();
        A* clone2 = prototype<A>().clone();
        // Two clones come from the prototype and two from clones; all four belong to the test.
        A* clone3 = clone1->clone();
        A* clone4 = clone2->clone();
        A& a1 = *clone1;
        A& a2 = *clone2;
        CX_CHECK(&a1 != &a2);
        // Both look-ups must reach the one registered object; only clone() makes another.
        CX_CHECK(&prototype<A>() == &prototype<A>());
        for (A* clone : {clone1, clone2, clone3, clone4})
            delete clone;
    }

    void null_object()
    {
        A a;
        A& ref = a;
        // No A is constructed at this address: the reference serves for comparing addresses, and a
        // virtual call through it would have no object behind it.
        A& bad_ref = nil<A>();
        CX_CHECK(&a == &ref);
        CX_CHECK(&a != &bad_ref);
        CX_CHECK(&nil<A>() == &bad_ref);
    }

    void teardown()
    {
        Text order;
        Text log;
        Tracked* second = new Tracked(2, order);
        // Declared after order, so it dies first: its destructor still appends a 3 when the method
        // returns, after the check has read "21".
        Tracked plain(3, order);
        {
            // The nesting sets the order: the repository dies in the inner scope, its teardown
            // lines are then read from the capture, and log keeps them once the capture is gone.
            Log_capture capture;
            {
                Prototype_repository_impl repository;
                Own<Any::Placeholder> first(new Any::Adopt_holder<Tracked*>(new Tracked(1, order)));
                Own<Any::Placeholder> replacement(new Any::Adopt_holder<Tracked*>(second));
                Own<Any::Placeholder> held(new Any::Holder<Tracked*>(&plain));
                repository.set(first, typeid(Tracked*));
                // The same key again: object 2 takes over the entry, yet object 1 is still kept
                // for deletion at teardown.
                repository.set(replacement, typeid(Tracked*));
                repository.set("plain", held);
                CX_CHECK_MSG("A later registration replaces the entry",
                             any_cast<Tracked*>(repository.get(typeid(Tracked*)))->id == 2);
                CX_CHECK_MSG("The caller keeps its holder", first.is_valid());
            }
            log = capture.text();
        }
        CX_CHECK_MSG("Adopted objects are deleted once each, newest first; held ones are left", order == "21");
        // Newest first: the held plain gives the remove line, then come object 2 and the object 1
        // it replaced, each with a destroy line.
        CX_CHECK(log == "remove  CX::Prototype_repository_test::Tracked*\n"
                        "destroy CX::Prototype_repository_test::Tracked*\n"
                        "destroy CX::Prototype_repository_test::Tracked*\n");
    }

    void names_and_missing_keys()
    {
        Prototype_repository_impl repository;
        Own<Any::Placeholder> number(new Any::Holder<int>(5));
        repository.set("five", number);
        CX_CHECK(any_cast<int>(repository.get("five")) == 5);
        // An unknown name is expected to raise a flaw, not to yield an empty entry.
        CX_CHECK(starts_with(flaw_message([&] { repository.get("six"); }), "Prototype of \"six\" exist in "));
        // A cast asks for the exact held type: the int 5 is not converted to double.
        CX_CHECK(starts_with(flaw_message([&] { any_cast<double>(repository.get("five")); }),
                             "'double' and 'int' are different types."));
    }
};

namespace
{
Prototype_repository_test prototype_repository_test;
}

} // namespace CX
