// Tests of Own (the owning pointer) and of the Owner/Aware/Owned links.
#include "core/logger.h"
#include "core/own.h"
#include "testing/expected_flaw.h"
#include "testing/test.h"

#include <cstring>
#include <list>
#include <vector>

namespace CX
{

class Own_test : public Test
{
public:
    Own_test() : Test("correctness") {}

    // Counts the living instances: a leaked object leaves the counter above 0 and a double
    // deletion takes it below.
    struct Test_class {
        Test_class() { ++counter_; }
        ~Test_class() { --counter_; }
        static int counter_;
    };
    // The virtual destructor is needed because conversion deletes a B through an Own<A>.
    struct A {
        virtual ~A() = default;
    };
    struct B : A {
    };

    void run() override
    {
        access();
        end_sub_test();
        hand_over();
        end_sub_test();
        containers<std::vector>("Vector contents");
        end_sub_test();
        containers<std::list>("List contents");
        end_sub_test();
        two_janitors();
        end_sub_test();
        conversion();
        end_sub_test();
        empty_janitors();
        end_sub_test();
    }

private:
    void access()
    {
        Own<int> i(new int(123));
        CX_CHECK_MSG("i holds 123", i() == 123);
        // The call operator returns a reference, so the assignment changes the owned integer in
        // place and no ownership moves.
        i() = 555;
        CX_CHECK_MSG("i holds 555", i() == 555);
    }

    void hand_over()
    {
        Own<int> i(new int(123));
        // Looks like a copy but is a transfer: the constructor takes a non-const source and
        // empties it.
        Own<int> j(i);
        CX_CHECK_MSG("The copy takes the object over", !i.is_valid() && j() == 123);
        Own<int> k(new int(7));
        // The integer 7 is deleted first, then 123 moves on from j, having passed from i to j to
        // k.
        k = j;
        CX_CHECK_MSG("Assignment deletes the old object and takes the new one", !j.is_valid() && k() == 123);
    }

    template <template <class...> class Container>
    void containers(const char* message)
    {
        Container<Own<int>> v;
        // The temporary is emptied into the new element. A vector that grows moves its elements
        // the same way, and the emptied ones delete nothing when destroyed; a list leaves its
        // nodes where they are.
        for (int i = 0; i < 10; ++i)
            v.push_back(Own<int>(new int(i)));
        int i = 0;
        bool in_order = true;
        for (const Own<int>& element : v)
            in_order = in_order && element() == i++;
        CX_CHECK_MSG(message, in_order);
        {
            // The inner block ends the container's life before the last check, so the counter must
            // go from 10 back to 0.
            Container<Own<Test_class>> owners;
            for (int n = 0; n < 10; ++n)
                owners.push_back(Own<Test_class>(new Test_class));
            CX_CHECK(Own_test::Test_class::counter_ == 10);
        }
        CX_CHECK(Own_test::Test_class::counter_ == 0);
    }

    void two_janitors()
    {
        int* object = new int(123);
        // Two owners of one raw pointer break the rule of single ownership. The test does it
        // deliberately; without the assignment below, both destructors would delete the object.
        Own<int> i(object);
        Own<int> j(object);
        // The flaw is expected, so logging is switched off around it. The former setting is put
        // back afterwards, which may itself have been off.
        const bool logging = Logger::instance().enabled;
        Logger::instance().enabled = false;
        bool success = false;
        try {
            // The assignment finds equal pointers, deletes the object through j, clears i and only
            // then raises the flaw.
            j = i;
            report_failure("This point should be unreachable", __FILE__, __LINE__);
        } catch (const Flaw& flaw) {
            // Searches for the phrase within the message instead of comparing the whole, which
            // carries further text.
            success = std::strstr(flaw.message().c_str(), "Two different janitors holds the same object") != nullptr;
        }
        Logger::instance().enabled = logging;
        CX_CHECK_MSG("Assignment of the same object to two janitors was detected", success);
        CX_CHECK_MSG("Both are empty, the object deleted once", !i.is_valid() && !j.is_valid());
    }

