// Tests of the force-field atom-type table.
#include "forcefield/micro_object_type.h"

#include "core/paths.h"
#include "forcefield/force_field_errors.h"
#include "forcefield/test_support/written_force_fields.h"
#include "testing/test.h"

namespace CX
{

namespace
{

} // namespace

class Micro_object_type_test : public Test
{
public:
    Micro_object_type_test() : Test("correctness") {}

    void run() override
    {
        // Declared first so that it lives through all sub tests. The last one loads other files
        // into the process-wide table, while the others read into tables of their own.
        const Atom_type_table_guard keep_installed_types;
        names_and_indices();
        end_sub_test();
        malformed_lines();
        end_sub_test();
        type_limit();
        end_sub_test();
        water_types_follow_reads();
        end_sub_test();
    }

private:
    void names_and_indices()
    {
        Micro_object_type table;
        // Four lines after the two reserved types give six entries, with tab and space both
        // accepted as separators. The second OW is stored at index 5, where value() finds its mass
        // of 99, but a lookup by name stops at the first, index 2.
        CX_CHECK_EQUAL(table.read(test_file("types.xls", {"OW\t15.9994", "HW 1.008", "CT 12.01", "OW 99"})), 0, 1e-12);
        CX_CHECK_EQUAL(table.count(), 6, 1e-12);
        struct Case {
            const char* name;
            int index;
        };
        // Lookup compares whole stored names and is case-sensitive, so "ct", "C" and "CTX" all
        // miss. The wildcard is stored as "**", so "*" is not found even though name(1) returns
        // it.
        const Case cases[] = {{nullptr, 0}, {"", 0},   {"?", 0},  {"**", 1}, {"*", 0},  {"OW", 2},
                              {"HW", 3},    {"CT", 4}, {"ct", 0}, {"C", 0},  {"CTX", 0}};
        for (const Case& c : cases)
            CX_CHECK_MSG(c.name ? c.name : "null", table.index(c.name) == c.index);
        CX_CHECK(Text(table.name(0)) == "?");
        CX_CHECK(Text(table.name(1)) == "*");
        CX_CHECK(Text(table.name(4)) == "CT");
        CX_CHECK(Text(table.name(6)) == "?");
        CX_CHECK(Text(table.name(-1)) == "?");
        CX_CHECK_EQUAL(table.value(2), 15.9994, 1e-12);
        CX_CHECK_EQUAL(table.value(5), 99, 1e-12);
        CX_CHECK_EQUAL(table.value(1), 0, 1e-12);
    }

    // A line that cannot be read keeps its index with an empty name, which no lookup finds, and
    // is reported with file and line; a long name is not cut into pieces.
    void malformed_lines()
    {
        Micro_object_type table;
        const Text path =
            test_file("bad_types.xls", {"CT 12.01", "OW155 15.9994", "HW", "HC x", "", "# remark", "NA 22.99"});
        // The three reported lines keep indices 3 to 5, whereas the blank line and the remark take
        // none and are not reported. CT is therefore 2 and NA is 6, which makes seven entries with
        // the reserved two.
        CX_CHECK_EQUAL(table.read(path), 3, 1e-12);
        CX_CHECK_EQUAL(table.count(), 7, 1e-12);
        CX_CHECK_EQUAL(table.index("NA"), 6, 1e-12);
        CX_CHECK_EQUAL(table.index("OW155"), 0, 1e-12);
        CX_CHECK_EQUAL(table.index("OW"), 0, 1e-12);
        CX_CHECK(Text(table.name(3)) == "");
        const Text log = read_text(Force_field_errors::path());
        CX_CHECK(contains(log, path + ", line 4: type name 'OW155' is longer than 4 characters"));
        CX_CHECK(contains(log, path + ", line 5: expected 2 fields, found 1: HW"));
        CX_CHECK(contains(log, path + ", line 6: 'x' is not a number"));
    }

    // 398 data lines make 400 types, the size of the parameter tables; one more is refused and
    // the table stays as it was.
    void type_limit()
    {
        Micro_object_type table;
        std::vector<Text> lines;
        for (int i = 0; i < 398; ++i)
            lines.push_back(Text("T") + i + " 1.0");
        CX_CHECK_EQUAL(table.read(test_file("full.xls", lines)), 0, 1e-12);
        CX_CHECK_EQUAL(table.count(), 400, 1e-12);
        // T0 takes index 2, so T397 lands on 399, the last index allowed.
        CX_CHECK_EQUAL(table.index("T397"), 399, 1e-12);
        // The 399th data line brings the count to 401 with the reserved types. It is an OW, so
        // finding that name afterwards would show that part of the refused file had been stored.
        lines.push_back("OW 16.0");
        bool refused = false;
        try {
            table.read(test_file("too_many.xls", lines));
        } catch (const Text& message) {
            refused = contains(message, "Types more then 400 - 401.") && contains(message, "too_many.xls");
        }
        CX_CHECK(refused);
        CX_CHECK_EQUAL(table.count(), 400, 1e-12);
        CX_CHECK_EQUAL(table.index("OW"), 0, 1e-12);
    }

    // Each load replaces the previous types, and the cached water indices have to move with them:
    // OW goes from 2 to 4 while HW stays at 3.
    void water_types_follow_reads()
    {
        Micro_object_type::load(test_file("water_1.xls", {"OW 16.0", "HW 1.008"}));
        CX_CHECK_EQUAL(water_oxygen_type(), 2, 1e-12);
        CX_CHECK_EQUAL(water_hydrogen_type(), 3, 1e-12);
        Micro_object_type::load(test_file("water_2.xls", {"CT 12.01", "HW 1.008", "OW 16.0"}));
        CX_CHECK_EQUAL(water_oxygen_type(), 4, 1e-12);
        CX_CHECK_EQUAL(water_hydrogen_type(), 3, 1e-12);
        Micro_object_type::load(test_file("no_water.xls", {"CT 12.01"}));
        // A table without water types must reset the index to 0 and not keep the 4 of the read
        // before.
        CX_CHECK_EQUAL(water_oxygen_type(), 0, 1e-12);
    }
};

namespace
{
Micro_object_type_test micro_object_type_test;
} // namespace

} // namespace CX
