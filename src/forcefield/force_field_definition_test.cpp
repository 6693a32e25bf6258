// Tests of force-field definition files: keywords, the order of reading, the names a definition
// may use, the error log and the dumps.
#include "forcefield/force_field.h"

#include "core/paths.h"
#include "forcefield/force_field_errors.h"
#include "forcefield/micro_object_type.h"
#include "forcefield/test_support/type_index.h"
#include "forcefield/test_support/written_force_fields.h"
#include "testing/expected_flaw.h"
#include "testing/log_capture.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"

#include <cmath>

namespace CX
{

namespace
{

// Writes "<name>.ff" into the test's force-field folder.
void definition(const Text& name, std::initializer_list<const char*> lines)
{
    test_force_field_file(name + ".ff", std::vector<Text>(lines.begin(), lines.end()));
}

bool throws_text(const Text& name)
{
    try {
        Force_field ff(name);
    } catch (const Text&) {
        return true;
    }
    return false;
}

} // namespace

class Force_field_definition_test : public Test
{
public:
    Force_field_definition_test() : Test("correctness") {}

    void run() override
    {
        const Atom_type_table_guard keep_installed_types;
        use_test_installation();
        test_force_field_file("types.xls", {"CT 12.01", "HC 1.008", "OW 16.0", "HW 1.008"});
        test_force_field_file("bonds.xls", {"CT HC 340 1.09"});
        test_force_field_file("more_bonds.xls", {"OW HW 553 0.9572"});
        test_force_field_file("vdw.xls", {"CT 1.908 0.1094", "HC 1.487 0.0157", "OW 1.7682 0.1521"});
        test_force_field_file("exceptions.xls", {"CT OW 1000 20"});
        keywords();
        end_sub_test();
        malformed_lines();
        end_sub_test();
        missing_file();
        end_sub_test();
        rules_after_the_table();
        end_sub_test();
        names();
        end_sub_test();
        two_definitions();
        end_sub_test();
        error_log_kept();
        end_sub_test();
        failed_dump();
        end_sub_test();
    }

private:
    void keywords()
    {
        definition("T", {"atom_type types.xls", "sigma_rule arithmetical R*ij", "epsilon_rule geometrical",
                         "VdW_exceptions exceptions.xls", "Van_der_Waals vdw.xls", "bond_stretching bonds.xls",
                         "dielectric 4 remark", "14_Van_der_Waals_A 0.5", "13_electrostatic 0.25", "12_interactions",
                         "14_interactions", "R_shift 0.3", "Rough_hydrophobic 9 1 7 0.5", "I 0.1 0.3"});
        // Other tests of the same run may have written to the log already: only growth counts.
        Force_field_errors::start_run();
        const Text log_before = read_text(Force_field_errors::path());
        Force_field ff("T");
        CX_CHECK(ff.name == "T");
        CX_CHECK_EQUAL(ff.scale_14_Van_der_Waals_A, 0.000244140625, 1e-12);
        CX_CHECK_EQUAL(ff.scale_13_electrostatic, 0.25, 1e-12);
        CX_CHECK(!ff.exclude_12 && ff.exclude_13 && !ff.exclude_14);
        CX_CHECK_EQUAL(ff.dielectric, 4, 1e-12);
        CX_CHECK_EQUAL(ff.R_shift, 0.3, 1e-12);
        CX_CHECK(ff.Rm == 9 && ff.hydrophobic_offset == 1 && ff.hydrophobic_cutoff == 7 &&
                 ff.hydrophobic_strength == 0.5);
        CX_CHECK(ff.I == 0.1 && ff.I_second == 0.3);
        CX_CHECK(ff.bond_table[type_index("HC")][type_index("CT")].K == 340);
        // The exceptions are applied after the whole definition, whatever their place.
        CX_CHECK(ff.pair_table[type_index("OW")][type_index("CT")].A == 1000);
        CX_CHECK(ff.pair_table[type_index("HC")][type_index("CT")].A > 0);
        CX_CHECK(read_text(Force_field_errors::path()) == log_before);
        // No "partial_charges" line: the dumped table holds its two header lines only.
        CX_CHECK(read_text(report_prefix() + "last_6_partial_charges.xls") ==
                 "string \tdouble \tstring   \nType   \tCharge \tReference\n");
    }

    // A parameter file that the definition names but the folder lacks stops the read: a missing
    // bond or charge file as a Flaw; a missing file of the other kinds is logged (a record of its
    // own line), tried again and reported as a fatal error, which in the console ends the read
    // with the definition's file and line.
    void missing_file()
    {
        const Text missing = force_field_folder() + "no_such_file.xls";
        for (const char* keyword : {"bond_stretching", "partial_charges"}) {
            definition("M", {"atom_type types.xls", (Text(keyword) + " no_such_file.xls").c_str()});
            const Text message = flaw_message([] { Force_field ff("M"); });
            CX_CHECK_MSG(message, starts_with(message, "Cannot open file " + missing));
        }
        definition("M", {"atom_type types.xls", "angle_bending no_such_file.xls"});
        Log_capture log;
        Text message;
        try {
            Standard_output_capture quiet;
            Force_field ff("M");
        } catch (const Text& failure) {
            message = failure;
        }
        CX_CHECK_MSG(message, message == force_field_folder() + "M.ff, line 4: Can not open file " + missing);
        CX_CHECK_MSG(log.text(), contains(log.text(), "Can not open file " + missing + "\n"));
    }

