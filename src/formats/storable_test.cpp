// The load-and-save front: Save as by a dialog's filter, which format Save writes after each
// kind of load, files that cannot be read leaving the model as it was, pulling coordinates on,
// and the timing report.
#include "formats/storable.h"
#include "formats/test_support/file_support.h"
#include "model/bond.h"
#include "testing/test.h"

#include <string>

namespace CX
{

using namespace file_test;

// Runs a Storable through saves and loads and checks the model, the file on disk and the told
// message after each. Four sub tests run in turn, each with a model and a Storable of its own, so
// atoms, name and current format do not carry over from one to the next. Within a sub test the
// steps do build on each other: a later check relies on the name, format or coordinates an earlier
// call left, so moving or removing a step changes what the following ones prove. Most calls go
// through outcome_of, which gives the result and the captured messages to check together.
class Storable_test : public Test
{
public:
    Storable_test() : Test("correctness") {}

    void run() override
    {
        save_as_by_filter();
        end_sub_test();
        format_kept_by_loads();
        end_sub_test();
        unreadable_files();
        end_sub_test();
        pull_on();
        end_sub_test();
    }

private:
    // The steps form one chain. The first save makes run1.xyz the model's name and XYZ its format,
    // the two failing saves must leave both alone, and the plain save after them shows that they
    // did.
    void save_as_by_filter()
    {
        Own<Model> model = new_model();
        // One atom makes "1" the first line of an XYZ file, which the checks below look for.
        add_atom(model(), "C", 0, 0, 0);
        Storable storable(model());
        const Text xyz = scratch_path("run1.xyz");
        // Removes what a former run may have left, so that the file read below can only come from
        // this save. The result is ignored because the file need not exist.
        std::remove(xyz.c_str());
        Text written;
        // The name asked for has a known extension, .cxm, but the filter names .xyz first, so the
        // filter must win: run1.cxm becomes run1.xyz.
        const Outcome filtered = outcome_of(
            [&] { return storable.save_as(scratch_path("run1.cxm"), "XYZ (*.xyz *.xmol)", &written, false); });
        // The model must be named after the file written, not after the file asked for; otherwise
        // the next Save would go to run1.cxm.
        CX_CHECK(filtered.done && written == xyz && model().kit().file_name() == xyz);
        CX_CHECK(read_file(xyz).find("1\n") == 0);
        // Without an extension to replace, the filter's first one is appended, so run1 leads to
        // the same run1.xyz.
        CX_CHECK(outcome_of([&] {
                     return storable.save_as(scratch_path("run1"), "XYZ (*.xyz *.xmol)", &written, false);
                 }).done &&
                 written == xyz);
        // Neither the name nor the type gives an extension here, so no format can be found. The
        // null pointer shows that a caller may decline the written name.
        const Outcome undetected =
            outcome_of([&] { return storable.save_as(scratch_path("run1"), "auto detect", nullptr, false); });
        CX_CHECK(!undetected.done && undetected.told("Can not detect type of file ") &&
                 undetected.told("File does not saved."));
        // A failed save leaves the name and the format alone: Save writes the former file again.
        CX_CHECK(model().kit().file_name() == xyz);
        // The extension .cxm is a known one, so detection passes and the save fails only at the
        // folder that does not exist. It fails later than the case above, when a format other than
        // the current one has already been chosen.
        const Outcome unwritable = outcome_of(
            [&] { return storable.save_as(scratch_path("no_such_folder/run3.cxm"), "auto detect", nullptr, false); });
        CX_CHECK(!unwritable.done && model().kit().file_name() == xyz);
        // With the file gone, the check below passes only if Save writes it anew; the old file
        // would otherwise satisfy it even if Save wrote elsewhere.
        std::remove(xyz.c_str());
        // Save takes neither name nor type, so a file at the old path starting with the atom count
        // proves that both the name and the XYZ format outlived the two failures.
        CX_CHECK(outcome_of([&] { return storable.save(false); }).done && read_file(xyz).find("1\n") == 0);
        // A bare format name names no extension: the file name decides.
        CX_CHECK(outcome_of([&] { return storable.save_as(scratch_path("run2.hin"), "XYZ", &written, false); }).done &&
                 read_file(scratch_path("run2.hin")).find("sys 0\n") != std::string::npos);
        // The file written is the one name_to_write gives, which the file dialog asks about.
        struct Name {
            const char* file;
            const char* type;
            // The expected path, compared exactly, so letter case and folder must come through
            // unchanged.
            const char* written;
            // The expected format name, "unknown" where the name has no registered extension.
            const char* format;
        };
        // The rows cover an extension replaced in both directions, with .pdb chosen as the first
        // of *.pdb and *.ent, and an extension added where there is none. In /w/a.b/run the dot
        // belongs to the folder, so the result is /w/a.b/run.hin and not /w/a.hin. With "auto
        // detect" the name stays as given: MODEL.PDB is recognized despite its capitals, and
        // notes.txt is kept although its format is unknown.
        for (const Name& n :
             {Name{"/w/victim2.pdb", "Corvex      (*.cxm)", "/w/victim2.cxm", "Corvex"},
              Name{"/w/victim.cxm", "Protein Data Bank  (*.pdb *.ent)", "/w/victim.pdb", "Protein Data Bank"},
              Name{"/w/run1", "XYZ (*.xyz *.xmol)", "/w/run1.xyz", "XYZ"},
              Name{"/w/a.b/run", "HyperChem  (*.hin)", "/w/a.b/run.hin", "HyperChem"},
              Name{"/w/MODEL.PDB", "auto detect", "/w/MODEL.PDB", "Protein Data Bank"},
              Name{"/w/notes.txt", "auto detect", "/w/notes.txt", "unknown"}}) {
            Text format;
            // The call is static and yields only a name and a format, so the /w paths need not
            // exist.
            const Text name = Storable::name_to_write(n.file, n.type, &format);
            // The message carries input and result, since every row fails at this same line and
            // could not be told apart otherwise.
            CX_CHECK_MSG(Text(n.file) + " " + n.type + ": " + name + ", " + format,
                         name == n.written && format == n.format);
        }
    }

