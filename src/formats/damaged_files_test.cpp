// Damaged and hostile model files: each is refused with a message naming the file (and the line
// where one applies), the model open before keeps what it held, and no message carries raw bytes.
#include "core/text_bytes.h"
#include "formats/test_support/file_support.h"
#include "testing/test.h"

#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace CX
{

using namespace file_test;

namespace
{

struct Damaged_file {
    const char* name;
    std::string content;
    // What the message must say besides the file's name.
    const char* told;
};

const std::string pdb_charges = "REMARK   0 TIDEWELL PARTIAL CHARGES IN COLUMNS 61-66\n";
// An atom record up to column 30; the coordinates follow in columns 31-54.
const std::string pdb_atom = "ATOM      1  CA  ALA A   1    ";

std::string mol2(const char* counts, const std::string& atoms, const std::string& bonds)
{
    return std::string("@<TRIPOS>MOLECULE\nm\n") + counts + "\nSMALL\nUSER_CHARGES\n\n\n@<TRIPOS>ATOM\n" + atoms +
           "@<TRIPOS>BOND\n" + bonds;
}

const std::string mol2_atoms = "1 C1 0 0 0 C.3 1 M 0.1\n2 C2 1.5 0 0 C.3 1 M -0.1\n";

// The first lines of a native file, up to and without its @End line.
std::string cut_native_file()
{
    std::ifstream in((tests_folder() + "Water_27.cxm").c_str());
    std::string cut, line;
    for (int i = 0; i < 40 && std::getline(in, line); ++i)
        cut += line + "\n";
    return cut;
}

// The water box with the first line that starts with `from` made to start with `to`.
std::string changed_native_file(const std::string& from, const std::string& to)
{
    std::ifstream in((tests_folder() + "Water_27.cxm").c_str());
    std::string changed, line;
    bool done = false;
    while (std::getline(in, line)) {
        if (!done && line.compare(0, from.size(), from) == 0) {
            line = to + line.substr(from.size());
            done = true;
        }
        changed += line + "\n";
    }
    return changed;
}

std::vector<Damaged_file> damaged_files()
{
    return {
        {"empty.xyz", "", "broken at line 1"},
        {"empty.pdb", "", "holds no atoms"},
        {"no_atoms.pdb", "HEADER    NOTHING\nEND\n", "holds no atoms"},
        {"empty.hin", "", "holds no atoms"},
        {"empty.mol2", "", "holds no atoms"},
        {"empty.cxm", "", "empty.cxm is empty: it holds no model."},
        {"comments.cxm", "# Corvex format (*.cxm).\n\n", "comments.cxm is empty: it holds no model."},
        {"binary.pdb",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0ATOM \x90\x1b[2J",
                     20),
         "is not a text file"},
        {"nan.xyz", "1\n\nC nan 0 0\n", "broken at line 3"},
        {"huge.xyz", "1\n\nC 1e999 0 0\n", "broken at line 3"},
        {"inf_charge.xyz", "1\n\nC 0 0 0 inf\n", "'inf' is not a finite number"},
        {"unreadable_count.xyz", "two\n\nC 0 0 0\nC 1 0 0\n", "broken at line 1"},
        {"negative_count.xyz", "-2\n\nC 0 0 0\n", "should be above 0"},
        {"short.xyz", "3\n\nC 0 0 0\nC 1.5 0 0\n", "ends before atom 3 of 3"},
        {"word_y.xyz", "1\n\nC 0 north 0\n", "broken at line 3:\nThe y coordinate 'north' is not a number."},
        {"no_z.xyz", "1\n\nC 0 0\n", "broken at line 3:\nThe z coordinate is missing."},
        // Bytes of another encoding are shown as '?', never raw.
        {"latin1.hin", "mol 1\natom 1 C\xe9 C CT - 0 x 0 0 0\nendmol 1\n", "broken at line 2"},
        {"nan.pdb", pdb_atom + "     nan   0.000   0.000\n", "'nan' in columns 31-54"},
        {"cut.pdb", pdb_atom + "   1.000   2.0\n", "ends at column 44"},
        {"blank_z.pdb", pdb_atom + "   1.000   2.000        \n", "is missing"},
        {"nan_charge.pdb", pdb_charges + pdb_atom + "   1.000   2.000   3.000  1.00   nan\n", "'nan' in columns 61-66"},
        {"word_charge.pdb", pdb_charges + pdb_atom + "   1.000   2.000   3.000  1.00  zero\n", "is not a number"},
        {"few_atoms.mol2", mol2("3 1", mol2_atoms, "1 1 2 1\n"), "announces 3 atoms, but the file holds 2"},
        {"few_bonds.mol2", mol2("2 2", mol2_atoms, "1 1 2 1\n"), "announces 2 bonds, but the file holds 1"},
        {"negative.mol2", mol2("-2 1", mol2_atoms, "1 1 2 1\n"), "cannot be negative"},
        {"unreadable.mol2", mol2("many 1", mol2_atoms, "1 1 2 1\n"), "number of atoms"},
        {"word_charge.mol2", mol2("2 1", "1 C1 0 0 0 C.3 1 M plus\n2 C2 1.5 0 0 C.3 1 M 0\n", "1 1 2 1\n"),
         "'plus' is not a number"},
        {"nan.mol2", mol2("2 1", "1 C1 0 nan 0 C.3 1 M 0\n2 C2 1.5 0 0 C.3 1 M 0\n", "1 1 2 1\n"), "broken at line 9"},
        {"word_charge.hin", "mol 1\natom 1 C C CT - minus 0 0 0 0\nendmol 1\n", "broken at line 2"},
        {"inf.hin", "mol 1\natom 1 C C CT - 0 inf 0 0 0\nendmol 1\n", "broken at line 2"},
        {"cut.cxm", cut_native_file(), "ends before its @End line"},
        // A box edge of 0 or below, and a bond of an atom with itself.
        {"negative_box.cxm", changed_native_file("@Box  9.312366", "@Box  -9"), "broken at line 5"},
        {"zero_box.xyz", "1\nBOX: 10 0 10\nC 0 0 0\n", "edges of a box should be above 0"},
        {"huge_box.xyz", "1\nBOX: 1e200 1e200 1e200\nC 0 0 0\n", "its volume is out of range"},
        {"self_bond.cxm", changed_native_file("   0    1    s", "   0    0    s"), "cannot join an atom with itself"},
        {"self_bond.mol2", mol2("2 1", mol2_atoms, "1 2 2 1\n"), "cannot join an atom with itself"},
        // Run conditions no simulator can be given.
        {"negative_temperature.cxm", changed_native_file("@Box", "@Temperature -5\n@Box"), "is below 0 K"},
        {"huge_pressure.cxm", changed_native_file("@Box", "@Pressure 1e308\n@Box"), "is out of range"},
    };
}

// Control characters, or bytes that begin no whole UTF-8 sequence.
bool has_raw_bytes(const std::string& text) { return printable_text(text) != text; }

} // namespace

class Damaged_files_test : public Test
{
public:
    Damaged_files_test() : Test("correctness") {}

    void run() override
    {
        damaged_files_refused();
        end_sub_test();
        one_message_per_fault();
        end_sub_test();
        files_that_are_not_files();
        end_sub_test();
    }

private:
    // The open model after a refused reopen: still its one atom.
    struct Open_model {
        Test_file_models parts;
        Own<Model> model = new_model();
        Open_model() { add_atom(model(), "O", 1, 2, 3); }
        bool untouched() { return model().atom_count() == 1 && model().atom(0).element() == Element("O"); }
    };

    void check_refused(const Text& path, const char* told)
    {
        Open_model open;
        const Outcome outcome = load(open.model(), path);
        const std::string what = std::string(path.c_str()) + ": " + outcome.messages;
        CX_CHECK_MSG(what.c_str(),
                     !outcome.done && outcome.told(path.c_str()) && outcome.told(told) && !outcome.told("at line 0"));
        CX_CHECK_MSG(what.c_str(), open.untouched() && !has_raw_bytes(outcome.messages));
    }

    void damaged_files_refused()
    {
        for (const Damaged_file& file : damaged_files())
            check_refused(write_file(file.name, file.content), file.told);
    }

    // A bond to an atom the molecule lacks is told once, by the line that lists it.
    void one_message_per_fault()
    {
        const Text path = write_file("missing_partner.hin", "mol 1\n"
                                                            "atom 1 C C CT - 0 0 0 0 1 2 s\n"
                                                            "atom 2 C C CT - 0 1.5 0 0 2 1 s 7 s\n"
                                                            "endmol 1\n");
        Open_model open;
        const Outcome outcome = load(open.model(), path);
        const std::string& said = outcome.messages;
        const std::size_t first = said.find("is broken at line");
        CX_CHECK_MSG(said.c_str(),
                     !outcome.done && outcome.told("broken at line 3") && outcome.told("Bound atom number 7"));
        CX_CHECK_MSG(said.c_str(),
                     first != std::string::npos && said.find("is broken at line", first + 1) == std::string::npos);
    }

    // A folder, a pipe and a device are refused before anything opens them: a pipe would hang.
    void files_that_are_not_files()
    {
        const Text folder = scratch_path("folder.pdb");
        ::mkdir(folder.c_str(), 0755);
        const Text pipe = scratch_path("pipe.xyz");
        ::unlink(pipe.c_str());
        CX_CHECK(::mkfifo(pipe.c_str(), 0644) == 0);
        check_refused(folder, "it is a folder");
        check_refused(pipe, "not a regular file");
        const Text device = scratch_path("device.xyz");
        ::unlink(device.c_str());
        CX_CHECK(::symlink("/dev/zero", device.c_str()) == 0);
        check_refused(device, "not a regular file");
        ::unlink(pipe.c_str());
        ::unlink(device.c_str());
    }
};

static Damaged_files_test damaged_files_test;

} // namespace CX
