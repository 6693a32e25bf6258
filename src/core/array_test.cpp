// Tests of Array (the standard vector of the system) and of the Array_of lists: ownership,
// removal by identity, hand-over of whole lists and removal of erased elements.
#include "core/array.h"
#include "core/logger.h"
#include "testing/expected_flaw.h"
#include "testing/test.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

namespace CX
{

namespace
{

// Exercises Array as a plain vector and the Array_of lists as owners, referrers and holders of
// values. Array_test fills arrays with this class, whose two static counters, raised by its
// constructors and its destructor, must agree once its objects are gone. Array_of_test uses Item,
// whose count of living instances shows who deleted what. These counts outlast a sub-test, so one
// that left an object behind would upset later checks.
class Class_without_default_constructor
{
public:
    explicit Class_without_default_constructor(int value) : value_(new int(value)), was_constructed_(true)
    {
        ++constructions;
    }
    // Allocates a new int because copying the Own itself would empty the source. With no move
    // constructor declared, appended temporaries and elements moved by growth come through here
    // too, and must be counted to balance their destructor calls.
    Class_without_default_constructor(const Class_without_default_constructor& other)
        : value_(new int(other.value_())), was_constructed_(true)
    {
        ++constructions;
    }
    ~Class_without_default_constructor() { ++destructions; }
    int value() const { return value_(); }
    bool was_constructed() const { return was_constructed_; }
    static int constructor_calls() { return constructions; }
    static int destructor_calls() { return destructions; }

private:
    Own<int> value_;
    bool was_constructed_;
    static inline int constructions = 0;
    static inline int destructions = 0;
};

} // namespace

class Array_test : public Test
{
public:
    Array_test() : Test("correctness") {}

    // The empty sub-tests mark every run " NO TESTING!".
    void run() override
    {
        growth();
        end_sub_test();
        elements_without_default_constructor();
        end_sub_test();
        for (int empty = 0; empty < 3; ++empty)
            end_sub_test();
        sorting_and_copying();
        end_sub_test();
        erasing();
        end_sub_test();
        for (int empty = 0; empty < 2; ++empty)
            end_sub_test();
        arrays_of_arrays();
        end_sub_test();
    }

private:
    void growth()
    {
        Array<int> a;
        CX_CHECK(a.size() == 0);
        for (int i = 0; i < 9; ++i) {
            a.push_back(i);
            CX_CHECK_MSG("Size after append " + Text(i), a.size() == std::size_t(i + 1));
        }
        for (std::size_t i = 0; i < a.size(); ++i)
            CX_CHECK_MSG("Array of ints has correct values.", a[i] == int(i));
    }

    void elements_without_default_constructor()
    {
        {
            // The inner block ends the array's life before the counters are compared; elements
            // still alive would leave more constructions than destructions.
            Array<Class_without_default_constructor> a;
            for (int value = 0; value < 4; ++value)
                a.push_back(Class_without_default_constructor(value));
            CX_CHECK_MSG("Array size == 4", a.size() == 4);
            for (std::size_t i = 0; i < a.size(); ++i) {
                CX_CHECK_MSG("Array has correct values.", a[i].value() == int(i));
                CX_CHECK(a[i].was_constructed());
            }
        }
        CX_CHECK_MSG("Number of constructor calls is equal to number of destructor calls ",
                     Class_without_default_constructor::constructor_calls() ==
                         Class_without_default_constructor::destructor_calls());
    }

    void sorting_and_copying()
    {
        // The numbers are 0 to 4 shuffled, so after sorting each element equals its index.
        Array<int> a{0, 2, 4, 3, 1};
        std::sort(a.begin(), a.end());
        Array<int> a_copy;
        // The target is still empty, so the copy has to append; writing from its begin() would run
        // past its end.
        std::copy(a.begin(), a.end(), std::back_inserter(a_copy));
        CX_CHECK(a_copy.size() == a.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            CX_CHECK(a[i] == int(i) && a_copy[i] == int(i));
    }

    void erasing()
    {
        Array<int> a{0, 1, 2, 3, 4, 5, 6, 7};
        CX_CHECK(a.size() == 8);
        // The end of the range is exclusive: indices 3, 4 and 5 go, 8 - 3 = 5 elements stay, and
        // the 6 moves down to index 3.
        a.erase(a.begin() + 3, a.begin() + 6);
        CX_CHECK(a.size() == 5);
        CX_CHECK(a[0] == 0 && a[1] == 1 && a[2] == 2 && a[3] == 6 && a[4] == 7);
        a.erase(a.begin(), a.end());
        CX_CHECK(a.size() == 0);
    }

    void arrays_of_arrays()
    {
        // Creates two empty inner arrays, so a[0] and a[1] can be indexed at once.
        Array<Array<int>> a(2);
        a[0].push_back(1000);
        a[0].push_back(1001);
        a[1].push_back(1010);
        CX_CHECK(a[0][0] == 1000 && a[0][1] == 1001 && a[1][0] == 1010);
    }
};

class Array_of_test : public Test
{
public:
    Array_of_test() : Test("correctness") {}

    // Counts its living instances; erased ones die when told.
    struct Item {
        explicit Item(int value_, bool erased_ = false) : value(value_), erased(erased_) { ++living; }
        virtual ~Item() { --living; }
        bool is_erased() const { return erased; }
        // Frees the item itself, so only items made with new may be told to die, and the caller
        // must drop its pointer afterwards, as remove_erased does.
        void die() { delete this; }
        int value;
        bool erased;
        static inline int living = 0;
    };

