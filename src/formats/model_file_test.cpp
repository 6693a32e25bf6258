// The registry of file formats: its exact contents and order, lookups by name with close
// matches, refused duplicates, and format detection from the last component of a path.
#include "formats/model_file.h"
#include "formats/test_support/file_support.h"
#include "testing/test.h"

#include <functional>
#include <string>
#include <vector>

namespace CX
{

using namespace file_test;

// The registry is shared by the whole program, so these checks only read it or try a registration
// that must be refused; the count is taken again afterwards to prove that nothing was added.
class File_types_test : public Test
{
public:
    File_types_test() : Test("correctness") {}

    void run() override
    {
        registered_formats();
        end_sub_test();
        lookups_and_duplicates();
        end_sub_test();
        detection();
        end_sub_test();
    }

private:
    struct Expected {
        const char* name;
        std::vector<const char*> extensions;
        bool reads, writes, bonds, molecules;
    };

    bool matches(const Model_file& format, const Expected& expected)
    {
        bool same = format.format_name() == expected.name &&
                    format.extension_count() == int(expected.extensions.size()) &&
                    format.can_read() == expected.reads && format.can_write() == expected.writes &&
                    format.has_bonds() == expected.bonds && format.has_molecules() == expected.molecules;
        // The extension counts were compared first, and the loop stops once same is false, so
        // expected.extensions[k] stays in range.
        for (int k = 0; same && k < format.extension_count(); ++k)
            same = format.extension(k) == expected.extensions[k];
        return same;
    }

    void registered_formats()
    {
        // The rows stand in registry order, which makes the index of a row the index of its
        // format.
        const std::vector<Expected> expected = {
            {"HyperChem", {"hin"}, true, true, true, true},
            {"SYBYL mol2", {"mol2", "ml2"}, true, false, true, false},
            {"Corvex", {"cxm"}, true, true, true, true},
            {"Protein Data Bank", {"pdb", "ent"}, true, true, false, false},
            {"XYZ", {"xyz", "xmol"}, true, true, false, false},
        };
        CX_CHECK(file_type_count() == int(expected.size()));
        Own<Model> model = new_model();
        for (int i = 0; i < file_type_count() && i < int(expected.size()); ++i) {
            CX_CHECK_MSG(expected[i].name, matches(file_type(i), expected[i]));
            // An object made for a model must describe itself exactly as its prototype does,
            // including extensions, and the count below shows that making it registers nothing.
            Own<Model_file> bound(file_type(i).create(model()));
            CX_CHECK_MSG(Text("per-model ") + expected[i].name, matches(bound(), expected[i]));
        }
        CX_CHECK(file_type_count() == int(expected.size()));
    }

    // Gives an empty text when no flaw is thrown, so an operation that wrongly succeeds fails the
    // search for its message. Other exceptions pass through.
    Text flaw_of(const std::function<void()>& operation)
    {
        try {
            operation();
        } catch (const Flaw& flaw) {
            return flaw.message();
        }
        return "";
    }

    bool holds(const Text& text, const char* fragment)
    {
        return std::string(text.c_str()).find(fragment) != std::string::npos;
    }

    void lookups_and_duplicates()
    {
        // Addresses are compared: a lookup must return the registered prototype itself, not an
        // equal copy.
        CX_CHECK(&find_file_type("XYZ") == &file_type(4));
        CX_CHECK(&find_file_type("Corvex") == &file_type(2));
        // Lookup needs the exact case, while closeness ignores it: "xyz" is refused at distance 0
        // from "XYZ" and gets the hint.
        const Text wrong_case = flaw_of([] { find_file_type("xyz"); });
        CX_CHECK(holds(wrong_case, "No file type 'xyz'.") && holds(wrong_case, "Did you mean 'XYZ'?"));
        CX_CHECK(!holds(flaw_of([] { find_file_type("Gaussian cube"); }), "Did you mean"));
        // Position 9 is free, so the refusal can come only from the name already being there.
        CX_CHECK(holds(flaw_of([] { register_file_type(file_type(4), 9); }), "'XYZ' is registered twice."));
        CX_CHECK(file_type_count() == 5);
    }

    void detection()
    {
        struct Case {
            const char* name;
            const char* format;
            const char* extension;
        };
        // Case does not matter, and the extension is reported in lower case with its dot. Folders
        // are ignored, so ".ent" inside "/w/x.entries/" finds nothing, and a known extension still
        // counts before an unknown one, as in "a.xyz.bak".
        const Case cases[] = {
            {"MODEL.PDB", "Protein Data Bank", ".pdb"},
            {"notes.txt", "unknown", ""},
            {"a.xyz.bak", "XYZ", ".xyz"},
            {"/w/run.ENT", "Protein Data Bank", ".ent"},
            {"/w/m.hin/run1.pdb", "Protein Data Bank", ".pdb"},
            {"/w/x.entries/model", "unknown", ""},
            {"/w/x.cxm/model.xmol", "XYZ", ".xmol"},
            {"both.cxm.hin", "HyperChem", ".hin"},
            {"ligand.ml2", "SYBYL mol2", ".ml2"},
            {"XYZ (*.xyz *.xmol)", "XYZ", ".xyz"},
        };
        for (const Case& c : cases) {
            // Declared anew for each row, so an extension left by the previous row cannot pass for
            // this one's result.
            Text extension;
            const Text format = Storable::file_type_of(c.name, &extension);
            CX_CHECK_MSG(c.name, format == c.format && extension == c.extension);
        }
    }
};

namespace
{
File_types_test file_types_test;
}

} // namespace CX
