// Tests of commands: bound member functions with up to three arguments, passed by value,
// pointer and reference, and lists run by execute_all and execute_each.
#include "core/command.h"
#include "testing/test.h"

namespace CX
{

// Binds its own foo functions and those of a local A into owning lists, runs the lists and
// compares counters with the expected number of calls. The parts depend on each other through the
// counters: shared_list continues the count left by up_to_three_arguments, so their order in run
// matters.
class Event_test : public Test
{
public:
    Event_test() : Test("correctness"), count_foo0_(0), count_foo1_(0), count_foo2_(0), count_foo3_(0) {}

    struct A {
        int count_f_ = 0, last_f1_ = 0, last_f2_ = 0, last_f3_ = 0, last_f2ptr_ = 0, last_f2ref_ = 0;
        void f() { ++count_f_; }
        void f1(int x) { last_f1_ = x; }
        void f2(int x, int y) { last_f2_ = x + y; }
        void f3(int x, int y, int z) { last_f3_ = x + y + z; }
        void f2ptr(int* x, const int* y) { last_f2ptr_ = *x + *y; }
        void f2ref(int& x, const int& y) { last_f2ref_ = x + y; }
    };

    void foo0() { ++count_foo0_; }
    void foo1(int) { ++count_foo1_; }
    void foo2(int, int) { ++count_foo2_; }
    void foo3(int, int, int) { ++count_foo3_; }

    // A function-local static is made at the first call and lives until the process ends. Its
    // commands hold a bare pointer to the test object and stay in the list after a run.
    static Array_of_own<Command_2<int, int>>& shared_events()
    {
        static Array_of_own<Command_2<int, int>> events;
        return events;
    }

    void run() override
    {
        // Starting from zero lets the test run more than once. Without the reset a second run
        // would find count_foo0_ at 4 where 2 is expected.
        count_foo0_ = count_foo1_ = count_foo2_ = count_foo3_ = 0;
        // Drops the command an earlier run left here; otherwise shared_list would call foo2 once
        // more for each previous run.
        shared_events().clear();
        up_to_three_arguments();
        end_sub_test();
        shared_list();
        end_sub_test();
        pointer_arguments();
        end_sub_test();
        reference_arguments();
        end_sub_test();
        lists_changed_while_running();
        end_sub_test();
    }

private:
    void up_to_three_arguments()
    {
        A a;
        Array_of_own<Command> list0;
        list0.add(new Command_template<Event_test>(this, &Event_test::foo0));
        // The list owns the command but not a, which the command reaches through a bare pointer,
        // so a must outlive each execution of the list.
        list0.add(new Command_template<A>(&a, &A::f));
        list0.add(new Command_template<Event_test>(this, &Event_test::foo0));
        execute_all(list0);
        CX_CHECK(a.count_f_ == 1);
        CX_CHECK(count_foo0_ == 2);

        Array_of_own<Command_1<int>> list1;
        list1.add(new Command_template_1<Event_test, int>(this, &Event_test::foo1));
        list1.add(new Command_template_1<A, int>(&a, &A::f1));
        list1.add(new Command_template_1<Event_test, int>(this, &Event_test::foo1));
        // The argument types come from the list alone, because type_identity_t keeps the values
        // passed here out of template deduction.
        execute_each(list1, 12);
        CX_CHECK(a.last_f1_ == 12);
        CX_CHECK(count_foo1_ == 2);

        Array_of_own<Command_2<int, int>> list2;
        list2.add(new Command_template_2<Event_test, int, int>(this, &Event_test::foo2));
        list2.add(new Command_template_2<A, int, int>(&a, &A::f2));
        list2.add(new Command_template_2<Event_test, int, int>(this, &Event_test::foo2));
        execute_each(list2, 12, 34);
        CX_CHECK(a.last_f2_ == 12 + 34);
        CX_CHECK(count_foo2_ == 2);

        Array_of_own<Command_3<int, int, int>> list3;
        list3.add(new Command_template_3<Event_test, int, int, int>(this, &Event_test::foo3));
        list3.add(new Command_template_3<A, int, int, int>(&a, &A::f3));
        list3.add(new Command_template_3<Event_test, int, int, int>(this, &Event_test::foo3));
        execute_each(list3, 12, 34, 56);
        CX_CHECK(a.last_f3_ == 12 + 34 + 56);
        CX_CHECK(count_foo3_ == 2);
    }

    void shared_list()
    {
        shared_events().add(new Command_template_2<Event_test, int, int>(this, &Event_test::foo2));
        execute_each(shared_events(), 123, 45);
        // Three calls are two from list2 in up_to_three_arguments plus one here; running this part
        // alone would give 1.
        CX_CHECK(count_foo2_ == 3);
    }

    void pointer_arguments()
    {
        int x = 1, y = 2;
        A a;
        Array_of_own<Command_2<int*, const int*>> list;
        list.add(new Command_template_2<A, int*, const int*>(&a, &A::f2ptr));
        execute_each(list, &x, &y);
        CX_CHECK(a.last_f2ptr_ == 1 + 2);
    }

    void reference_arguments()
    {
        int x = 3, y = 7;
        A a;
        // With int& as A, static_cast<A>(a) stays an lvalue at each step, so f2ref gets x itself
        // and not a copy.
        Array_of_own<Command_2<int&, const int&>> list;
        list.add(new Command_template_2<A, int&, const int&>(&a, &A::f2ref));
        execute_each(list, x, y);
        CX_CHECK(a.last_f2ref_ == 3 + 7);
        // The literal 2 binds to const int&; the temporary lives until the whole call ends, which
        // covers the pass over the list. The sum is now 3 + 2.
        execute_each(list, x, 2);
        CX_CHECK(a.last_f2ref_ == 3 + 2);
    }

    // A command that appends another command to its own list, or empties the list.
    struct Changing_command : Command {
        enum Kind { append, clear_list };
        Changing_command(Array_of_own<Command>& list_, Kind kind_, int& runs_) : list(list_), kind(kind_), runs(runs_)
        {
        }
        // Both kinds change the list while for_each_current is walking it. Clearing may destroy
        // the very command that is running, so no member may be used after list.clear().
        void execute() override
        {
            ++runs;
            if (kind == append)
                list.add(new Changing_command(list, clear_list, runs));
            else
                list.clear();
        }
        Array_of_own<Command>& list;
        Kind kind;
        // A reference, so the appended command counts in the same variable as the one that made
        // it.
        int& runs;
    };

    void lists_changed_while_running()
    {
        Array_of_own<Command> list;
        int runs = 0;
        list.add(new Changing_command(list, Changing_command::append, runs));
        execute_all(list);
        // At index 0 the first command appends, so the size reads 2 and index 1 runs too. That one
        // clears the list, the size reads 0, and the pass ends with runs at 2.
        CX_CHECK_MSG("A command added during the pass runs in it, and an emptied list stops the pass",
                     runs == 2 && list.size() == 0);
    }

    int count_foo0_;
    int count_foo1_;
    int count_foo2_;
    int count_foo3_;
};

namespace
{
Event_test event_test;
}

} // namespace CX
