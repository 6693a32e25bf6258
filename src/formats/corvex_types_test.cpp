// The native format's links to the layers above the model: fine types named in MM_types
// tables, the one question about fine types a file uses without naming them, the force-field
// types the atoms read take, and the restraints and monitors kept through a save and a load.
#include "core/paths.h"
#include "core/user.h"
#include "forcefield/fine_type.h"
#include "forcefield/force_field.h"
#include "formats/test_support/file_support.h"
#include "interactions/composite_interaction.h"
#include "interactions/restraints.h"
#include "interactions/test_support/test_kit_parts.h"
#include "monitors/geometric_monitors.h"
#include "testing/expected_flaw.h"
#include "testing/log_capture.h"
#include "testing/test.h"

#include <string>

namespace CX
{

using namespace file_test;

namespace
{

// Answers every question alike, or fails as the console user does; keeps the questions.
class Answering_user : public User
{
public:
    // The test expects no and cannot_ask to end alike: the file loads, and its unknown types stay
    // unregistered.
    enum Answer { yes, no, cannot_ask };
    // exchange_user puts this object in place and hands back the user before it, which previous_
    // keeps for the destructor. Users must therefore end in the reverse order of their making,
    // which block scope gives.
    explicit Answering_user(Answer answer) : answer_(answer), previous_(exchange_user(*this)) {}
    ~Answering_user() override { exchange_user(previous_); }
    // A copy would put previous_ back a second time from its own destructor, perhaps while another
    // user is in place.
    Answering_user(const Answering_user&) = delete;
    Answering_user& operator=(const Answering_user&) = delete;

    void status(const Text&) override {}
    void info(const Text&) override {}
    // Messages are joined, one per line, so the checks look for a fragment and do not compare the
    // whole text.
    void warning(const Text& text) override { warnings += text + "\n"; }
    void error(const Text& text) override { errors += text + "\n"; }
    // Kept with the plain errors and returned from normally, so a test can go on to look at the
    // outcome.
    void fatal_error(const Text& text) override { errors += text + "\n"; }
    void clock() override {}
    bool question(const Text& text) override
    {
        // Stored before the failure below, so that cannot_ask still counts as one question put.
        questions.push_back(text);
        if (answer_ == cannot_ask)
            CX_FLAW("Fix me");
        return answer_ == yes;
    }
    bool choose(const Text&, const std::vector<Text>&, int&) override { return false; }
    bool choose(const Text&, const std::vector<Text>&, Text&) override { return false; }

    std::vector<Text> questions;
    Text warnings, errors;

private:
    Answer answer_;
    // A reference, so the earlier user has to outlive this object.
    User& previous_;
};

// Atom rows of the given fine types, one per type name.
std::string atoms_of_types(const std::vector<const char*>& types)
{
    // There is no @End here: the caller adds it, after any further tables of its own.
    std::string rows = "@Table Atoms\nstr str\nID Element X Y Z Q Type\n";
    // IDs count from 0 and the atoms stand 1.5 apart on the x axis, so the third has ID 2 and x =
    // 3. Every charge is 0.1.
    for (std::size_t i = 0; i < types.size(); ++i)
        rows += std::to_string(i) + " C " + std::to_string(1.5 * i) + " 0 0 0.1 " + types[i] + "\n";
    return rows;
}

// Callers wrap the result in Text before they compare it; a bare == on two char pointers would
// compare addresses.
const char* fine_type_of(Model& model, int i) { return model.atom(i).kit().fine_type(); }

bool contains(const Text& text, const char* fragment)
{
    return std::string(text.c_str()).find(fragment) != std::string::npos;
}

} // namespace

// Each group makes its own models and files, and ends with end_sub_test(). Only the fine types
// registered on the way outlast a group.
class Corvex_types_test : public Test
{
public:
    Corvex_types_test() : Test("correctness") {}