    // Contrasts adding a file without keep, after which Save still writes the native format, with
    // reopening one, after which Save writes the format read.
    void format_kept_by_loads()
    {
        Own<Model> model = new_model();
        Storable storable(model());
        const Text native = scratch_path("kept.cxm");
        // Save writes to the model's own name, so a scratch path is set by hand before anything is
        // saved.
        model().kit().set_file_name(native);
        // This atom tells adding from replacing: with the two atoms of C2.hin the total is 3,
        // whereas a load that replaced the contents would leave 2.
        add_atom(model(), "O", 9, 9, 9);
        // Adding a file keeps the native format current.
        CX_CHECK(outcome_of([&] { return storable.load(tests_folder() + "C2.hin", "auto detect", false); }).done);
        CX_CHECK(model().atom_count() == 3 && model().bond_count() == 1);
        // The native header in kept.cxm shows that the load changed neither the model's name nor
        // its current format.
        CX_CHECK(outcome_of([&] { return storable.save(false); }).done &&
                 read_file(native).find("# Corvex format (*.cxm).") == 0);
        // The timing report names the file read.
        CX_CHECK(read_file(report_prefix() + "Storable.txt")
                     .find(std::string((tests_folder() + "C2.hin").c_str()) + "     ") == 0);
        // Reopening a PDB file: only its atoms, bonds found from distances, and Save writes PDB.
        CX_CHECK(outcome_of([&] { return storable.reopen(tests_folder() + "1crn.pdb", "auto detect"); }).done);
        // Exactly 327 atoms means that the three former ones are gone; had they stayed, there
        // would be 330. The bonds get only a lower bound because they are derived from distances.
        CX_CHECK(model().atom_count() == 327 && model().bond_count() > 300);
        const Text pdb = scratch_path("kept.pdb");
        // Directs the next Save to a scratch file, whatever name the reopen left, so that it
        // cannot overwrite the test data. The name ends in .pdb to agree with the format now
        // current.
        model().kit().set_file_name(pdb);
        CX_CHECK(outcome_of([&] { return storable.save(false); }).done && read_file(pdb).find("REMARK") == 0);
        CX_CHECK(storable.file().format_name() == "Protein Data Bank");
    }

