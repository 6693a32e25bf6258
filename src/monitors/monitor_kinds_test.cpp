// The factory of monitors by kind word: every listed word that needs no picked atoms makes its
// monitor on the model's kit, "distance" takes exactly two selected atoms, the geometric kinds
// otherwise open the picker, unknown words make nothing, and "for all" copies the monitor to
// every other model of the project, reporting the models it cannot serve.
#include "model/model_kit.h"
#include "monitors/monitor_kinds.h"
#include "monitors/test_support/monitor_support.h"
#include "simulation/project.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"
#include "testing/text_checks.h"

#include <string>

namespace CX
{

using monitor_test::add_atom;

namespace
{

// A water molecule with the oxygen as atom 0 at the origin and the hydrogens as atoms 1 and 2,
// both about 0.96 from it. The tests rely on these indices and on the count of three.
Model* new_water(const char* name)
{
    Model* model = prototype<Model>().clone();
    model->kit().set_file_name(name);
    add_atom(*model, "O", 0, 0, 0);
    add_atom(*model, "H", 0.96, 0, 0);
    add_atom(*model, "H", -0.24, 0.93, 0);
    return model;
}

} // namespace

class Monitor_kinds_test : public Test
{
public:
    Monitor_kinds_test() : Test("correctness") {}

    void run() override
    {
        // The order matters little to the picker: geometric_kinds() registers one and removes it
        // again before for_all_models() runs.
        every_kind();
        end_sub_test();
        geometric_kinds();
        end_sub_test();
        for_all_models();
        end_sub_test();
    }

private:
    // What the test's picker was asked for, in call order: the kind and the for_all flag.
    std::vector<std::pair<Geometry_pick, bool>> picks_;

    void every_kind()
    {
        Own<Model> model(new_water("A"));
        // Nothing is selected yet, so the group temperature must be refused with a message and
        // leave the kit empty.
        CX_CHECK(text_has(told_by([&] { make_monitor_of_kind(model(), "group temperature", false, nullptr); }),
                          "No selected atoms"));
        CX_CHECK(model().kit().monitors().size() == 0);
        // One selected atom is enough for "group temperature", which the loop below reaches as its
        // last word.
        model().kit().selection().select(model().atom(1), true);
        CX_CHECK(monitor_kind_words().size() == 17 && monitor_kind_words().front() == "distance");
        int made = 0;
        for (const Text& word : monitor_kind_words()) {
            // These three need picked atoms and are covered by geometric_kinds().
            if (word == "distance" || word == "angle" || word == "torsion")
                continue;
            Monitor* monitor = nullptr;
            told_by([&] { monitor = make_monitor_of_kind(model(), word, false, nullptr); });
            CX_CHECK_MSG(word.c_str(), monitor != nullptr && monitor->name() == "model");
            // The count grows by one for each word, and the new monitor must be the last in the
            // kit: after the first word the size is 1 and the monitor is at index 0.
            CX_CHECK_MSG(word.c_str(), model().kit().monitors().size() == ++made &&
                                           &model().kit().monitors().at(made - 1) == monitor);
        }
        // 17 words less the 3 geometric ones.
        CX_CHECK(made == 14);
        // Kit positions follow the word list without its first three entries, so the isotropic
        // kind, at index 14 of the list, lands at 11.
        CX_CHECK(model().kit().monitors().at(11).title() == "Dielectric permittivity (isotropic)");
        CX_CHECK(model().kit().monitors().at(12).title() == "Dielectric permittivity");
        // The words are case-sensitive: "Distance" names no kind. Neither does the empty word, and
        // neither call may add to the 14 monitors.
        CX_CHECK(make_monitor_of_kind(model(), "Distance", false, nullptr) == nullptr);
        CX_CHECK(make_monitor_of_kind(model(), "", true, nullptr) == nullptr && model().kit().monitors().size() == 14);
    }