    void conversion()
    {
        Own<A> a(new A);
        Own<B> b(new B);
        // Uses the converting constructor with U = B and T = A, allowed because a B* converts to
        // an A*.
        Own<A> c(b);
        // Deletes the A made at the start and takes the B, so of the three only a still holds an
        // object.
        a = c;
        CX_CHECK_MSG("An Own of the base takes the derived object over",
                     a.is_valid() && !b.is_valid() && !c.is_valid());
    }

    void empty_janitors()
    {
        struct Case {
            const char* what;
            void (*use)();
        };
        // The lambdas capture nothing, which lets them convert to the plain function pointers of
        // Case. Each one breaks the rule at a different point: construction, transfer and access.
        const Case cases[] = {
            {"null pointer", [] { Own<int> i(static_cast<int*>(nullptr)); }},
            {"empty source",
             [] {
                 Own<int> empty;
                 Own<int> i(empty);
             }},
            {"empty access",
             [] {
                 Own<int> empty;
                 empty() = 1;
             }},
        };
        // Only the start of each message is compared, because the text after "in " depends on
        // where the flaw was raised.
        for (const Case& c : cases)
            CX_CHECK_MSG(Text("Not initialized: ") + c.what,
                         starts_with(flaw_message(c.use), "CX::Own<int> invariant violation: not initialized. in "));
    }
};

int Own_test::Test_class::counter_ = 0;

class Owner_test : public Test
{
public:
    Owner_test() : Test("correctness") {}

    // The link record is a member, so deleting a B also deletes its owner record and its list of
    // holders.
    struct B {
        Owned<B> owned;
    };
    struct C {
        Owned<C> owned;
    };
    struct A {
        B* b_ = nullptr;
    };
    struct A2 {
        Array_of_own<B> b_;
    };
    struct A3 {
        C* c_ = nullptr;
    };
    struct B_holder {
        B* b_ = nullptr;
    };

    void run() override
    {
        owner_and_holder();
        end_sub_test();
        owner_of_many();
        end_sub_test();
        owner_of_another_type();
        end_sub_test();
    }

private:
    void owner_and_holder()
    {
        B* b = new B;
        A a;
        a.b_ = b;
        // The record stores the address of a and which member to clear, so a must outlive b. Owned
        // deletes the record.
        b->owned.set_owner(new Owner_impl<A, B>(a, &A::b_));
        B_holder holder;
        holder.b_ = b;
        b->owned.aware().add(new Aware_impl<B_holder, B>(holder, &B_holder::b_));
        CX_CHECK_MSG("'a' is owner 'b'", a.b_ == b);
        CX_CHECK_MSG("'b' in 'holder'", holder.b_ == b);
        // The holder is cleared first, because the owner's step deletes b together with the list
        // of holders. Afterwards b dangles, so the checks read only a and holder.
        b->owned.forget_everywhere(b);
        CX_CHECK_MSG("'b' destroyed", a.b_ == nullptr);
        CX_CHECK_MSG("forget 'b'", holder.b_ == nullptr);
    }

    void owner_of_many()
    {
        A2 a;
        B* b = new B;
        b->owned.set_owner(new Owner_impl<A2, B>(a, &A2::b_));
        a.b_.add(b);
        // This second object has no owner record; it shows that forgetting b removes one element
        // and leaves its neighbour.
        a.b_.add(new B);
        CX_CHECK_MSG("'a' is owner 'b'", a.b_.size() == 2);
        // The record was built on an array member, so forget removes b from the array, taking its
        // size from 2 to 1.
        b->owned.forget_everywhere(b);
        CX_CHECK_MSG("'b' destroyed", a.b_.size() == 1);
    }

    void owner_of_another_type()
    {
        C* c = new C;
        A3 a;
        a.c_ = c;
        c->owned.set_owner(new Owner_impl<A3, C>(a, &A3::c_));
        CX_CHECK_MSG("'a' is owner 'c'", a.c_ == c);
        // No holder was added, so the loop over holders does nothing and the owner alone deletes c
        // and clears the pointer.
        c->owned.forget_everywhere(c);
        CX_CHECK_MSG("'c' destroyed", a.c_ == nullptr);
    }
};

namespace
{
Own_test own_test;
Owner_test owner_test;
} // namespace

} // namespace CX
