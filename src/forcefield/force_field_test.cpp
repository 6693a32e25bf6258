// Tests of the force field's parameter files, its store and its lookups.
#include "forcefield/force_field.h"

#include "forcefield/force_field_errors.h"
#include "forcefield/micro_object_type.h"
#include "forcefield/test_support/type_index.h"
#include "forcefield/test_support/written_force_fields.h"
#include "testing/degree.h"
#include "testing/test.h"

#include <cmath>
#include <numbers>

namespace CX
{

class Force_field_test : public Test
{
public:
    Force_field_test() : Test("correctness") {}

    void run() override
    {
        // A named local lives until run returns, so the guard spans both loads of the process-wide
        // atom-type table: the one below and the one in full_angle_table.
        const Atom_type_table_guard keep_installed_types;
        Micro_object_type::load(test_file(
            "types.xls", {"CT 12.01", "HC 1.008", "OW 16.0", "HW 1.008", "N 14.01", "C 12.01", "O 16.0", "CA 12.01"}));
        bonds();
        end_sub_test();
        failed_lookups();
        end_sub_test();
        angles();
        end_sub_test();
        torsions();
        end_sub_test();
        impropers();
        end_sub_test();
        van_der_Waals();
        end_sub_test();
        van_der_Waals_limit();
        end_sub_test();
        exceptions_and_charges();
        end_sub_test();
        // Stays last: it loads a table of T0 to T19, whereas the groups above look up names such
        // as CT and HC.
        full_angle_table();
        end_sub_test();
    }

private:
    // The four malformed records make up the returned count; the # line is skipped and a trailing
    // remark is ignored. A bond is found in either order of its types, and a repeated one takes
    // the later value: N C has 490, then 480 when written as C N, and the lookup gives 480.
    void bonds()
    {
        Force_field ff("no_such_force_field");
        const Text path =
            test_file("bonds.xls", {"CT HC 340 1.09", "# HC CT 1 1", "N C 490 1.335 remark", "C N 480 1.3", "CT N",
                                    "OW HWXYZ 553 0.9572", "CT XX 1 1", "CT HC 3x0 1"});
        CX_CHECK_EQUAL(ff.read_bonds(path), 4, 1e-12);
        double K = 0, r0 = 0;
        ff.bond_parameters(type_index("HC"), type_index("CT"), K, r0);
        CX_CHECK(ff.found && K == 340 && r0 == 1.09);
        ff.bond_parameters(type_index("N"), type_index("C"), K, r0);
        CX_CHECK(ff.found && K == 480 && r0 == 1.3);
        // A long name is refused, not cut into "HWXY" and a shifted number.
        ff.bond_parameters(type_index("OW"), type_index("HW"), K, r0);
        CX_CHECK(!ff.found);
        const Text log = read_text(Force_field_errors::path());
        CX_CHECK(contains(log, path + ", line 7: expected 4 fields, found 2: CT N"));
        CX_CHECK(contains(log, path + ", line 8: type name 'HWXYZ' is longer than 4 characters"));
        CX_CHECK(contains(log, path + ", line 9: type name 'XX' is not in the atom-type table"));
        CX_CHECK(contains(log, path + ", line 10: '3x0' is not a number"));
    }

