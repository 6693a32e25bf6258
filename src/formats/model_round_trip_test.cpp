// Saving loses nothing a format can hold, and never the file that was there: every test model
// saved in every writable format reads back atom by atom; names, charges, chains and the force
// field survive; a save that fails leaves the old file whole.
#include "forcefield/atom_matching.h"
#include "forcefield/force_field.h"
#include "formats/test_support/file_support.h"
#include "formats/text_lines.h"
#include "model/bond.h"
#include "model/box.h"
#include "model/format_attributes.h"
#include "model/model_kit.h"
#include "model/molecule.h"
#include "model/residue.h"
#include "testing/test.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include <csignal>
#include <sys/resource.h>

namespace CX
{

using namespace file_test;

namespace
{

struct Written_format {
    const char* extension;
    // The largest change of a coordinate the format's text allows (Å), and of a charge (e).
    double position;
    double charge;
    bool bonds;
    bool box;
    // Fine types and frozen atoms.
    bool kinds;
};

const Written_format written_formats[] = {
    {"cxm", 1e-5, 0, true, true, true},
    {"hin", 1e-3, 1e-6, true, true, false},
    {"pdb", 1e-3, 5.1e-4, false, true, false},
    {"xyz", 1e-6, 5e-6, false, true, false},
};

const char* const test_models[] = {"1crn.pdb", "B_DNA_6.hin", "C2.hin",   "C20.hin",     "CONH-0.hin",
                                   "HH.hin",   "HNCCO.hin",   "I512.hin", "I4096.hin",   "mc-mc.hin",
                                   "CC.cxm",   "NC.cxm",      "NN.cxm",   "Water_27.cxm"};

bool close(double a, double b, double tolerance) { return std::abs(a - b) <= tolerance * std::max(1.0, std::abs(a)); }

// Bonds as "i-j order" with i < j, sorted, for models whose atoms correspond by index.
std::vector<std::string> bond_list(Model& model)
{
    Atom_numerator numbered(model);
    std::vector<std::string> bonds;
    for (int i = 0; i < model.bond_count(); ++i) {
        const Bond& bond = model.bond(i);
        const int a = bond.atom(0).kit().number(), b = bond.atom(1).kit().number();
        bonds.push_back(std::to_string(std::min(a, b)) + "-" + std::to_string(std::max(a, b)) + " " +
                        bond.order().letter());
    }
    std::sort(bonds.begin(), bonds.end());
    return bonds;
}

// The box edges, or "none".
std::string box_text(Model& model)
{
    const Boundary_conditions& conditions = model.kit().boundary_conditions();
    if (!conditions.is_box())
        return "none";
    const Box& box = conditions.box();
    char text[100];
    std::snprintf(text, sizeof text, "%.6f %.6f %.6f", box.a_length(), box.b_length(), box.c_length());
    return text;
}

// Whether both have no box, or boxes whose edges differ by no more than the tolerance (Å).
bool same_box(Model& a, Model& b, double tolerance)
{
    const Boundary_conditions& p = a.kit().boundary_conditions();
    const Boundary_conditions& q = b.kit().boundary_conditions();
    if (!p.is_box() || !q.is_box())
        return p.is_box() == q.is_box();
    return close(p.box().a_length(), q.box().a_length(), tolerance) &&
           close(p.box().b_length(), q.box().b_length(), tolerance) &&
           close(p.box().c_length(), q.box().c_length(), tolerance);
}

// The first difference between the model read back and the original, or "".
std::string difference(Model& original, Model& back, const Written_format& format)
{
    if (back.atom_count() != original.atom_count())
        return "atom count " + std::to_string(back.atom_count()) + " for " + std::to_string(original.atom_count());
    for (int i = 0; i < original.atom_count(); ++i) {
        const Atom& a = original.atom(i);
        const Atom& b = back.atom(i);
        const std::string atom = "atom " + std::to_string(i + 1) + ": ";
        if (a.element() != b.element())
            return atom + "element " + b.element().symbol() + " for " + a.element().symbol();
        if (!close(a.x(), b.x(), format.position) || !close(a.y(), b.y(), format.position) ||
            !close(a.z(), b.z(), format.position))
            return atom + "position " + std::to_string(b.x()) + " " + std::to_string(b.y()) + " " +
                   std::to_string(b.z()) + " for " + std::to_string(a.x()) + " " + std::to_string(a.y()) + " " +
                   std::to_string(a.z());
        const bool has_velocity = a.kit().velocity().x() != 0 || a.kit().velocity().y() != 0;
        const bool holds_charge = !(format.extension == std::string("xyz") && has_velocity);
        if (holds_charge && !close(a.own_charge(), b.own_charge(), format.charge))
            return atom + "charge " + std::to_string(b.own_charge()) + " for " + std::to_string(a.own_charge());
        if (format.kinds &&
            (a.kit().fine_type_index() != b.kit().fine_type_index() || a.kit().is_frozen() != b.kit().is_frozen()))
            return atom + "fine type or frozen";
        if (format.extension == std::string("pdb") && a.kit().has_pdb_attributes() &&
            (b.kit().pdb().chain_id() != a.kit().pdb().chain_id() ||
             b.kit().pdb().residue_number() != a.kit().pdb().residue_number()))
            return atom + "chain or residue number";
    }
    if (format.bonds && bond_list(back) != bond_list(original))
        return "bonds";
    if (format.box && !same_box(back, original, format.position))
        return "box " + box_text(back) + " for " + box_text(original);
    return "";
}

} // namespace

class Model_round_trip_test : public Test
{
public:
    Model_round_trip_test() : Test("correctness") {}