    void geometric_kinds()
    {
        picks_.clear(); // a suite run may run this test more than once
        // The picker captures this test object, which is why it is unregistered before the method
        // ends.
        register_geometry_picker([this](Geometry_pick pick, bool all) { picks_.emplace_back(pick, all); });
        Own<Model> model(new_water("A"));
        Selection& selection = model().kit().selection();
        selection.select(model().atom(0), true);
        // With one atom selected the distance cannot be made, so this is the first recorded pick.
        CX_CHECK(make_monitor_of_kind(model(), "distance", false, nullptr) == nullptr);
        selection.select(model().atom(2), true);
        // Atoms 0 and 2 are now selected, exactly two, so the monitor is made and no pick is
        // recorded. The null project means for_all has nothing to copy to.
        Monitor* distance = make_monitor_of_kind(model(), "distance", true, nullptr);
        CX_CHECK(distance != nullptr && distance->class_name() == "Collect_distance");
        selection.select(model().atom(1), true);
        // A third selected atom makes the selection unfit again, and the for_all flag must reach
        // the picker as true.
        CX_CHECK(make_monitor_of_kind(model(), "distance", true, nullptr) == nullptr);
        CX_CHECK(make_monitor_of_kind(model(), "angle", false, nullptr) == nullptr);
        CX_CHECK(make_monitor_of_kind(model(), "torsion", true, nullptr) == nullptr);
        // Only the one successful distance call added a monitor; the four refused calls left the
        // kit alone.
        CX_CHECK(model().kit().monitors().size() == 1);
        const std::vector<std::pair<Geometry_pick, bool>> expected = {{Geometry_pick::distance, false},
                                                                      {Geometry_pick::distance, true},
                                                                      {Geometry_pick::angle, false},
                                                                      {Geometry_pick::dihedral_angle, true}};
        // A readable form of the picks for the failure message, "+" marking for_all: the expected
        // list reads "0 0+ 1 2+ ".
        Text picked;
        for (const auto& [pick, all] : picks_)
            picked = picked + Text(static_cast<int>(pick)) + (all ? "+ " : " ");
        CX_CHECK_MSG(picked, picks_ == expected);
        // An empty picker switches the factory back to telling the user, which the next check
        // reads from the captured output.
        register_geometry_picker(nullptr);
        CX_CHECK(text_has(told_by([&] { make_monitor_of_kind(model(), "angle", false, nullptr); }), "geometry panel"));
    }

    void for_all_models()
    {
        Project_impl project;
        project.add_model(new_water("A"));
        project.add_model(new_water("B"));
        // A single argon atom: enough for a dielectric permittivity copy, but too few for an lRMSD
        // copy of the three-atom water.
        Model* small = prototype<Model>().clone();
        add_atom(*small, "Ar", 0, 0, 0);
        project.add_model(small);
        Model& a = project.model(0);

        Monitor* made = make_monitor_of_kind(a, "dielectric permittivity (isotropic)", true, &project);
        CX_CHECK(made != nullptr && a.kit().monitors().size() == 1);
        // Models 1 and 2 are the second water and the argon; model 0 holds the original.
        for (int i = 1; i < 3; ++i) {
            Array_of_own<Monitor>& copies = project.model(i).kit().monitors();
            CX_CHECK(copies.size() == 1 && copies.at(0).title() == "Dielectric permittivity (isotropic)" &&
                     copies.at(0).name() == "model");
        }
        // An lRMSD copy needs as many atoms as the original: the small model is reported and
        // skipped, the other still served.
        Text told = told_by([&] { make_monitor_of_kind(a, "lRMSD", true, &project); });
        CX_CHECK(text_has(told, "Can not make monitor lRMSD"));
        // The second water now has its permittivity and lRMSD copies, while the argon keeps only
        // the first.
        CX_CHECK(project.model(1).kit().monitors().size() == 2 && small->kit().monitors().size() == 1);
        // Without "for all" the others are left alone.
        make_monitor_of_kind(a, "performance", false, &project);
        // The first model holds permittivity, lRMSD and performance; the second stays at 2 because
        // for_all was false.
        CX_CHECK(a.kit().monitors().size() == 3 && project.model(1).kit().monitors().size() == 2);
    }
};

static Monitor_kinds_test monitor_kinds_test;

} // namespace CX
