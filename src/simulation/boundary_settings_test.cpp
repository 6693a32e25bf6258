// Boxes set by edge and by density: a cube of the edge with the angles kept, a cube scaled to
// the density, and the values that would leave no volume refused with the box unchanged.
#include "forcefield/force_field.h"
#include "forcefield/test_support/water_box.h"
#include "model/box.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/model_measures.h"
#include "simulation/boundary_settings.h"
#include "testing/expected_flaw.h"
#include "testing/test.h"

#include <functional>

namespace CX
{

namespace
{

Text refusal(const std::function<void()>& change)
{
    try {
        change();
    } catch (const Text& text) {
        return text;
    }
    return "";
}

} // namespace

class Boundary_settings_test : public Test
{
public:
    Boundary_settings_test() : Test("correctness") {}

    void run() override
    {
        Model_impl model;
        make_water_box(model, 27);
        Box& box = model.kit().boundary_conditions().box();
        set_box_edge(model, 30);
        CX_CHECK_EQUAL(box.a_length(), 30, 1e-9);
        CX_CHECK_EQUAL(box.volume(), 27000, 1e-6);
        box.set_lattice(20, 20, 20, 90, 90, 60);
        set_box_edge(model, 25);
        CX_CHECK_EQUAL(box.gamma(), 60, 1e-9);
        CX_CHECK_EQUAL(box.c_length(), 25, 1e-9);
        for (double edge : {0.0, -3.0}) {
            CX_CHECK(refusal([&] { set_box_edge(model, edge); }).size() > 0);
            CX_CHECK_EQUAL(box.a_length(), 25, 1e-9);
        }
        end_sub_test();

        box.set_lengths(40, 30, 20);
        set_box_density(model, 0.5);
        CX_CHECK(box.is_rectangular());
        CX_CHECK_EQUAL(box.a_length(), box.c_length(), 1e-9);
        CX_CHECK_EQUAL(Density(model).value(), 0.5, 1e-9);
        const double volume = box.volume();
        set_box_density(model, 0);
        CX_CHECK_EQUAL(box.volume(), volume, 1e-9);
        model.kit().boundary_conditions().set_type("Vacuum");
        CX_CHECK(refusal([&] { set_box_density(model, 1); }).size() > 0);
        CX_CHECK_EQUAL(box.volume(), volume, 1e-9);
        Model_impl empty;
        empty.kit().boundary_conditions().set_type("Box");
        empty.kit().boundary_conditions().box().set_lengths(10, 10, 10);
        CX_CHECK(refusal([&] { set_box_density(empty, 1); }) == "The model has no mass to fill a box at a density.");
        CX_CHECK_EQUAL(empty.kit().boundary_conditions().box().volume(), 1000, 1e-9);
        end_sub_test();

        // Densities no liquid or solid has are taken, with a note; liquid water's is not noted.
        model.kit().boundary_conditions().set_type("Box");
        struct Density_case {
            double density;
            const char* says; // the start of the note; empty: none
        };
        for (const Density_case& c :
             {Density_case{1, ""}, Density_case{4.9, ""}, Density_case{1e4, "At 10000 g/cm³ (an edge of 0.43"},
              Density_case{1e-4, "At 0.0001 g/cm³ (an edge of 200"}}) {
            set_box_density(model, c.density);
            const Text note = box_density_caution(model);
            CX_CHECK_MSG(note, starts_with(note, c.says) && (note.size() == 0) == (*c.says == 0));
        }
        CX_CHECK(box_density_caution(empty).size() == 0);

        // Cut-offs up to half the shortest extent of a box, or none set; any in vacuum.
        CX_CHECK(cutoff_problem(empty, 5).size() == 0 && cutoff_problem(empty, 5.01).size() > 0);
        CX_CHECK(cutoff_problem(empty, -1).size() > 0 && cutoff_problem(empty, no_cutoff).size() == 0);
        empty.kit().boundary_conditions().set_type("Vacuum");
        CX_CHECK(cutoff_problem(empty, 1e8).size() == 0);
        end_sub_test();
    }
};

static Boundary_settings_test boundary_settings_test;

} // namespace CX