    void run() override
    {
        every_model_in_every_format();
        end_sub_test();
        what_writers_keep();
        end_sub_test();
        failed_saves_keep_the_file();
        end_sub_test();
        saves_say_what_they_leave_out();
        end_sub_test();
        water_box_as_pdb_is_typed_again();
        end_sub_test();
    }

private:
    Test_file_models parts_;

    void every_model_in_every_format()
    {
        for (const char* name : test_models) {
            Own<Model> original = new_model();
            const Outcome loaded = load(original(), tests_folder() + name);
            CX_CHECK_MSG((std::string(name) + ": " + loaded.messages).c_str(), loaded.done);
            for (const Written_format& format : written_formats) {
                // No other format's extension in the name: the first one found names the format.
                std::string stem = name;
                stem[stem.find('.')] = '_';
                const Text copy = scratch_path(Text("round_trip_") + stem.c_str() + "." + format.extension);
                const Outcome saved = save_as(original(), copy);
                Own<Model> back = new_model();
                const Outcome read = load(back(), copy);
                const std::string what = std::string(name) + " as " + format.extension + ": " + saved.messages +
                                         read.messages + difference(original(), back(), format);
                CX_CHECK_MSG(what.c_str(), saved.done && read.done && difference(original(), back(), format).empty());
            }
        }
    }

    // What the foreign writers keep that is easy to drop or change on the way out.
    void what_writers_keep()
    {
        Own<Model> model = new_model();
        Atom& c = add_atom(model(), "C", 0, 0, 0);
        add_atom(model(), "O", 5, 0, 0);
        Atom& h = add_atom(model(), "H", 1.1, 0, 0);
        model().add_bond(model().bond_prototype().clone(c, h, Order('s')));
        c.set_charge(0.123456789012);
        model().kit().set_alias("my small model");
        model().kit().set_force_field("OPLS");
        const int molecules = model().molecule_count();

        const Text native = scratch_path("kept.cxm");
        CX_CHECK(save_as(model(), native).done);
        Own<Model> back = new_model();
        CX_CHECK(load(back(), native).done);
        CX_CHECK_MSG(back().kit().alias().c_str(), back().kit().alias() == "my small model");
        CX_CHECK(back().atom(0).own_charge() == 0.123456789012);

        // HyperChem: the force field named, the atoms in order, the model's molecules as they were.
        const Text hin = scratch_path("kept.hin");
        const Outcome hin_saved = save_as(model(), hin);
        CX_CHECK_MSG(hin_saved.messages.c_str(),
                     hin_saved.done && hin_saved.told("kept.hin lists the atoms molecule by molecule") &&
                         hin_saved.told(": 2 of 3 atoms stand at other places than in the model"));
        CX_CHECK(read_file(hin).find("forcefield opls\n") != std::string::npos);
        CX_CHECK(model().molecule_count() == molecules);
        Own<Model> hin_back = new_model();
        CX_CHECK(load(hin_back(), hin).done && hin_back().kit().force_field().name == "OPLS");
        // The format keeps the atoms of a molecule together: C and H make the first, O the second.
        CX_CHECK(hin_back().atom_count() == 3 && hin_back().atom(0).element() == Element("C") &&
                 hin_back().atom(1).element() == Element("H") && hin_back().atom(2).element() == Element("O"));

        // PDB: chain letters and residue numbers as read.
        const Text chains = write_file("chains.pdb", "ATOM      1  N   ALA A  17       0.000   0.000   0.000\n"
                                                     "ATOM      2  N   GLY B 205       3.000   0.000   0.000\n");
        Own<Model> pdb = new_model();
        CX_CHECK(load(pdb(), chains).done);
        const Text pdb_copy = scratch_path("chains_copy.pdb");
        CX_CHECK(save_as(pdb(), pdb_copy).done);
        const std::string written = read_file(pdb_copy);
        CX_CHECK_MSG(written.c_str(),
                     written.find("ALA A  17") != std::string::npos && written.find("GLY B 205") != std::string::npos);
    }