    // Each failure strikes at a different stage: no format for the name, no file to open, and
    // contents that do not suit the format named. The model read at the start must survive all
    // three.
    void unreadable_files()
    {
        Own<Model> model = new_model();
        Storable storable(model());
        // Makes HyperChem the current format. A new Storable starts with the native one, so a
        // failure that reset the format would show in the check below.
        CX_CHECK(outcome_of([&] { return storable.reopen(tests_folder() + "C20.hin", "auto detect"); }).done);
        const Text notes = write_file("notes.txt", "not a model");
        const Outcome undetected = outcome_of([&] { return storable.reopen(notes, "auto detect"); });
        CX_CHECK(!undetected.done &&
                 undetected.told(std::string("Can not detect format of file '") + notes.c_str() + "'."));
        // The extension .hin is known, so this call gets past detection and fails at opening the
        // file, with a different message.
        const Outcome missing = outcome_of([&] { return storable.reopen(scratch_path("missing.hin"), "auto detect"); });
        CX_CHECK(!missing.done && missing.told("Cannot open file "));
        // These are the counts of C20.hin, so neither failure removed or added anything.
        CX_CHECK(model().atom_count() == 62 && model().bond_count() == 61);
        CX_CHECK(storable.file().format_name() == "HyperChem");
        bool flawed = false;
        try {
            // Naming the type skips detection by extension, so the same notes.txt is now taken as
            // a cube file. The call is made without outcome_of because a Flaw is expected to leave
            // reopen, and the test catches it here.
            storable.reopen(notes, "Gaussian cube");
        } catch (const Flaw&) {
            flawed = true;
        }
        // If nothing is thrown, flawed stays false and the check fails.
        CX_CHECK(flawed && model().atom_count() == 62);
    }

    // One pull that fits is followed by three that do not: too many atoms, a wrong first element,
    // and a wrong element after two right ones. The coordinates set by the first pull are the
    // reference for the last check.
    void pull_on()
    {
        Own<Model> model = new_model();
        Storable storable(model());
        CX_CHECK(outcome_of([&] { return storable.reopen(tests_folder() + "C20.hin", "auto detect"); }).done);
        // Atom 3, counted from 0, is the first one beyond the three in the file below, so its
        // position must stay as it is.
        const double x3 = model().atom(3).x();
        // An XYZ file holds the atom count, a comment line, here empty, and then one line per
        // atom. The three carbons must match the elements of the model's atoms 0 to 2.
        const Text moved = write_file("moved.xyz", "3\n\nC 10 0 0\nC 11 1 0\nC 12 0 0\n");
        CX_CHECK(outcome_of([&] { return storable.pull_on(moved, "auto detect"); }).done);
        CX_CHECK(model().atom(0).x() == 10 && model().atom(2).x() == 12 && model().atom(3).x() == x3);
        // Pulling from an XYZ file neither adds atoms nor makes XYZ the current format.
        CX_CHECK(model().atom_count() == 62 && storable.file().format_name() == "HyperChem");

        // The model's 62 atoms and one more.
        std::string many = "63\n\n";
        // The first 62 lines repeat the model's own elements in order, so only the count can be
        // refused, not an element. The z values run 0, 2, 4 up to 124, which keeps the atoms
        // apart.
        for (int i = 0; i < 63; ++i)
            many +=
                std::string(i < 62 ? model().atom(i).element().symbol() : "C") + " 0 0 " + std::to_string(i * 2) + "\n";
        const Outcome more = outcome_of([&] { return storable.pull_on(write_file("many.xyz", many), "auto detect"); });
        CX_CHECK(!more.done && more.told("Pull on more atoms than number of atoms in model."));
        // A single nitrogen meets a carbon at atom 0, so the very first comparison fails although
        // the count is small enough.
        const Outcome other =
            outcome_of([&] { return storable.pull_on(write_file("other.xyz", "1\n\nN 5 5 5\n"), "auto detect"); });
        CX_CHECK(!other.done && other.told("Pull on diffetent elements."));
        // A file that fits only at its start moves no atom either.
        const Outcome late = outcome_of([&] {
            // Two carbons fit atoms 0 and 1, and the nitrogen fails at atom 2. Code that moved
            // each atom as soon as it matched would already have put the first two at x 20 and 21.
            return storable.pull_on(write_file("late.xyz", "3\n\nC 20 0 0\nC 21 0 0\nN 22 0 0\n"), "auto detect");
        });
        CX_CHECK(!late.done && late.told("Pull on diffetent elements."));
        // The values 10 and 11 come from moved.xyz. They rule out a partial move by any of the
        // refused files, which would have put atom 0 at x 0, 5 or 20.
        CX_CHECK(model().atom(0).x() == 10 && model().atom(1).x() == 11);
    }
};

namespace
{
// Built during static initialization, whose order among source files is not fixed. The constructor
// therefore only hands a literal to its base, and all work on models waits for run.
Storable_test storable_test;
}

} // namespace CX