    // Lines that cannot be used are listed with file and line; the rest of the definition holds.
    void malformed_lines()
    {
        definition("B", {"atom_type types.xls", "angle_bending ../angles.xls", "torsional sub/torsions.xls",
                         "dielectric abc", "Rough_hydrophobic 1 2", "no_such_keyword 1", "bond_stretching",
                         "bond_stretching bonds.xls"});
        const Force_field ff("B");
        const Text log = read_text(Force_field_errors::path());
        const Text file = force_field_folder() + "B.ff";
        CX_CHECK(contains(log, file + ", line 4: '../angles.xls' is not a plain file name"));
        CX_CHECK(contains(log, file + ", line 5: 'sub/torsions.xls' is not a plain file name"));
        CX_CHECK(contains(log, file + ", line 6: 'abc' is not a number"));
        CX_CHECK(contains(log, file + ", line 7: expected 5 fields, found 3"));
        CX_CHECK(contains(log, file + ", line 8: unknown keyword 'no_such_keyword'"));
        CX_CHECK(contains(log, file + ", line 9: expected 2 fields, found 1"));
        CX_CHECK(ff.dielectric == 1 && ff.Rm == 100000020.0);
        CX_CHECK_EQUAL(ff.angle_table.count(), 0, 1e-12);
        CX_CHECK(ff.bond_table[type_index("HC")][type_index("CT")].K == 340);
    }

    // The pair table is built when its file is read, so rules named after it come too late: a
    // fatal error, which in the console ends the read at the table's line, the table left empty.
    void rules_after_the_table()
    {
        definition("U", {"atom_type types.xls", "Van_der_Waals vdw.xls", "sigma_rule arithmetical",
                         "epsilon_rule geometrical"});
        Standard_output_capture quiet;
        Force_field ff("No_such_definition");
        Text message;
        try {
            ff.read_definition("U");
        } catch (const Text& failure) {
            message = failure;
        }
        const Text rules = "\"\" and \"\" are unknown sigma-epsilon rules.";
        CX_CHECK_MSG(message, message == force_field_folder() + "U.ff, line 4: " + rules);
        CX_CHECK(ff.pair_table[type_index("HC")][type_index("CT")].A == 0);
        CX_CHECK(contains(read_text(Force_field_errors::path()), rules));
    }

    // A force-field name from a model file only chooses among the definitions of the folder.
    void names()
    {
        CX_CHECK(throws_text("../T"));
        CX_CHECK(throws_text("sub/T"));
        CX_CHECK(throws_text("..\\T"));
        CX_CHECK(throws_text(""));
        CX_CHECK(!throws_text("T"));
        const Force_field missing("no_such_force_field");
        CX_CHECK(missing.name == "no_such_force_field");
        CX_CHECK(missing.bond_table[type_index("HC")][type_index("CT")].K == 0);
    }

    // Each definition resets the settings it does not name and adds its parameter files.
    void two_definitions()
    {
        definition("W", {"bond_stretching more_bonds.xls"});
        write_plain(force_field_folder() + "default.ff", "T\nW\n");
        const Force_field ff;
        CX_CHECK(ff.name == "W");
        CX_CHECK_EQUAL(ff.dielectric, 1, 1e-12);
        CX_CHECK(!ff.exclude_12);
        CX_CHECK(ff.bond_table[type_index("HC")][type_index("CT")].K == 340);
        CX_CHECK(ff.bond_table[type_index("OW")][type_index("HW")].K == 553);
    }

    // The log collects the whole run: new force fields do not empty it.
    void error_log_kept()
    {
        Force_field ff("T");
        ff.ad_hoc_parameters = false;
        ff.reset_problems(false);
        double K, r0;
        ff.bond_parameters(type_index("CT"), type_index("OW"), K, r0);
        const Force_field again;
        const Force_field once_more("T");
        CX_CHECK(contains(read_text(Force_field_errors::path()), "Zero bond parameter:  CT OW\n"));
    }

    // A report folder that cannot be written loses the dump, not the force field.
    void failed_dump()
    {
        set_report_prefix("no_such_folder/");
        const Force_field ff("T");
        set_report_prefix("");
        CX_CHECK(ff.bond_table[type_index("HC")][type_index("CT")].K == 340);
    }
};

namespace
{
Force_field_definition_test force_field_definition_test;
} // namespace

} // namespace CX
