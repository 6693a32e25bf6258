// Distance, angle and torsion monitors: labels, titles and table names from the atoms' numbers
// and fine types, values in Å and degrees, and copies onto another model.
#include "forcefield/fine_type.h"
#include "monitors/geometric_monitors.h"
#include "monitors/test_support/monitor_support.h"
#include "testing/test.h"

#include <cmath>

namespace CX
{

using namespace monitor_test;

class Geometric_monitors_test : public Test
{
public:
    Geometric_monitors_test() : Test("correctness") {}

    void run() override
    {
        labels_and_files();
        end_sub_test();
        values_and_copies();
        end_sub_test();
    }

private:
    // Eight atoms on the x axis, 1 Å apart.
    static Own<Model> chain()
    {
        Own<Model> model = new_model();
        for (int i = 0; i < 8; ++i)
            add_atom(model(), "C", i, 0, 0);
        return model;
    }

    void labels_and_files()
    {
        for (const char* name : {"CT", "HC"})
            if (!Fine_type::exists(name))
                Fine_type::add(name);
        Own<Model> model = chain();
        Model& m = model();
        struct Case {
            std::vector<int> atoms;
            std::vector<const char*> fine_types; // of the atoms in order; null: none
            const char* title;
            const char* file;
        };
        const Case cases[] = {
            {{3, 7}, {nullptr, nullptr}, "Distance 3-7", "mon_Dist_3-7.xls"},
            {{3, 7}, {"CT", "HC"}, "Distance 3-7 CT HC", "mon_Dist_3-7 CT HC.xls"},
            // Only the first atom typed: no names, though the third has one too.
            {{1, 2, 5}, {"CT", nullptr, "HC"}, "Angle 1-2-5", "mon_Angle_1-2-5.xls"},
            {{0, 1, 2, 3}, {nullptr, nullptr, nullptr, nullptr}, "Tors 0-1-2-3", "mon_Tors_0-1-2-3.xls"},
            {{0, 1, 2, 3}, {"CT", "CT", "HC", "HC"}, "Tors 0-1-2-3 CT CT HC HC", "mon_Tors_0-1-2-3 CT CT HC HC.xls"},
        };
        for (const Case& c : cases) {
            for (int i = 0; i < m.atom_count(); ++i)
                m.atom(i).kit().set_fine_type_index(0);
            for (std::size_t k = 0; k < c.atoms.size(); ++k)
                if (c.fine_types[k])
                    m.atom(c.atoms[k]).kit().set_fine_type(c.fine_types[k]);
            Own<Collect_scalar> monitor(make(m, c.atoms));
            CX_CHECK_MSG(monitor().title(), monitor().title() == c.title);
            CX_CHECK_MSG(monitor().file_presentation()->file_name(),
                         monitor().file_presentation()->file_name() == c.file);
        }
    }

    static Collect_scalar* make(Model& m, const std::vector<int>& a)
    {
        if (a.size() == 2)
            return new Collect_distance(m, m.atom(a[0]), m.atom(a[1]), "model");
        if (a.size() == 3)
            return new Collect_angle(m, m.atom(a[0]), m.atom(a[1]), m.atom(a[2]), "model");
        return new Collect_torsion(m, m.atom(a[0]), m.atom(a[1]), m.atom(a[2]), m.atom(a[3]), "model");
    }

    void values_and_copies()
    {
        // A right angle at atom 1 and a torsion of -90 degrees about 1-2.
        Own<Model> model = new_model();
        Model& m = model();
        add_atom(m, "C", 1, 0, 0);
        add_atom(m, "C", 0, 0, 0);
        add_atom(m, "C", 0, 1.5, 0);
        add_atom(m, "C", 0, 1.5, 2);
        Collect_distance distance(m, m.atom(0), m.atom(3), "model");
        Collect_angle angle(m, m.atom(0), m.atom(1), m.atom(2), "model");
        Collect_torsion torsion(m, m.atom(0), m.atom(1), m.atom(2), m.atom(3), "model");
        CX_CHECK_EQUAL(distance.value(), std::sqrt(1 + 2.25 + 4), 1e-12);
        CX_CHECK_EQUAL(angle.value(), 90.0, 1e-9);
        CX_CHECK_EQUAL(std::fabs(torsion.value()), 90.0, 1e-9);

        // Copies measure the target's atoms at the same numbers; the plain distance copy takes
        // the target's first two atoms and writes no table.
        Own<Model> other = new_model();
        add_atom(other(), "C", 0, 0, 0);
        add_atom(other(), "C", 0, 0, 0);
        add_atom(other(), "C", 2, 0, 0);
        Own<Monitor> angle_copy(angle.create(&other(), "", "model"));
        CX_CHECK_EQUAL(dynamic_cast<Collect_angle&>(angle_copy()).value(), 0.0, 1e-9);
        CX_CHECK(torsion.create(&other(), "", "model") == nullptr);
        add_atom(other(), "C", 2, 0, 3);
        Own<Monitor> torsion_copy(torsion.create(&other(), "", "model"));
        CX_CHECK(dynamic_cast<Collect_torsion&>(torsion_copy()).title() == "Tors 0-1-2-3");
        Own<Monitor> distance_copy(distance.create(&other(), "", "model"));
        auto& plain = dynamic_cast<Collect_distance&>(distance_copy());
        CX_CHECK(plain.file_presentation() == nullptr && plain.title() == "");
        other().atom(1).set_position_raw(0, 0, 1.25);
        CX_CHECK_EQUAL(plain.value(), 1.25, 1e-12);
    }
};

static Geometric_monitors_test geometric_monitors_test;

} // namespace CX