    void failed_lookups()
    {
        Force_field ff("no_such_force_field");
        const int CT = type_index("CT"), HC = type_index("HC"), OW = type_index("OW");
        // Indices 0 and 1 carry the names ? and *, as the log lines below show. With their entries
        // filled, a failure proves that the lookup refuses them by index; empty entries would fail
        // anyway.
        ff.bond_table[0][HC] = ff.bond_table[HC][0] = {100, 1};
        ff.bond_table[1][HC] = ff.bond_table[HC][1] = {100, 1};
        ff.ad_hoc_parameters = false;
        ff.reset_problems(true);
        double K = 1, r0 = 1;
        const int unusable[] = {0, 1, -1, 400};
        for (int t : unusable) {
            ff.bond_parameters(t, HC, K, r0);
            CX_CHECK(!ff.found && K == 0 && r0 == 0);
        }
        // Both types are valid but their entry is empty, which is logged as a zero parameter; the
        // unusable indices above are logged as no such parameter.
        ff.bond_parameters(CT, OW, K, r0);
        CX_CHECK(!ff.found);
        CX_CHECK_EQUAL(ff.problem_count, 5, 1e-12);
        // Reporting is off by now, yet the failed angle and torsion lookups below still reach the
        // log, so a false flag does not stop logging.
        CX_CHECK(!ff.report_problems);
        const Text log = read_text(Force_field_errors::path());
        CX_CHECK(contains(log, "No such bond parameter:  ? HC\n"));
        CX_CHECK(contains(log, "No such bond parameter:  * HC\n"));
        CX_CHECK(contains(log, "Zero bond parameter:  CT OW\n"));

        ff.angle_parameters(CT, CT, OW, K, r0);
        CX_CHECK(!ff.found && K == 0);
        CX_CHECK(!ff.torsion_parameters(HC, CT, CT, OW));
        CX_CHECK(contains(read_text(Force_field_errors::path()), "No such angle parameter:  CT CT OW\n"));
        CX_CHECK(contains(read_text(Force_field_errors::path()), "No such torsion parameter:  HC CT CT OW\n"));

        // With generic parameters the failure still counts but is not logged.
        ff.ad_hoc_parameters = true;
        ff.reset_problems(false);
        const Text before = read_text(Force_field_errors::path());
        ff.bond_parameters(OW, CT, K, r0);
        CX_CHECK(!ff.found);
        CX_CHECK_EQUAL(ff.problem_count, 1, 1e-12);
        CX_CHECK(read_text(Force_field_errors::path()) == before);
    }

    void angles()
    {
        Force_field ff("no_such_force_field");
        const Text path = test_file("angles.xls", {"CT CT HC 50.0 109.5", "HC CT HC 35 109.5", "HC CT CT 1 1"});
        CX_CHECK_EQUAL(ff.read_angles(path), 1, 1e-12);
        // CT CT HC is stored under both orders of its outer types, and HC CT HC, which reads the
        // same both ways, once: 2 + 1 = 3 keys. The third record meets the reversed key of the
        // first, which is the one problem counted.
        CX_CHECK_EQUAL(ff.angle_table.count(), 3, 1e-12);
        double K = 0, theta0 = 0;
        for (const char* outer : {"CT", "HC"}) {
            // Comparing with a Text compares characters, not pointers. The two passes ask for CT
            // CT HC and then HC CT CT.
            ff.angle_parameters(type_index(outer), type_index("CT"), type_index(outer == Text("CT") ? "HC" : "CT"), K,
                                theta0);
            CX_CHECK(ff.found && K == 50.0);
            CX_CHECK_EQUAL(theta0, 1.9111355, 1e-7);
        }
        CX_CHECK(contains(read_text(Force_field_errors::path()),
                          path + ", line 5: angle HC CT CT is given twice; the first value is kept"));
    }

    // Records with the same four types add terms to one list, in file order, and the list is found
    // from either end. Exact types come before wildcards: HC CT CT OW gets its own two terms and
    // not the ** term with divider 9, which serves HC CT CT HC.
    void torsions()
    {
        Force_field ff("no_such_force_field");
        const Text path =
            test_file("torsions.xls", {"HC CT CT OW 1 0.2 0 3", "HC CT CT OW 2 0.25 45 1", "CT CT CT CT 1 0.18 0 3",
                                       "** CT CT ** 9 1.4 0 3", "HC CT N **  1 5 0 2"});
        CX_CHECK_EQUAL(ff.read_torsions(path), 0, 1e-12);
        const int HC = type_index("HC"), CT = type_index("CT"), OW = type_index("OW"), N = type_index("N");
        for (const auto* terms : {ff.torsion_parameters(HC, CT, CT, OW), ff.torsion_parameters(OW, CT, CT, HC)}) {
            CX_CHECK(terms && terms->size() == 2);
            if (!terms || terms->size() != 2)
                continue;
            CX_CHECK((*terms)[0].divider == 1 && (*terms)[0].periodicity == 3 && (*terms)[0].V == 0.2);
            CX_CHECK((*terms)[1].divider == 2 && (*terms)[1].periodicity == 1 && (*terms)[1].V == 0.25);
            CX_CHECK_EQUAL((*terms)[1].phase, 45 * degree, 1e-15);
        }
        // These types read the same in both directions; a record stored once for each direction
        // would give two terms here.
        const auto* palindrome = ff.torsion_parameters(CT, CT, CT, CT);
        CX_CHECK(palindrome && palindrome->size() == 1);
        const auto* wild = ff.torsion_parameters(HC, CT, CT, HC);
        CX_CHECK(wild && wild->size() == 1 && wild->front().divider == 9);
        // The record HC CT N ** is read without a problem, yet with a wildcard at one end only it
        // does not match these types.
        CX_CHECK(!ff.torsion_parameters(HC, CT, N, OW));
    }