    void run() override
    {
        // Declared ahead of the groups, so it is there before the first model is made and until
        // the last one is gone.
        Test_file_models models;
        fine_type_table();
        end_sub_test();
        unknown_fine_types();
        end_sub_test();
        restraints();
        end_sub_test();
        residue_templates();
        end_sub_test();
        monitors();
        end_sub_test();
    }

private:
    // Names and values per scheme; "-" is no value, a word that is no number ends the row.
    void fine_type_table()
    {
        // Each column after Fine_type takes a name and a value. The first row reads as PDB "CA"
        // without a value, AMBER94 "CT" 0.125 and OPLS "CT_2" 0.25. In the second, "x" stands
        // where the AMBER94 value belongs.
        const Text path = write_file("fine_types.cxm", "@Table MM_types\n"
                                                       "str str str str\n"
                                                       "Fine_type Name PDB AMBER94 OPLS\n"
                                                       "cxm_test_CA CA - CA - CT 0.125 CT_2 0.25\n"
                                                       "cxm_test_HA HA - HA - H1 x HC 0.06\n" +
                                                           atoms_of_types({"cxm_test_CA", "cxm_test_HA"}) + "@End\n");
        // The table names both types ahead of the atoms that use them, so nothing should be asked;
        // a question would show up in user.questions.
        Answering_user user(Answering_user::no);
        Own<Model> model = new_model();
        CX_CHECK(load(model(), path).done);
        CX_CHECK(user.questions.empty() && user.warnings.size() == 0);
        CX_CHECK(Fine_type::exists("cxm_test_CA") && Fine_type::exists("cxm_test_HA"));
        double value = 0;
        const char* name = Fine_type::name_in("cxm_test_CA", "AMBER94", &value);
        CX_CHECK(name != nullptr && Text(name) == "CT" && value == 0.125);
        // A marker: PDB has "-" for this type, so the name is found while the 7 must stay as it
        // was.
        value = 7;
        name = Fine_type::name_in("cxm_test_CA", "PDB", &value);
        CX_CHECK(name != nullptr && Text(name) == "CA" && value == 7);
        // "x" costs the row its AMBER94 entry as well as what follows: OPLS is lost too, though
        // "HC 0.06" is well formed. A null value pointer asks for the name alone.
        CX_CHECK(Fine_type::name_in("cxm_test_HA", "AMBER94", nullptr) == nullptr);
        CX_CHECK(Fine_type::name_in("cxm_test_HA", "OPLS", nullptr) == nullptr);
        // The atoms take the types of the model's force field (AMBER94 by default), the charges
        // stay those of the file.
        CX_CHECK(model().atom_count() == 2 && Text(fine_type_of(model(), 0)) == "cxm_test_CA");
        // Keeps the indices below in range when the count check has failed.
        if (model().atom_count() == 2) {
            // The charge is the 0.1 of the atom row, not the 0.125 beside CT in the table. Atom 1
            // has its fine type but no force-field type, since its AMBER94 entry was dropped.
            CX_CHECK(model().atom(0).kit().mm_type() == "CT" && model().atom(0).own_charge() == 0.1);
            CX_CHECK(!model().atom(1).kit().has_mm_type());
        }
        // A second table of the same types changes nothing and asks nothing.
        CX_CHECK(load(model(), path).done && user.questions.empty());

        // The header is the third line, which is the line the message must give. The refused load
        // also has to leave the two atoms read before.
        const Text bad = write_file("bad_fine_types.cxm", "@Table MM_types\nstr str\nType Name\n@End\n");
        CX_CHECK(!load(model(), bad).done && model().atom_count() == 2);
        CX_CHECK_MSG(user.errors, contains(user.errors, "is broken at line 3:") &&
                                      contains(user.errors, "First column in 'MM_types' table should be 'Fine_type'."));
    }

