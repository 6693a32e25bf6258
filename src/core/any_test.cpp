// Tests of Any: values, pointers, owned objects that move with copies, adopting holders and
// the exact-type cast.
#include "core/any.h"
#include "core/logger.h"
#include "core/own.h"
#include "testing/expected_flaw.h"
#include "testing/test.h"

#include <cstring>
#include <vector>

namespace CX
{

// Stores ints, raw pointers and Own objects in Any and reads them back with any_cast under the
// type they went in with. The run method works through the cases in turn, ending a sub-test after
// each, and every case builds its own values, so none depends on the one before. Much turns on
// what a copy does to its source: a plain value is duplicated, while an Own hands its object over
// and leaves the source empty.
class Any_test : public Test
{
public:
    Any_test() : Test("correctness") {}

    void run() override
    {
        destroying_held_objects();
        end_sub_test();
        values();
        end_sub_test();
        pointers();
        end_sub_test();
        owning_pointer();
        end_sub_test();
        vector_of_any();
        end_sub_test();
        wrong_types();
        end_sub_test();
    }

private:
    void destroying_held_objects()
    {
        Any i(111);
        CX_CHECK(!i.destroy());
        int* kept = new int(222);
        Any p(kept);
        CX_CHECK_MSG("A plain holder of a pointer deletes nothing", !p.destroy());
        // The holder in p frees only itself, so the int still has to be deleted here.
        delete kept;
        // Constructing an Any straight from the pointer would make a plain Holder, hence
        // with_holder. Its destructor deletes the holder but not the int, so the single destroy()
        // below is what frees it.
        Any p3a = Any::with_holder(new Any::Adopt_holder<int*>(new int(333)));
        CX_CHECK_MSG("An adopting holder deletes the int", p3a.destroy());
    }

    void values()
    {
        Any a(123), b(456), c(789);
        CX_CHECK_MSG("Successful construction.",
                     any_cast<int>(a) == 123 && any_cast<int>(b) == 456 && any_cast<int>(c) == 789);
        // The cast of an lvalue returns a reference into the holder, so this writes the stored
        // value in place.
        any_cast<int>(a) = 111;
        any_cast<int>(b) = 222;
        any_cast<int>(c) = 333;
        CX_CHECK_MSG("Successful assignment.",
                     any_cast<int>(a) == 111 && any_cast<int>(b) == 222 && any_cast<int>(c) == 333);
        Any copy(a);
        CX_CHECK(any_cast<int>(copy) == 111);
        a = Any(5);
        CX_CHECK_MSG("A copy keeps its value when the source changes",
                     any_cast<int>(copy) == 111 && any_cast<int>(a) == 5);
    }

    void pointers()
    {
        int value = 123;
        Any a(&value);
        CX_CHECK_MSG("Successful construction.", *any_cast<int*>(a) == 123);
        *any_cast<int*>(a) = 111;
        CX_CHECK_MSG("Successful assignment.", *any_cast<int*>(a) == 111 && value == 111);
    }

    void owning_pointer()
    {
        Own<int> i(new int(123));
        CX_CHECK(i.is_valid());
        // Own gives up its object even when copied from an lvalue, so i is empty from here on.
        Any a(i);
        CX_CHECK(!i.is_valid());
        CX_CHECK_MSG("Successful construction.", any_cast<Own<int>>(a)() == 123);
    }

    void vector_of_any()
    {
        std::vector<Any> v;
        v.push_back(Any(1));
        v.push_back(Any(2.0));
        // Any declares a copy constructor and no move, so push_back and growth of the vector go
        // through clone(); the double survives because each clone takes the pointer over.
        v.push_back(Any(Own<double>(new double(3.3))));
        CX_CHECK_EQUAL(any_cast<int>(v[0]), 1.0, 1e-5);
        CX_CHECK_EQUAL(any_cast<double>(v[1]), 2.0, 1e-5);
        CX_CHECK_EQUAL(any_cast<Own<double>>(v[2])(), 3.3, 1e-5);
        std::vector<Any> copy(v);
        CX_CHECK(any_cast<int>(copy[0]) == 1);
        CX_CHECK_EQUAL(any_cast<double>(copy[1]), 2.0, 1e-5);
        CX_CHECK_EQUAL(any_cast<Own<double>>(copy[2])(), 3.3, 1e-5);
        CX_CHECK(any_cast<int>(v[0]) == 1);
        CX_CHECK_EQUAL(any_cast<double>(v[1]), 2.0, 1e-5);
        // The source still holds an Own<double>, so the cast succeeds and finds it empty.
        CX_CHECK_MSG("Copying moved the double into the copy", !any_cast<Own<double>>(v[2]).is_valid());
    }

    void wrong_types()
    {
        struct Case {
            Any any;
            const char* expected;
        };
        // An empty Any reports void as its type, and a float is not converted to double. Just the
        // start of each message is compared, up to " in ".
        for (Case& c : std::vector<Case>{{Any(1), "'double' and 'int' are different types. in "},
                                         {Any(), "'double' and 'void' are different types. in "},
                                         {Any(1.0f), "'double' and 'float' are different types. in "}})
            CX_CHECK_MSG(Text("Cast refused: ") + c.expected,
                         starts_with(flaw_message([&] { any_cast<double>(c.any); }), c.expected));
    }
};

namespace
{
Any_test any_test;
}

} // namespace CX