    // The third type is the central one and must match the record's third; the others may be
    // permuted. p1, p2 and p4 tell which slot of the record the first, second and fourth types of
    // the query take.
    void impropers()
    {
        Force_field ff("no_such_force_field");
        const int N = type_index("N"), C = type_index("C"), O = type_index("O"), CT = type_index("CT"),
                  CA = type_index("CA"), HC = type_index("HC");
        const Text path =
            test_file("impropers.xls", {"CT O C N 10.5 180 2", "** ** C CA 1.1 180 2", "** ** C O 2.2 180 2"});
        CX_CHECK_EQUAL(ff.read_impropers(path), 0, 1e-12);
        int p1 = 0, p2 = 0, p4 = 0;
        // No record has N or CA as its central type.
        CX_CHECK(!ff.improper_parameters(CT, O, N, C, p1, p2, p4));
        CX_CHECK(!ff.improper_parameters(CA, CA, CA, CT, p1, p2, p4));
        // Only the second record fits; CA takes its fourth slot.
        const Improper_parameters* one = ff.improper_parameters(CA, HC, C, CT, p1, p2, p4);
        CX_CHECK(one && one->V == 1.1 && one->periodicity == 2);
        CX_CHECK(p1 == 4 && p2 == 2 && p4 == 1);
        // The first and the third fit; the later one wins.
        const Improper_parameters* later = ff.improper_parameters(N, CT, C, O, p1, p2, p4);
        CX_CHECK(later && later->V == 2.2);
        CX_CHECK(p1 == 1 && p2 == 2 && p4 == 4);
        ff.improper_list.pop_back();
        // With the last record gone, CT O C N matches: N takes its slot 4, CT slot 1 and O slot 2,
        // hence 4, 1, 2.
        const Improper_parameters* first = ff.improper_parameters(N, CT, C, O, p1, p2, p4);
        CX_CHECK(first && first->V == 10.5);
        CX_CHECK(p1 == 4 && p2 == 1 && p4 == 2);
    }

    void van_der_Waals()
    {
        Force_field ff("no_such_force_field");
        // The rules are set before the read because reading the file also fills the pair tables
        // from them.
        ff.sigma_rule = "arithmetical";
        ff.epsilon_rule = "geometrical";
        CX_CHECK_EQUAL(ff.read_Van_der_Waals(test_file("vdw.xls", {"CT 1.908 0.1094", "HC 1.487 0.0157"})), 0, 1e-12);
        const int CT = type_index("CT"), HC = type_index("HC"), OW = type_index("OW");
        const Van_der_Waals_pair CT_HC = ff.pair_table[CT][HC];
        // A / r^12 − B / r^6 is lowest at r = (2A / B)^(1/6). Under the arithmetical rule that
        // distance is the sum of the two radii, 1.908 + 1.487 = 3.395.
        CX_CHECK_EQUAL(std::pow(2 * CT_HC.A / CT_HC.B, 1.0 / 6.0), 1.908 + 1.487, 1e-12);
        CX_CHECK(CT_HC.A == ff.pair_table[HC][CT].A && CT_HC.B == ff.pair_table[HC][CT].B);
        CX_CHECK(ff.pair_table_float[CT][HC].A == static_cast<float>(CT_HC.A));
        // A type the file does not name keeps R = 10, epsilon = 1.
        CX_CHECK(ff.type_Van_der_Waals[OW].R == 10.0 && ff.type_Van_der_Waals[OW].epsilon == 1.0);
        CX_CHECK_EQUAL(std::pow(2 * ff.pair_table[OW][OW].A / ff.pair_table[OW][OW].B, 1.0 / 6.0), 20.0, 1e-12);
    }

