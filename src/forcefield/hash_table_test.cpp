// Tests of the open-addressing hash table of the angle and torsion parameters.
#include "forcefield/hash_table.h"

#include "testing/test.h"

namespace CX
{

namespace
{

using Table3 = Hash_table<3, int>;
using Table4 = Hash_table<4, int>;
using Insertion = Table3::Insertion;

} // namespace

class Hash_table_test : public Test
{
public:
    Hash_table_test() : Test("correctness") {}

    void run() override
    {
        capacities();
        end_sub_test();
        home_buckets();
        end_sub_test();
        colliding_keys();
        end_sub_test();
        full_table();
        end_sub_test();
    }

private:
    void capacities()
    {
        const int cases[][2] = {{4000, 4001}, {4001, 4001}, {1, 7},       {7, 7},
                                {8, 11},      {102, 211},   {5003, 5003}, {6000, 6001}};
        for (const auto& c : cases)
            CX_CHECK_EQUAL(Table3::capacity_for(c[0]), c[1], 1e-12);
    }

    void home_buckets()
    {
        const Table3 angles(4000);
        CX_CHECK_EQUAL(Table3::hash({1, 2, 3}), 197121, 1e-12);
        CX_CHECK_EQUAL(angles.home_bucket({1, 2, 3}), 1072, 1e-12);
        // The fourth element is shifted by 24 bits; the sum wraps at 2^32.
        CX_CHECK_EQUAL(Table4::hash({0, 0, 0, 256}), 0, 1e-12);
    }

    // Keys of one home bucket follow each other along the probe sequence and stay apart.
    void colliding_keys()
    {
        Table3 table(7);
        const Table3::Key a{3, 0, 0}, b{10, 0, 0}, c{17, 0, 0};
        CX_CHECK(table.home_bucket(a) == table.home_bucket(b) && table.home_bucket(b) == table.home_bucket(c));
        CX_CHECK(table.set(a, 1) == Insertion::added);
        CX_CHECK(table.set(b, 2) == Insertion::added);
        CX_CHECK(table.set(c, 3) == Insertion::added);
        int* stored = nullptr;
        CX_CHECK(table.set(b, 20, &stored) == Insertion::present);
        CX_CHECK(stored && *stored == 2);
        CX_CHECK(table.find(a) && *table.find(a) == 1);
        CX_CHECK(table.find(b) && *table.find(b) == 2);
        CX_CHECK(table.find(c) && *table.find(c) == 3);
        CX_CHECK(!table.find({24, 0, 0}));
        CX_CHECK_EQUAL(table.count(), 3, 1e-12);
        CX_CHECK_EQUAL(table.collisions(), 0 + 1 + 2 + 1, 1e-12);
    }

    // Every bucket used: a new key is refused instead of probing for ever, old keys are found.
    void full_table()
    {
        Table3 table(7);
        for (int i = 0; i < 7; ++i)
            CX_CHECK(table.set({i, 1, 0}, i) == Insertion::added);
        CX_CHECK(table.set({100, 1, 0}, 100) == Insertion::full);
        CX_CHECK(!table.find({100, 1, 0}));
        for (int i = 0; i < 7; ++i)
            CX_CHECK(table.find({i, 1, 0}) && *table.find({i, 1, 0}) == i);
        CX_CHECK(table.set({3, 1, 0}, 0) == Insertion::present);
    }
};

namespace
{
Hash_table_test hash_table_test;
} // namespace

} // namespace CX