    // Each save names what the model holds and its format cannot, and leaves the model as it was:
    // residues keep their numbers, molecules their names.
    void saves_say_what_they_leave_out()
    {
        Own<Model> model = new_model();
        CX_CHECK(load(model(), write_file("left_out.pdb",
                                          "CRYST1   20.000   21.000   22.000  90.00  90.00  90.00 P 1           1\n"
                                          "ATOM      1  N   ALA A  17       0.000   0.000   0.000\n"
                                          "ATOM      2  N   GLY B 205       3.000   0.000   0.000\n"))
                     .done);
        model().atom(1).kit().set_velocity(0.5, 0, 0);
        const Text molecule = model().molecule(0).name();
        struct Row {
            const char* extension;
            const char* told; // the warning's end; null: none
        };
        const Row rows[] = {
            {"cxm", "without the atoms' velocities: the Corvex format cannot hold it."},
            {"hin", "without the atoms' velocities: the HyperChem format cannot hold it."},
            {"pdb", "without the atoms' velocities: the Protein Data Bank format cannot hold it."},
            {"xyz", "without the residues: the XYZ format cannot hold it."},
        };
        for (const Row& row : rows) {
            const Outcome saved = save_as(model(), scratch_path(Text("left_out_copy.") + row.extension));
            CX_CHECK_MSG(saved.messages.c_str(), saved.done && saved.told(row.told));
            CX_CHECK_MSG(row.extension, model().residue(0).local_id() == "17" &&
                                            model().residue(1).local_id() == "205" &&
                                            model().molecule(0).name() == molecule);
        }
        model().atom(1).kit().set_velocity(0, 0, 0);
        const Outcome kept = save_as(model(), scratch_path("left_out_copy.cxm"));
        CX_CHECK_MSG(kept.messages.c_str(), kept.done && !kept.told("saved without"));
    }

    // The water box saved as PDB carries its cell and the names the templates type waters by.
    void water_box_as_pdb_is_typed_again()
    {
        Own<Model> model = new_model();
        CX_CHECK(load(model(), tests_folder() + "Water_27.cxm").done);
        const Text copy = scratch_path("water_box.pdb");
        CX_CHECK(save_as(model(), copy).done);
        const std::string written = read_file(copy);
        CX_CHECK_MSG(written.c_str(),
                     written.find("\nCRYST1    9.312    9.312    9.312  90.00  90.00  90.00 P 1           1\n") !=
                             std::string::npos &&
                         written.find("HETATM    2  H1  HOH     1") != std::string::npos &&
                         written.find("HETATM   81  H2  HOH    27") != std::string::npos);
        Own<Model> back = new_model();
        CX_CHECK(load(back(), copy).done);
        const Matching_report typed = Atom_matching::pdb_types(back());
        CX_CHECK_MSG(typed.text().c_str(), typed.waters == 27 && typed.typed == 81);
        CX_CHECK(same_box(back(), model(), 1e-3));
    }

    // A failed save throws naming the file and leaves the file that was there, and no scrap.
    void failed_saves_keep_the_file()
    {
        Own<Model> model = new_model();
        for (int i = 0; i < 50; ++i)
            add_atom(model(), "C", i * 1.5, 0, 0);
        const Text kept = write_file("kept_on_failure.xyz", "1\n\nO 0 0 0\n");
        Text thrown;
        {
            // The disk is full for this process: no file can grow past 64 bytes.
            const auto previous = std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{}, saved{};
            getrlimit(RLIMIT_FSIZE, &saved);
            limit = saved;
            limit.rlim_cur = 64;
            setrlimit(RLIMIT_FSIZE, &limit);
            try {
                save_model(model(), kept, false);
            } catch (const Text& text) {
                thrown = text;
            }
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previous);
        }
        CX_CHECK_MSG(thrown.c_str(),
                     std::string(thrown.c_str()).find((Text("Can not save file ") + kept).c_str()) == 0);
        CX_CHECK(read_file(kept) == "1\n\nO 0 0 0\n" && model().kit().file_name() != kept);
        int scraps = 0;
        for (const auto& entry : std::filesystem::directory_iterator(tests_rubbish_folder().c_str()))
            scraps += entry.path().filename().string().find(".kept_on_failure.xyz.") == 0;
        CX_CHECK(scraps == 0);

        // Saving onto a folder, or through the storable, tells why and writes nothing.
        const Text folder = scratch_path("a_folder.xyz");
        std::filesystem::create_directories(folder.c_str());
        const Outcome onto_folder = save_as(model(), folder);
        CX_CHECK_MSG(onto_folder.messages.c_str(), !onto_folder.done && onto_folder.told("it is a folder"));
        CX_CHECK(std::filesystem::is_directory(folder.c_str()));

        // The same save with room succeeds and replaces the file.
        save_model(model(), kept, false);
        CX_CHECK(read_file(kept).find("50\n") == 0 && model().kit().file_name() == kept);
    }
};

static Model_round_trip_test model_round_trip_test;

} // namespace CX