    // A file of more than 400 types is refused before any type is changed.
    void van_der_Waals_limit()
    {
        Force_field ff("no_such_force_field");
        ff.sigma_rule = "arithmetical";
        ff.epsilon_rule = "geometrical";
        std::vector<Text> lines(401, Text("CT 1.5 0.2"));
        const Text path = test_file("vdw_401.xls", lines);
        bool refused = false;
        try {
            ff.read_Van_der_Waals(path);
        } catch (const Text& message) {
            refused = contains(message, path + ", line 403: more than 400 types");
        }
        CX_CHECK(refused);
        CX_CHECK(ff.type_Van_der_Waals[type_index("CT")].R == 10.0);
        lines.pop_back();
        CX_CHECK_EQUAL(ff.read_Van_der_Waals(test_file("vdw_400.xls", lines)), 0, 1e-12);
        CX_CHECK(ff.type_Van_der_Waals[type_index("CT")].R == 1.5);
    }

    // An exception gives A and B themselves, stored in both orders and in the float table. For
    // charges a later record replaces an earlier one: OW goes from -0.8 to -0.834, and two entries
    // remain.
    void exceptions_and_charges()
    {
        Force_field ff("no_such_force_field");
        const int CT = type_index("CT"), OW = type_index("OW"), HW = type_index("HW");
        CX_CHECK_EQUAL(ff.read_VdW_exceptions(test_file("exceptions.xls", {"CT OW 1000 20"})), 0, 1e-12);
        CX_CHECK(ff.pair_table[OW][CT].A == 1000 && ff.pair_table[CT][OW].B == 20);
        CX_CHECK(ff.pair_table_float[OW][CT].A == 1000.0f && ff.pair_table_float[CT][OW].B == 20.0f);
        CX_CHECK_EQUAL(ff.read_partial_charges(
                           test_file("charges.xls", {"OW -0.8 water", "# HW 1", "HW 0.417", "OW -0.834 tip3p"})),
                       0, 1e-12);
        CX_CHECK(ff.charges.size() == 2);
        CX_CHECK(ff.charges[OW].defined && ff.charges[OW].charge == -0.834);
        CX_CHECK(ff.charges[HW].charge == 0.417);
    }

    // More distinct angles than the table has buckets: the read stops at the line that finds no
    // free bucket, instead of probing for ever.
    void full_angle_table()
    {
        std::vector<Text> types;
        for (int i = 0; i < 20; ++i)
            types.push_back(Text("T") + i + " 12.0");
        Micro_object_type::load(test_file("twenty_types.xls", types));
        std::vector<Text> angles;
        // Each centre gives 20 · 21 / 2 = 210 angles but 400 keys, as both orders of the outer
        // types are stored. Ten centres fill 4000 keys and T0 T10 T0 takes the last of 4001, so T0
        // T10 T1 finds no room.
        for (int centre = 0; centre < 11; ++centre)
            for (int a = 0; a < 20; ++a)
                for (int b = a; b < 20; ++b)
                    angles.push_back(Text("T") + a + " T" + centre + " T" + b + " 50 109.5");
        const Text path = test_file("many_angles.xls", angles);
        Force_field ff("no_such_force_field");
        Text message;
        try {
            ff.read_angles(path);
        } catch (const Text& failure) {
            message = failure;
        }
        CX_CHECK_MSG(message, contains(message, path + ", line ") && contains(message, "is full (4001 keys)"));
        CX_CHECK_EQUAL(ff.angle_table.count(), 4001, 1e-12);
    }
};

namespace
{
Force_field_test force_field_test;
} // namespace

} // namespace CX
