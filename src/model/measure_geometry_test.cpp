// The geometry tool: which points take part, what the report holds, the units it keeps (metres
// and radians), and which part of the model each change of a distance, angle or dihedral moves.
#include "model/measure_geometry.h"

#include "model/atom.h"
#include "model/builder.h"
#include "model/measure.h"
#include "model/model.h"
#include "model/test_support/current_model.h"
#include "testing/expected_flaw.h"
#include "testing/test.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace CX
{

class Measure_geometry_test : public Test
{
public:
    Measure_geometry_test() : Test("correctness") {}

    void run() override
    {
        space_positions();
        end_sub_test();
        report_and_activity();
        end_sub_test();
        setting_values();
        end_sub_test();
        units_of_the_set_value();
        end_sub_test();
        coincident_points();
        end_sub_test();
        refusals();
        end_sub_test();
    }

private:
    static constexpr double degree = 0.017453292519943295;

    static Atom& add(Model& model, const char* symbol, double x, double y, double z)
    {
        Atom* atom = Default_builder().add_atom(model, Element(symbol));
        atom->set_position_raw(x, y, z);
        return *atom;
    }
    static void bond(Model& model, int a, int b)
    {
        Default_builder().add_bond(model, model.atom(a), model.atom(b), Order(1));
    }

    // Atoms 0-1-2-3: a zigzag carbon chain in the xy plane (trans); atoms 4-5: a separate
    // N2 molecule further out.
    static void chain_and_pair(Current_model& model)
    {
        add(model(), "C", 0, 0, 0);
        add(model(), "C", 1.5, 0, 0);
        add(model(), "C", 2.0, 1.4, 0);
        add(model(), "C", 3.5, 1.4, 0);
        add(model(), "N", 6, 3, 0);
        add(model(), "N", 6, 4.1, 0);
        bond(model(), 0, 1);
        bond(model(), 1, 2);
        bond(model(), 2, 3);
        bond(model(), 4, 5);
        model().detect_molecules();
    }

    static double distance(Model& m, int a, int b) { return m.atom(a).position().distance(m.atom(b).position()); }
    static double dihedral(Model& m, int a, int b, int c, int d)
    {
        return Torsion_angle(m.atom(a), m.atom(b), m.atom(c), m.atom(d)).value();
    }
    static std::vector<double> coordinates(Model& m)
    {
        std::vector<double> xyz;
        for (int i = 0; i < m.atom_count(); ++i)
            xyz.insert(xyz.end(), {m.atom(i).x(), m.atom(i).y(), m.atom(i).z()});
        return xyz;
    }
    static double largest_difference(const std::vector<double>& a, const std::vector<double>& b)
    {
        double largest = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            largest = std::max(largest, std::fabs(a[i] - b[i]));
        return largest;
    }
    static std::vector<std::string> lines(const Text& text)
    {
        std::vector<std::string> result;
        std::string rest = text.c_str();
        for (std::size_t end; (end = rest.find('\n')) != std::string::npos; rest.erase(0, end + 1))
            result.push_back(rest.substr(0, end));
        return result;
    }

    double angstrom(Measure_geometry_impl& tool) { return tool.length_unit().value("m") * 1e10; }
    double degrees(Angle_unit& unit) { return unit.value("rad") * 57.29577951308232; }

    // Points given by coordinates in a model without atoms: the new tool's atom points count
    // for nothing.
    void space_positions()
    {
        Current_model model;
        Measure_geometry_impl tool;
        Text result;
        tool.report(result);
        CX_CHECK_MSG("No info.", result == "");
        tool.set_space_position(0, Point_3D_impl(0, 0, 0));
        tool.report(result);
        CX_CHECK_MSG("One point: a title, no measure.", lines(result).size() == 7 && lines(result)[1].empty());
        tool.set_space_position(1, Point_3D_impl(1.587, 0, 0));
        tool.report(result);
        CX_CHECK_EQUAL(1.587, angstrom(tool), 0.001);
        CX_CHECK_EQUAL(3, tool.length_unit().value("m") * 18897259877.218678, 0.002);
        tool.set_space_position(2, Point_3D_impl(1.587, 1, 0));
        tool.report(result);
        CX_CHECK_EQUAL(1, angstrom(tool), 0.001);
        CX_CHECK_EQUAL(90, degrees(tool.angle_unit()), 0.001);
        tool.set_space_position(3, Point_3D_impl(3.174, 1, 0));
        tool.report(result);
        CX_CHECK_EQUAL(1.587, angstrom(tool), 0.001);
        CX_CHECK_EQUAL(180, degrees(tool.dihedral_unit()), 0.001);
        tool.set_space_position(3, Point_3D_impl(1.587, 1, 1));
        tool.report(result);
        CX_CHECK_EQUAL(90, degrees(tool.dihedral_unit()), 0.001);
        tool.set_space_position(3, Point_3D_impl(0, 0, 0));
        tool.report(result);
        CX_CHECK_EQUAL(std::sqrt(3.518569), angstrom(tool), 0.001);
        CX_CHECK_EQUAL(0, degrees(tool.dihedral_unit()), 0.001);
        // Nothing to move for space positions: the change is refused.
        CX_CHECK(starts_with(refusal([&] { tool.set_value(2.0); }), "The last point is a position in space"));
        CX_CHECK_EQUAL(std::sqrt(3.518569), angstrom(tool), 0.001);
        CX_CHECK(starts_with(flaw_message([] { Measure_geometry_impl::point_type_name(3); }), "Out of range."));
    }

    void report_and_activity()
    {
        Current_model model;
        chain_and_pair(model);
        Measure_geometry_impl tool;
        CX_CHECK(tool.active_count() == 2 && tool.measure_name() == "Distance" && tool.is_atom_pair());
        Text result;
        tool.report(result);
        const std::vector<std::string> text = lines(result);
        CX_CHECK(text.size() == 7);
        CX_CHECK(text[1] == "length  " && text[2] == "   A    " && text[4].empty() && text[5] == " bohr   ");
        CX_CHECK(text[3] == "1.5 " && Text(text[6].c_str()) == Text(1.5e-10 * 18897259877.218678) + " ");
        // Atoms without force-field types have empty type labels.
        CX_CHECK(text[0] == "C-C    (-)");
        Text title = "t: ";
        tool.title(title);
        CX_CHECK(title == "t: C-C   (-)");

        // Two points on one atom switch each other off.
        tool.set_atom(1, 0);
        CX_CHECK(tool.active_count() == 0 && tool.measure_name() == "No parameters");
        CX_CHECK(starts_with(flaw_message([&] { tool.current_unit(); }), "Active points out of range."));

        // Four atoms, the first bonded to the third: an improper, reported as such.
        for (int i : {0, 1, 2, 3})
            tool.set_atom(i, std::vector<int>{1, 0, 2, 3}.at(i));
        tool.report(result);
        CX_CHECK(tool.measure_name() == "Dihedral angle" && starts_with(result, "imp C-C-C-C"));
        tool.set_active(0, false);
        CX_CHECK(tool.measure_name() == "Angle" && &tool.current_unit() == &tool.angle_unit());

        // Shifting the window of points along the atoms stops at the model's ends.
        tool.set_atom(3, 5);
        tool.shift_forward();
        CX_CHECK(tool.point_index(3) == 5 && !tool.is_active(3) && tool.point_index(0) == 0);
        tool.set_atom(0, 0);
        tool.shift_back();
        CX_CHECK(tool.point_index(0) == 0 && !tool.is_active(0) && tool.point_index(3) == 5);
    }

    void setting_values()
    {
        Current_model model;
        chain_and_pair(model);
        Model& m = model();
        Measure_geometry_impl tool;

        // A bond of the chain: only the branch beyond the second atom moves.
        tool.set_atom(0, 1);
        tool.set_atom(1, 2);
        const std::vector<double> before = coordinates(m);
        tool.set_value(2.0);
        CX_CHECK_EQUAL(2.0, distance(m, 1, 2), 1e-9);
        CX_CHECK_EQUAL(2.0, angstrom(tool), 1e-9);
        CX_CHECK(std::equal(before.begin(), before.begin() + 6, coordinates(m).begin()));
        CX_CHECK_EQUAL(1.5, distance(m, 2, 3), 1e-9);

        // Atoms of two molecules: the second atom's whole molecule moves, rigidly.
        tool.set_atom(0, 3);
        tool.set_atom(1, 4);
        tool.set_value(5.0);
        CX_CHECK_EQUAL(5.0, distance(m, 3, 4), 1e-9);
        CX_CHECK_EQUAL(1.1, distance(m, 4, 5), 1e-9);

        // A valence angle: the branch beyond the vertex's second neighbour turns; bonds keep.
        tool.set_atom(0, 0);
        tool.set_atom(1, 1);
        tool.set_atom(2, 2);
        tool.set_value(100.0);
        CX_CHECK_EQUAL(100 * degree, valent_angle(m.atom(0), m.atom(1), m.atom(2)), 1e-9);
        CX_CHECK_EQUAL(2.0, distance(m, 1, 2), 1e-9);

        // A dihedral about the chain's middle bond, in both senses.
        tool.set_atom(3, 3);
        for (double wanted : {60.0, -75.0}) {
            tool.set_value(wanted);
            CX_CHECK_EQUAL(wanted * degree, dihedral(m, 0, 1, 2, 3), 1e-9);
            CX_CHECK_EQUAL(wanted, tool.dihedral_unit().value("deg"), 1e-7);
        }
        const std::vector<double> set = coordinates(m);
        tool.set_value(-75.0);
        CX_CHECK(largest_difference(coordinates(m), set) < 1e-12);
        tool.change_by(10.0);
        CX_CHECK_EQUAL(-65 * degree, dihedral(m, 0, 1, 2, 3), 1e-9);
        CX_CHECK_EQUAL(100 * degree, valent_angle(m.atom(0), m.atom(1), m.atom(2)), 1e-9);
    }

    // Values given as unit objects: the current unit takes the given unit's name.
    void units_of_the_set_value()
    {
        Current_model model;
        chain_and_pair(model);
        Measure_geometry_impl tool;
        for (int i : {0, 1, 2})
            tool.set_atom(i, i);
        Text result;
        tool.report(result);
        Unit& unit = tool.current_unit();
        Own<Unit> wanted(unit.clone());
        wanted().set(90, "deg");
        wanted().current_unit = "deg";
        unit.current_unit = "rad";
        tool.set_value(wanted());
        CX_CHECK(unit.current_unit == "deg");
        CX_CHECK_EQUAL(90, unit.value(unit.current_unit), 1e-5);
        CX_CHECK_EQUAL(90 * degree, valent_angle(model().atom(0), model().atom(1), model().atom(2)), 1e-9);
        Angle_unit angle;
        angle.set(1.9198621771937625, "rad");
        angle.current_unit = "deg";
        tool.set_value(angle);
        CX_CHECK_EQUAL(110, unit.value(unit.current_unit), 1e-5);
        // A length where an angle is measured is refused.
        Length_unit length;
        CX_CHECK(!flaw_message([&] { tool.set_value(length); }).is_blank());
    }

    // Coincident points move along the last direction, (1, 0, 0) at first; after a change of
    // zero there is no direction, and the tool refuses rather than writing NaN coordinates.
    void coincident_points()
    {
        Current_model model;
        add(model(), "He", 1, 1, 1);
        add(model(), "He", 1, 1, 1);
        model().detect_molecules();
        Measure_geometry_impl tool;
        tool.change_by(1.5);
        CX_CHECK_EQUAL(2.5, model().atom(1).x(), 1e-12);
        CX_CHECK_EQUAL(1, model().atom(1).y(), 1e-12);
        tool.move_point(1, Point_3D_impl(1, 1, 1));
        tool.change_by(0.0);
        const std::vector<double> before = coordinates(model());
        CX_CHECK(starts_with(refusal([&] { tool.change_by(1.0); }), "The two points coincide"));
        CX_CHECK(largest_difference(coordinates(model()), before) == 0);
    }

    // Where the part that would move carries the first point too, or the points give no plane,
    // the measure cannot change: why_fixed says why beforehand, a change is refused with the
    // same words, and no atom moves. A change of nothing is no change refused.
    void refusals()
    {
        Current_model model;
        chain_and_pair(model);
        Measure_geometry_impl tool;
        struct Case {
            std::vector<std::pair<int, int>> points; // (type, index)
            double change;
            const char* why;
        };
        const Case cases[] = {
            {{{0, 0}, {0, 2}}, 0.5, "The distance cannot change: shifting the molecule of C 2 moves C 0 as well."},
            {{{0, 0}, {0, 1}, {0, 3}}, 0.2, "The angle cannot change: turning the molecule of C 3 moves C 0 as well."},
            {{{1, 0}, {0, 2}}, 0.5, "The distance cannot change: shifting the molecule of C 2 moves the mass centre"},
            {{{0, 4}, {1, 1}, {0, 5}}, 0.2, "The three points lie on one line"},
            {{{0, 0}, {0, 1}, {0, 3}, {0, 2}},
             0.2,
             "The dihedral angle cannot change: turning the molecule of C 2 moves C 0"},
            {{{0, 1}, {0, 2}, {0, 3}, {0, 4}},
             0.2,
             "The dihedral angle cannot change: turning the branch of C 3 away from C 2 leaves N 4 in place."},
        };
        for (const Case& c : cases) {
            for (int i = 0; i < 4; ++i)
                tool.set_active(i, false);
            for (std::size_t i = 0; i < c.points.size(); ++i)
                c.points[i].first == 0 ? tool.set_atom(int(i), c.points[i].second)
                                       : tool.set_mass_centre(int(i), c.points[i].second);
            const std::vector<double> before = coordinates(model());
            CX_CHECK_MSG(tool.why_fixed().c_str(), starts_with(tool.why_fixed(), c.why));
            CX_CHECK(refusal([&] { tool.change_by(c.change); }) == tool.why_fixed() + " Nothing was moved.");
            CX_CHECK(largest_difference(coordinates(model()), before) == 0);
            CX_CHECK(refusal([&] { tool.change_by(0.0); }).size() == 0);
        }
        tool.set_atom(0, 1);
        tool.set_atom(1, 2);
        tool.set_active(2, false);
        tool.set_active(3, false);
        CX_CHECK(tool.why_fixed().size() == 0);
    }

    // The Text an operation threw, empty when it threw none.
    static Text refusal(const std::function<void()>& operation)
    {
        try {
            operation();
        } catch (const Text& text) {
            return text;
        }
        return Text();
    }
};

namespace
{
Measure_geometry_test measure_geometry_test;
}

} // namespace CX
