// Every reader takes a file as editors write it: a UTF-8 byte-order mark before the first record
// (Windows editors), line ends of CR LF or CR alone; the model read is the one of the plain file,
// whatever record the file starts with.
#include "formats/test_support/file_support.h"
#include "model/box.h"
#include "model/model_kit.h"
#include "testing/test.h"

#include <fstream>
#include <sstream>
#include <string>

namespace CX
{

using namespace file_test;

namespace
{

// One sample file. Its content should end lines with LF alone, since with_line_ends() replaces
// just that character and would leave a CR already there.
struct Plain_file {
    const char* name; // its extension names the format
    std::string content;
};

// Read as binary, so that the line ends reach the test as they are stored; a file that cannot be
// opened gives an empty string.
std::string installed(const char* name)
{
    std::ifstream in((tests_folder() + name).c_str(), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// PDB fields are found by column, so the blanks in these records must be kept when they are
// edited.
const std::string pdb_hetatm = "HETATM    1  C1  EOH     1       0.000   0.000   0.000  1.00  0.00           C\n"
                               "HETATM    2  C2  EOH     1       1.520   0.000   0.000  1.00  0.00           C\n"
                               "HETATM    3  O   EOH     1       2.000   1.350   0.000  1.00  0.00           O\n";
// Put before the HETATM records this gives a file that starts with ATOM, in which the serial
// numbers 1 and 2 occur twice.
const std::string pdb_glycine = "ATOM      1  N   GLY A   1       0.000   0.000   0.000  1.00  0.00           N\n"
                                "ATOM      2  CA  GLY A   1       1.450   0.000   0.000  1.00  0.00           C\n";
// The three edges differ, so that exchanged edges would change the summary.
const std::string pdb_cryst1 = "CRYST1   20.000   21.000   22.000  90.00  90.00  90.00 P 1           1\n";

std::vector<Plain_file> plain_files()
{
    // The samples of a format start with different kinds of record, because a byte-order mark
    // clings to the first one. CC.cxm is cut at its first '@' to drop what precedes it, so it must
    // contain one: substr() throws when find() gives npos.
    return {
        {"hetatm_first.pdb", pdb_hetatm},
        {"atom_first.pdb", pdb_glycine + pdb_hetatm},
        {"cryst1_first.pdb", pdb_cryst1 + pdb_hetatm},
        {"remark_first.pdb", "REMARK   0 TIDEWELL PARTIAL CHARGES IN COLUMNS 61-66\n" + pdb_hetatm},
        {"comment_first.hin", installed("C2.hin")},
        {"forcefield_first.hin", "forcefield amber94\nsys 0\nmol 1\natom 1 C1 C CT - 0 0 0 0 1 2 s\n"
                                 "atom 2 C2 C CT - 0 1.526 0 0 1 1 s\nendmol 1\n"},
        {"mol_first.hin", "mol 1\natom 1 O1 O OW - -0.8 0 0 0 0\nendmol 1\n"},
        {"comment_first.cxm", installed("Water_27.cxm")},
        {"record_first.cxm", installed("CC.cxm").substr(installed("CC.cxm").find('@'))},
        {"molecule_first.mol2", "@<TRIPOS>MOLECULE\nm\n2 1\nSMALL\nUSER_CHARGES\n\n\n@<TRIPOS>ATOM\n"
                                "1 C1 0 0 0 C.3 1 M 0.1\n2 C2 1.5 0 0 C.3 1 M -0.1\n@<TRIPOS>BOND\n1 1 2 1\n"},
        {"count_first.xyz", "2\nBOX: 20 21 22\nO 0 0 0\nH 0.96 0 0\n"},
    };
}

// The line ends of the plain file replaced.
std::string with_line_ends(const std::string& content, const char* end)
{
    // With "\r\n" as the end, "2\nO" becomes "2\r\nO"; other characters are copied one by one.
    std::string changed;
    for (char c : content)
        changed += c == '\n' ? std::string(end) : std::string(1, c);
    return changed;
}

// A way of rewriting a plain file; made is a bare function pointer, so the lambdas below cannot
// capture anything.
struct Text_form {
    const char* name;
    std::string (*made)(const std::string&);
};

// The mark is added after the line ends are changed, and an entry's index goes into the names of
// its scratch files.
const Text_form text_forms[] = {
    {"byte-order mark", [](const std::string& plain) { return "\xEF\xBB\xBF" + plain; }},
    {"CR LF", [](const std::string& plain) { return with_line_ends(plain, "\r\n"); }},
    {"CR", [](const std::string& plain) { return with_line_ends(plain, "\r"); }},
    {"byte-order mark and CR", [](const std::string& plain) { return "\xEF\xBB\xBF" + with_line_ends(plain, "\r"); }},
};

// What a read gives: atoms with their elements and places, bonds, residues, the box.
std::string summary(Model& model)
{
    // Numbers are printed with the stream's default six digits and compared as text. The atoms'
    // order counts, while bonds and residues are compared by number only.
    std::ostringstream text;
    text << model.atom_count() << " atoms, " << model.bond_count() << " bonds, " << model.residue_count()
         << " residues;";
    for (int i = 0; i < model.atom_count(); ++i)
        text << " " << model.atom(i).element().symbol() << " " << model.atom(i).x() << " " << model.atom(i).y()
             << " " << model.atom(i).z();
    const Boundary_conditions& conditions = model.kit().boundary_conditions();
    // A box lost in reading shortens the text and so fails the comparison.
    if (conditions.is_box())
        text << "; box " << conditions.box().a_length() << " " << conditions.box().b_length() << " "
             << conditions.box().c_length();
    return text.str();
}

} // namespace

class File_text_forms_test : public Test
{
public:
    File_text_forms_test() : Test("correctness") {}

    void run() override
    {
        for (const Plain_file& file : plain_files()) {
            Own<Model> plain = new_model();
            const Outcome read = load(plain(), write_file(file.name, file.content));
            // The plain file must load first, as its summary is the measure for the other forms.
            CX_CHECK_MSG((std::string(file.name) + ": " + read.messages).c_str(), read.done);
            const std::string expected = summary(plain());
            for (const Text_form& form : text_forms) {
                const std::string name = std::string(form.name) + " " + file.name;
                Own<Model> model = new_model();
                // The index keeps the forms' files apart, and the old name at the end keeps the
                // extension that detection needs: the CR form of atom_first.pdb is
                // form_2_atom_first.pdb.
                const Text path = write_file(("form_" + std::to_string(&form - text_forms) + "_" + file.name).c_str(),
                                             form.made(file.content));
                const Outcome formed = load(model(), path);
                const std::string got = summary(model());
                CX_CHECK_MSG((name + ": " + formed.messages + got + "\nfor " + expected).c_str(),
                             formed.done && got == expected);
            }
            end_sub_test();
        }
    }

private:
    Test_file_models parts_;
};

static File_text_forms_test file_text_forms_test;

} // namespace CX