    // One question per reading, whatever the number of unknown types and rows. Accepted types
    // stay registered for the process, so every run of the test names its own.
    void unknown_fine_types()
    {
        static int run = 0;
        ++run;
        const Text u1 = "cxm_test_U1_" + Text(run), u2 = "cxm_test_U2_" + Text(run);
        const std::string first = u1.c_str(), second = u2.c_str();
        // Five atoms share two types in the order U1 U2 U1 U2 U1, so both repeats and a second
        // unknown name are covered.
        const Text path = write_file(
            "unknown_types.cxm",
            atoms_of_types({first.c_str(), second.c_str(), first.c_str(), second.c_str(), first.c_str()}) + "@End\n");
        // The refusals come before the acceptance: once a type is accepted it is registered, and
        // the same file would have nothing left to ask.
        for (auto answer : {Answering_user::no, Answering_user::cannot_ask}) {
            Answering_user user(answer);
            Own<Model> model = new_model();
            // An unknown type that is not accepted does not refuse the file; the atoms arrive
            // without a fine type.
            CX_CHECK(load(model(), path).done && model().atom_count() == 5);
            CX_CHECK(user.questions.size() == 1);
            CX_CHECK(!Fine_type::exists(u1.c_str()) && !Fine_type::exists(u2.c_str()));
            for (int i = 0; i < model().atom_count(); ++i)
                CX_CHECK(!model().atom(i).kit().has_fine_type());
            // One warning lists both names, each once, in the order they first appear.
            CX_CHECK_MSG(user.warnings, contains(user.warnings, (u1 + " " + u2).c_str()));
        }
        Answering_user user(Answering_user::yes);
        // Set up before the load, because the records of accepted types are written during it.
        Log_capture log;
        Own<Model> model = new_model();
        CX_CHECK(load(model(), path).done && model().atom_count() == 5);
        // The question quotes the first unknown type alone, yet the one answer holds for both.
        CX_CHECK(user.questions.size() == 1 &&
                 user.questions[0] == "'" + u1 +
                                          "' is unknown fine atom type.\nDo you want to accept all unknown "
                                          "type from this file?\n\nThe list of accepted types will be in the "
                                          "Information->Log panel.");
        CX_CHECK(Fine_type::exists(u1.c_str()) && Fine_type::exists(u2.c_str()));
        // Atoms 3 and 4 repeat earlier types, which shows that acceptance reaches the later rows
        // as well.
        if (model().atom_count() == 5)
            CX_CHECK(Text(fine_type_of(model(), 3)) == u2 && Text(fine_type_of(model(), 4)) == u1);
        // The newline after the name keeps a run ending in 1 from matching one ending in 10. Equal
        // find and rfind mean that U1 is recorded once, though three atoms carry it.
        const std::string records = log.text().c_str();
        CX_CHECK_MSG(log.text(), records.find("Temporary fine atom type   " + first + "\n") != std::string::npos &&
                                     records.find("Temporary fine atom type   " + second + "\n") != std::string::npos &&
                                     records.find(first) == records.rfind(first));
        // The types are registered now: a second reading has nothing to ask.
        CX_CHECK(load(model(), path).done && user.questions.size() == 1);
    }

    // The installation's templates, read with the fine types registered as at start-up.
    void residue_templates()
    {
        // The model is just the means of reading the file: the types go to the registry behind
        // Fine_type's static functions, and the residue tables are filled after that.
        Own<Model> fine_types = new_model();
        CX_CHECK(load(fine_types(), force_field_folder() + "FineType.cxm").done);
        Fine_type::fill_residue_tables((force_field_folder() + "prototype.cxm").c_str());
        const auto& hydrogens = Fine_type::hydrogen_count_of();
        const auto& hydrogen_type = Fine_type::hydrogen_type_of();
        const auto& by_pdb_name = Fine_type::fine_type_of_pdb_name();
        const auto& Qint = Fine_type::Qint_of();
        // at() throws on a missing key, so count() goes first. ALA_C has an entry of 0: an atom
        // without hydrogens is still listed here.
        CX_CHECK(hydrogens.count("ALA_CB") && hydrogens.at("ALA_CB") == 3 && hydrogens.at("ALA_C") == 0);
        // Only the start of the name is compared, so whatever follows GLY_HA is left open.
        CX_CHECK(hydrogen_type.count("GLY_CA") && starts_with(hydrogen_type.at("GLY_CA"), "GLY_HA"));
        // Unlike the count table, this one has no entry for an atom without hydrogens.
        CX_CHECK(hydrogen_type.count("ALA_C") == 0);
        // These keys put the atom before the residue, the reverse of the fine type names. A
        // hydrogen is found under both spellings, HB1 and 1HB, and CD1 of ILE leads to ILE_CD.
        for (const char* name : {"CB-ALA", "HB1-ALA", "1HB-ALA", "CD1-ILE"})
            CX_CHECK_MSG(name, by_pdb_name.count(name) == 1);
        if (by_pdb_name.count("1HB-ALA") && by_pdb_name.count("CD1-ILE"))
            CX_CHECK(by_pdb_name.at("1HB-ALA") == "ALA_HB1" && by_pdb_name.at("CD1-ILE") == "ILE_CD");
        CX_CHECK(Qint.count("LYS_NZ") && Qint.at("LYS_NZ") == 1 && Qint.at("LYS_CA") == 0);
    }

