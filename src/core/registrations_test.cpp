// The program's start-up: the whole set of steps in each list, in the order the lists run them,
// and the feature modules and switches the start-up tables register, so that one added, dropped or
// moved shows here.
#include "core/configuration.h"
#include "core/module.h"
#include "core/registrations.h"
#include "testing/test.h"

#include <string_view>
#include <vector>

namespace CX
{

// Compares the lists as they stand with tables written out here, so the start-up functions must
// have added their steps and modules before it runs. It reads the lists through steps() and does
// not run them, so nothing is registered a second time.
class Start_places_test : public Test
{
public:
    Start_places_test() : Test("correctness") {}

    using Steps = std::vector<std::pair<Start_place, Text>>;

    void run() override
    {
        // The steps that the console and graphic modes have in common, written once so that both
        // lists are checked against the same rows.
        const Steps shared = {{Start_place::main_interactions, "solvation interactions"},
                              {Start_place::model_kit_parts, "model kit parts"},
                              {Start_place::protocol_view, "protocol view"},
                              {Start_place::project, "project"},
                              {Start_place::new_model_strategy, "new-model strategy"},
                              {Start_place::add_model_dialog, "add-model dialog"}};
        // Starts from a copy: places 30 to 42 come from the shared steps, then 60 to 67 are for
        // the window alone. The rows must stay in rising order of place, since the comparison
        // below goes by position.
        Steps graphic = shared;
        graphic.insert(graphic.end(), {{Start_place::shell_commands, "shell commands"},
                                       {Start_place::file_commands, "file commands"},
                                       {Start_place::view_services, "3-D view services"},
                                       {Start_place::matching_after_pdb_reads, "matching panel after PDB reads"},
                                       {Start_place::replica_exchange_window, "replica exchange in the window"},
                                       {Start_place::protocol_panel, "protocol panel"},
                                       {Start_place::building_panel_commands, "building panels' commands"},
                                       {Start_place::monitor_panel, "monitor panel"}});
        // Each case pairs a list with its full expected contents; the name goes into the message,
        // so that a failure tells which list differs.
        const struct {
            const char* list;
            const Ordered_registrations& registrations;
            Steps expected;
        } cases[] = {{"core prototypes",
                      core_prototype_registrations(),
                      {{Start_place::identity, "identity"},
                       {Start_place::atom, "atom"},
                       {Start_place::bond, "bond"},
                       {Start_place::distance_restraint, "distance restraint"},
                       {Start_place::residue, "residue"},
                       {Start_place::joint, "joint"},
                       {Start_place::molecule, "molecule"},
                       {Start_place::model, "model"},
                       {Start_place::add_builder, "add builder"},
                       {Start_place::crystal_builder, "crystal builder"}}},
                     {"console", console_registrations(), shared},
                     {"graphic", graphic_registrations(), graphic}};
        for (const auto& c : cases) {
            std::vector<std::pair<int, Text>> expected, listed;
            // The lists keep their places as plain numbers, so the enum values are converted
            // before comparing: Start_place::crystal_builder becomes 10.
            for (const auto& [place, what] : c.expected)
                expected.emplace_back(static_cast<int>(place), what);
            // Tests may add steps of their own past the program's last place.
            for (const auto& step : c.registrations.steps())
                if (step.first <= static_cast<int>(Start_place::monitor_panel))
                    listed.push_back(step);
            // monitor_panel is 67, so a step at 68 is passed over, while an extra one at 50 gets
            // into listed. Vector equality then compares count, order, place and name: a step that
            // is missing, added, moved or renamed fails the case.
            CX_CHECK_MSG(Text(c.list) + ": the program's steps at their places", listed == expected);
        }
        end_sub_test();
        modules_and_switches();
    }

private:
    // What the tables register outside the lists: the feature modules in the order of their places
    // (tests add their own before the program's first), and the switches of the command line
    // (tests add theirs after the program's).
    void modules_and_switches()
    {
        // Names repeat, as Compute does at 130, 160 and 170, so the place is what tells such
        // entries apart. The last two rows are tied to Module::last_place and follow it if it
        // changes.
        const std::vector<std::pair<int, Text>> modules = {{20, "Liquid"},
                                                           {30, "Monte Carlo"},
                                                           {40, "NWChem"},
                                                           {50, "ORCA"},
                                                           {60, "Qt"},
                                                           {70, "Build"},
                                                           {80, "Analyse"},
                                                           {90, "Base"},
                                                           {100, "Build"},
                                                           {110, "Dynamics"},
                                                           {120, "Edit"},
                                                           {130, "Compute"},
                                                           {140, "Free drawing"},
                                                           {160, "Compute"},
                                                           {170, "Compute"},
                                                           {180, "Select"},
                                                           {190, "CUDA"},
                                                           {200, "View"},
                                                           {Module::last_place - 1, "Std_streams"},
                                                           {Module::last_place, "Test"}};
        std::vector<std::pair<int, Text>> registered;
        // Kept in the registry's own order, not sorted here, so the comparison also shows whether
        // the registry runs by place. The first expected place, 20, is the lower bound: a module
        // at 10 is passed over, one at 150 gets in and fails the check.
        for (const Module* module : Module::registry())
            if (module->place >= modules.front().first)
                registered.emplace_back(module->place, module->name);
        CX_CHECK_MSG("The feature modules at their places", registered == modules);
        // Order, spaces and commas count, because this is compared character by character with the
        // start of known_switches(): a switch put before -cs or between two of these fails the
        // check.
        const Text switches = "-cs (-console), -ct (-consecutive), -g (-graphic), -tc (-test_correctness), "
                              "-tp (-test_performance), -d (-demo), -tt (-test_temporary), -ta (-test_all), "
                              "-protocol (--protocol)";
        // Only the beginning has to match, which leaves room for switches after -protocol. The
        // view is made and used within one expression, while the text it points into still exists.
        CX_CHECK_MSG("The switches of the command line in layer order",
                     std::string_view(known_switches().c_str()).starts_with(switches.c_str()));
    }
};

namespace
{
Start_places_test start_places_test;
}

} // namespace CX