    void run() override
    {
        ownership();
        end_sub_test();
        removal_by_identity();
        end_sub_test();
        taking_all();
        end_sub_test();
        removing_erased();
        end_sub_test();
        missing_references();
        end_sub_test();
        lists_by_value();
        end_sub_test();
    }

private:
    // Reads through the Array_of interface, so owning and referring lists can both be compared by
    // content and order.
    static std::vector<int> values(const Array_of<Item>& list)
    {
        std::vector<int> result;
        for (int i = 0; i < list.size(); ++i)
            result.push_back(list.at(i).value);
        return result;
    }

    void ownership()
    {
        // Lives on the stack, so it may be put in the referring list but not in the owning one,
        // which would delete it.
        Item kept(0);
        {
            Array_of_own<Item> owned;
            Array_of_ref<Item> referred;
            owned.add(new Item(1));
            owned.add(new Item(2));
            referred.add(&kept);
            referred.add(&owned.last());
            CX_CHECK(owned.first().value == 1 && owned.last().value == 2 && referred.last().value == 2);
            // The three are kept and the two owned items; the second entry for item 2 in the
            // referring list adds no instance.
            CX_CHECK(Item::living == 3);
        }
        CX_CHECK_MSG("The owning list deletes its items, the referring list none", Item::living == 1);
    }

    void removal_by_identity()
    {
        Array_of_own<Item> list;
        Item* twice = new Item(7);
        list.add(new Item(1));
        list.add(twice);
        list.add(twice);
        // The list now holds 1, 7, 7 with the same pointer twice. Taking one entry out leaves a
        // single owner entry, so the list's destructor deletes the item once.
        list.release(twice);
        CX_CHECK_MSG("A pointer held twice: the first entry goes", (values(list) == std::vector<int>{1, 7}));
        // Lookup is by address, so the reference from first() is turned back into a pointer.
        // Ownership passes to this function, which deletes the item below.
        Item* taken = list.release(&list.first());
        CX_CHECK_MSG("A released element is not deleted", taken->value == 1 && Item::living == 2);
        delete taken;

        Item a(3), b(4);
        Array_of_ref<Item> referred;
        referred.add(&a);
        referred.add(&b);
        referred.add(&a);
        // The entries stand for 3, 4, 3; the search stops at the first match, leaving 4, 3.
        referred.remove(&a);
        CX_CHECK_MSG("A referring list drops the first entry only", (values(referred) == std::vector<int>{4, 3}));
        referred.clear();
        // The three living items are a, b and the 7 still owned by list.
        CX_CHECK_MSG("and deletes nothing", referred.size() == 0 && Item::living == 3);
    }

    void taking_all()
    {
        Array_of_own<Item> two, three;
        for (int value : {1, 2})
            two.add(new Item(value));
        for (int value : {3, 4, 5})
            three.add(new Item(value));
        // Only pointers change hands. The source list is emptied as well, otherwise both
        // destructors would delete the same items.
        two.take_all(three);
        CX_CHECK(three.size() == 0 && (values(two) == std::vector<int>{1, 2, 3, 4, 5}));
        CX_CHECK_MSG("No item deleted", Item::living == 5);
        // The pointers are saved before release_all, after which the list no longer knows the
        // items and this function has to delete them.
        std::vector<Item*> kept;
        for (int i = 0; i < two.size(); ++i)
            kept.push_back(&two.at(i));
        two.release_all();
        CX_CHECK_MSG("Released, not deleted", two.size() == 0 && Item::living == 5);
        for (Item* item : kept)
            delete item;
    }

    void removing_erased()
    {
        Array_of_own<Item> list;
        // Items 2 and 4 are created as erased.
        for (int value = 1; value <= 5; ++value)
            list.add(new Item(value, value == 2 || value == 4));
        // Each erased item deletes itself through die(), its slot is set to null, and the null
        // slots are then removed together, so 1, 3 and 5 keep their order.
        list.remove_erased();
        CX_CHECK((values(list) == std::vector<int>{1, 3, 5}));
        CX_CHECK_MSG("The erased ones died", Item::living == 3);
    }

    void missing_references()
    {
        Array_of_own<Item> list;
        list.add(new Item(1));
        // Another stack object: remove() looks the item up through release(), which raises the
        // Flaw before anything is deleted, so the stranger is left untouched.
        Item stranger(2);
        // The first three fail in the lookup by address, add_or_remove by way of remove(). The
        // last asks for index 1 of a list of one, where 0 is the highest allowed.
        const std::function<void()> attempts[] = {
            [&] { list.remove(&stranger); },
            [&] { list.release(&stranger); },
            [&] { list.add_or_remove(&stranger, false); },
            [&] { list.at(1); },
        };
        int refused = 0;
        // A message that is not blank counts as one refusal, so all four attempts must add up to
        // 4.
        for (const auto& attempt : attempts)
            refused += !flaw_message(attempt).is_blank();
        CX_CHECK_MSG("Missing references and indices are refused",
                     refused == 4 && (values(list) == std::vector<int>{1}));
    }

    void lists_by_value()
    {
        Array_of_obj<Text> names;
        names.add("x");
        names.add("y");
        // first() returns a reference to the stored element, so the assignment changes the list
        // itself.
        names.first() = "w";
        CX_CHECK(names.size() == 2 && names.first() == "w" && names.last() == "y");
    }
};

namespace
{
Array_test array_test;
Array_of_test array_of_test;
} // namespace

} // namespace CX