    // The builder's monitors are the kit's, named "model"; the file keeps their kinds and atoms.
    void monitors()
    {
        Own<Model> model = new_model();
        add_pair(model());
        // The fourth atom, index 3, stands 1 above atom 2 and gives the torsion its last atom.
        add_atom(model(), "H", 0, 3, 1);
        Default_builder builder;
        Atom* a[4] = {&model().atom(0), &model().atom(1), &model().atom(2), &model().atom(3)};
        Monitor* distance = builder.make_distance_monitor(model(), *a[0], *a[1]);
        builder.make_angle_monitor(model(), *a[1], *a[0], *a[2]);
        builder.make_torsion_monitor(model(), *a[1], *a[0], *a[2], *a[3]);
        // Made last, but the file groups monitors by kind, so after loading it comes second, ahead
        // of the angle.
        builder.make_distance_monitor(model(), *a[3], *a[2]);
        Array_of_own<Monitor>& made = model().kit().monitors();
        // The same address shows that the kit holds the very object the builder returned; the
        // pointer here does not own it.
        CX_CHECK(made.size() == 4 && &made.at(0) == distance && distance->name() == "model");
        CX_CHECK(distance->title() == "Distance 0-1");

        const Text path = scratch_path("monitors.cxm");
        CX_CHECK(save_as(model(), path).done);
        const std::string text = read_file(path);
        // The padding and trailing blanks are part of what is compared. The torsion row is not;
        // its atoms are checked after the reading.
        CX_CHECK_MSG(text.c_str(),
                     text.find("@Table Monitor_distance  2\nstr  str  str\nID1  ID2  Comment\n"
                               "0    1    Distance 0-1 \n3    2    Distance 3-2 \n\n"
                               "@Table Monitor_angle  1\nstr  str  str  str\nID1  ID2  ID3  Comment\n"
                               "1    0    2    Angle 1-0-2 \n\n@Table Monitor_torsion  1\n") != std::string::npos);

        Own<Model> read = new_model();
        CX_CHECK(load(read(), path).done && read().atom_count() == 4);
        Array_of_own<Monitor>& loaded = read().kit().monitors();
        CX_CHECK(loaded.size() == 4);
        if (loaded.size() != 4 || read().atom_count() != 4)
            return;
        // Kinds in the order of the tables, each over the atoms in the order written.
        const struct {
            // Atoms are listed by index in the model read. {3, 2} is not sorted: the order given
            // to the builder must survive the file.
            const char* kind;
            std::vector<int> atoms;
        } expected[] = {{"Collect_distance", {0, 1}},
                        {"Collect_distance", {3, 2}},
                        {"Collect_angle", {1, 0, 2}},
                        {"Collect_torsion", {1, 0, 2, 3}}};
        for (int i = 0; i < 4; ++i) {
            auto* monitor = dynamic_cast<Collect_quantity*>(&loaded.at(i));
            CX_CHECK(monitor && monitor->class_name() == expected[i].kind && monitor->name() == "model");
            if (!monitor)
                continue;
            CX_CHECK(monitor->group()->atom_count() == int(expected[i].atoms.size()));
            // Addresses are compared, so the monitor has to refer to the atoms of the loaded model
            // itself, not to equal ones.
            for (std::size_t k = 0; k < expected[i].atoms.size(); ++k)
                CX_CHECK(&monitor->group()->atom(int(k)) == &read().atom(expected[i].atoms[k]));
        }
        // Atoms 0 and 1 lie at x = 0 and x = 4.
        if (auto* length = dynamic_cast<Collect_distance*>(&loaded.at(0)))
            CX_CHECK_EQUAL(length->value(), 4, 1e-12);

        // A monitor of an atom the file does not have: the open model keeps its monitors.
        const Text broken =
            write_file("broken_monitor.cxm",
                       atoms_of_types({"-", "-"}) + "@Table Monitor_distance\nstr str\nID1 ID2\n0 9\n@End\n");
        const Outcome outcome = load(read(), broken);
        CX_CHECK(!outcome.done && outcome.told("Atom with ID2 '9' does not found.") && loaded.size() == 4);
    }

    static void add_pair(Model& model)
    {
        // A 3-4-5 triangle: 0-1 is 4, 0-2 is 3 and 1-2 is 5, so the distances used below are whole
        // numbers.
        add_atom(model, "C", 0, 0, 0);
        add_atom(model, "C", 4, 0, 0);
        add_atom(model, "O", 0, 3, 0);
    }

    // Made through the builder into the model's interaction set, written, read back alike.
    void restraints()
    {
        Own<Model> model = new_model();
        add_pair(model());
        Default_builder builder;
        // The last two arguments are the length, 2.5, and the force constant, 10.
        Distance_restraint* made =
            builder.add_distance_restraint(model(), model().atom(0), model().atom(1), "line", 2.5, 10);
        builder.add_distance_restraint(model(), model().atom(2), model().atom(1), "line", 1.25, 0.5);
        Composite_interaction& set = model().kit().interaction();
        CX_CHECK(set.additional().size() == 2 && &set.additional().at(0) == made);
        // |4 - 2.5| = 1.5: 10 · 1.5² / 2.5.
        CX_CHECK_EQUAL(made->potential(), 9, 1e-12);

        const Text path = scratch_path("restraints.cxm");
        CX_CHECK(save_as(model(), path).done);
        const std::string text = read_file(path);
        // Four decimals are written. The lengths and force constants fit in them without rounding,
        // so the checks after the reading can use ==.
        CX_CHECK_MSG(text.c_str(), text.find("@Table Restraints  \nstr  str  str   double   double   str\n"
                                             "ID1  ID2  Type  R-eqv    Force    Comment\n"
                                             "0    1    line  2.5000   10.0000  \n"
                                             "2    1    line  1.2500   0.5000   \n\n@End\n") != std::string::npos);

        Own<Model> read = new_model();
        // Gives the model atoms of its own first: a count of 3 after the load, not 6, shows that
        // they were replaced.
        add_pair(read());
        CX_CHECK(load(read(), path).done && read().atom_count() == 3);
        Array_of_own<Interaction>& loaded = read().kit().interaction().additional();
        CX_CHECK(loaded.size() == 2);
        if (loaded.size() != 2 || read().atom_count() != 3)
            return;
        // A restraint of another class gives null, which each check tests before using the
        // pointer.
        auto* first = dynamic_cast<Distance_restraint*>(&loaded.at(0));
        auto* second = dynamic_cast<Distance_restraint*>(&loaded.at(1));
        CX_CHECK(first && &first->first() == &read().atom(0) && &first->second() == &read().atom(1) &&
                 first->length() == 2.5 && first->force_constant() == 10);
        CX_CHECK(second && &second->first() == &read().atom(2) && second->length() == 1.25 &&
                 second->force_constant() == 0.5);
        // Atoms 2 and 1 are 5 Å apart: 0.5 · 3.75² / 4.75.
        CX_CHECK(first && second && first->potential() == 9);
        // The deviation is |5 - 1.25| = 3.75, which gives about 1.48.
        if (second)
            CX_CHECK_EQUAL(second->potential(), 0.5 * 3.75 * 3.75 / 4.75, 1e-12);

        // A file that breaks after its restraints leaves the open model and its set as they were.
        std::string broken_text = text;
        // The restraints table stays whole and the unknown table follows it, so the reading fails
        // only after the restraints have been met.
        broken_text.replace(text.find("@End"), 4, "@Table Nonsense\n");
        const Text broken = write_file("broken_restraints.cxm", broken_text);
        CX_CHECK(!load(read(), broken).done && read().kit().interaction().additional().size() == 2);
        // Reopening replaces the atoms and with them their restraints.
        const Text plain = scratch_path("no_restraints.cxm");
        CX_CHECK(save_as(model(), plain).done);
        // Clears the source model alone; the model read still has its two restraints until the
        // next load.
        model().kit().interaction().clear_restraints();
        CX_CHECK(save_as(model(), plain).done && load(read(), plain).done);
        CX_CHECK(read().kit().interaction().additional().size() == 0);
    }
};

namespace
{
// Built at program start, when its constructor passes "correctness" to Test; nothing here calls
// run() directly.
Corvex_types_test corvex_types_test;
} // namespace

} // namespace CX
