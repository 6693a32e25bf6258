// Visual styles and view atom types: radii and colours of atoms and bond halves in every kind,
// the rules that come before the kind (own colour, Dummy bonds, sulphur before backbone), and
// the fixed-column reading of the view atom types with its comments, bounds and failures.
#include "model/visual_style.h"

#include "core/paths.h"
#include "core/prototype_repository.h"
#include "model/atom_kit.h"
#include "model/builder.h"
#include "model/format_attributes.h"
#include "model/model.h"
#include "model/view_atom_types.h"
#include "testing/expected_flaw.h"
#include "testing/test.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace CX
{

namespace
{

struct Color {
    float red = -1, green = -1, blue = -1, alpha = -1;
};

Color atom_color(const Visual_style& style, const Atom& atom)
{
    Color c;
    style.color(atom, &c.red, &c.green, &c.blue, &c.alpha);
    return c;
}

// Both halves, each starting from (-1, -1, -1, -1) so that what a kind leaves unset shows.
std::pair<Color, Color> bond_colors(const Visual_style& style, const Bond& bond)
{
    Color a, b;
    style.color(bond, &a.red, &a.green, &a.blue, &a.alpha, &b.red, &b.green, &b.blue, &b.alpha);
    return {a, b};
}

Text write_file(const char* name, const char* content)
{
    const Text path = work_folder() + name;
    std::ofstream(path.c_str()) << content;
    return path;
}

} // namespace

class Visual_style_test : public Test
{
public:
    Visual_style_test() : Test("correctness") {}

    void run() override
    {
        Own<Model> model(prototype<Model>().clone());
        Atom& c = add(model(), "C", 0);
        Atom& o = add(model(), "O", 1.2);
        Atom& s = add(model(), "S", 2.5);
        Atom& h = add(model(), "H", -1);
        radii(c);
        end_sub_test();
        atom_colors(c, o);
        end_sub_test();
        bond_halves(model(), c, o, s, h);
        end_sub_test();
        reading();
        end_sub_test();
        program_table();
        end_sub_test();
    }

private:
    static Atom& add(Model& model, const char* symbol, double x)
    {
        Atom* atom = Default_builder().add_atom(model, Element(symbol));
        atom->set_position_raw(x, 0, 0);
        return *atom;
    }

    bool same(const Color& c, float red, float green, float blue, float alpha = 1)
    {
        const double e = 1e-6;
        return std::abs(c.red - red) < e && std::abs(c.green - green) < e && std::abs(c.blue - blue) < e &&
               std::abs(c.alpha - alpha) < e;
    }

    void radii(const Atom& carbon)
    {
        const double r = Element("C").van_der_Waals_radius();
        const struct {
            int kind;
            double radius;
        } cases[] = {{Visual_style::cpk, r},
                     {Visual_style::stick, 0.3},
                     {Visual_style::ball_and_stick, r / 3.5},
                     {Visual_style::wire_frame, 0},
                     {Visual_style::cpk_wire_frame, r / 15}};
        for (const auto& c : cases)
            CX_CHECK_EQUAL(Visual_style(c.kind).radius(carbon), c.radius, 1e-6);
        CX_CHECK(starts_with(flaw_message([&] { Visual_style(7).radius(carbon); }),
                             "Unknown visual style    @ Visual_style::radius"));
    }

    void atom_colors(const Atom& carbon, const Atom& oxygen)
    {
        const View_atom_type& type = View_atom_type_manager::instance().type("O");
        CX_CHECK(same(atom_color(Visual_style(Visual_style::stick), oxygen), type.red / 255.0f, type.green / 255.0f,
                      type.blue / 255.0f));
        // The own colour holds in every kind, alpha included.
        Visual_style own(Visual_style::wire_frame);
        own.set_color(0.1f, 0.2f, 0.3f, 0.4f, true);
        CX_CHECK(same(atom_color(own, carbon), 0.1f, 0.2f, 0.3f, 0.4f));
        own.set_color(0.1f, 0.2f, 0.3f, 0.4f, false);
        CX_CHECK(!same(atom_color(own, carbon), 0.1f, 0.2f, 0.3f, 0.4f));
    }

    void bond_halves(Model& model, Atom& c, Atom& o, Atom& s, Atom& h)
    {
        Bond& co = *Default_builder().add_bond(model, c, o, Order("Double"));
        Bond& ch = *Default_builder().add_bond(model, c, h, Order("Single"));
        Bond& dummy = *Default_builder().add_bond(model, o, h, Order("Dummy"));
        Bond& amide = *Default_builder().add_bond(model, o, s, Order("Amide"));

        // Own colour first, on Dummy bonds too; then Dummy in every kind, CPK included.
        Visual_style own(Visual_style::cpk);
        own.set_color(0.1f, 0.2f, 0.3f, 1, true);
        const auto owned = bond_colors(own, dummy);
        CX_CHECK(same(owned.first, 0.1f, 0.2f, 0.3f) && same(owned.second, 0.1f, 0.2f, 0.3f));
        for (int kind = 0; kind < 5; ++kind) {
            const auto d = bond_colors(Visual_style(kind), dummy);
            CX_CHECK_MSG(Text(kind), same(d.first, 0.8f, 0.7f, 0.5f) && same(d.second, 0.8f, 0.7f, 0.5f));
        }

        // CPK sets only the alphas; Ball and Stick only the first half, by order.
        const auto cpk = bond_colors(Visual_style(Visual_style::cpk), co);
        CX_CHECK(same(cpk.first, -1, -1, -1, 1) && same(cpk.second, -1, -1, -1, 1));
        const auto double_bond = bond_colors(Visual_style(Visual_style::ball_and_stick), co);
        CX_CHECK(same(double_bond.first, 0.7f, 0.6f, 0.3f) && same(double_bond.second, -1, -1, -1, 1));
        CX_CHECK(same(bond_colors(Visual_style(Visual_style::ball_and_stick), amide).first, 0, 0, 0));

        // Stick: each half in its atom's element colour.
        const auto stick = bond_colors(Visual_style(Visual_style::stick), co);
        CX_CHECK(same(stick.first, atom_color(Visual_style(0), c).red, atom_color(Visual_style(0), c).green,
                      atom_color(Visual_style(0), c).blue) &&
                 same(stick.second, atom_color(Visual_style(0), o).red, atom_color(Visual_style(0), o).green,
                      atom_color(Visual_style(0), o).blue));

        // Wire frame: sulphur before backbone, backbone before the plain colour.
        CX_CHECK(same(bond_colors(Visual_style(Visual_style::wire_frame), ch).first, 0.2f, 0.22f, 0.22f));
        for (Atom* atom : {&o, &s}) {
            atom->kit().set_pdb_attributes(new Pdb_attributes());
            atom->kit().pdb().set_name("CA");
        }
        CX_CHECK(amide.is_backbone());
        CX_CHECK(same(bond_colors(Visual_style(Visual_style::wire_frame), amide).first, 0.45f, 0.38f, 0));
        s.set_element(Element("N"));
        s.kit().set_pdb_attributes(new Pdb_attributes());
        s.kit().pdb().set_name("CA");
        const auto backbone = bond_colors(Visual_style(Visual_style::wire_frame), amide);
        CX_CHECK(same(backbone.first, 0, 0.35f, 0.35f) && same(backbone.second, 0, 0.35f, 0.35f));

        // CPK wire frame: carbon dark and saturated, hydrogen grey.
        const auto cpk_wire = bond_colors(Visual_style(Visual_style::cpk_wire_frame), ch);
        CX_CHECK(std::max({cpk_wire.first.red, cpk_wire.first.green, cpk_wire.first.blue}) < 80.5f / 255);
        CX_CHECK(same(cpk_wire.second, 100 / 255.0f, 100 / 255.0f, 100 / 255.0f));

        CX_CHECK(starts_with(flaw_message([&] { bond_colors(Visual_style(9), co); }),
                             "Unknown visual style    @ Visual_style::color"));
        Color single;
        Visual_style(Visual_style::ball_and_stick)
            .single_bond_color(co, &single.red, &single.green, &single.blue, &single.alpha);
        CX_CHECK(same(single, 0.7f, 0.6f, 0.3f));
    }

    void reading()
    {
        // A row of every column; then a bare name, a comment, a blank line and a duplicate.
        const Text path = write_file(
            "vatoms.cnf", "C  not a row before BEGIN\n"
                          "BEGIN\n"
                          "N         1.550   0.250  13  14 255 201  10  11  12  13  0.50 0.25 1.00 12.7 0.75\n"
                          "C\n"
                          "//C      1.0     0.0     1   2   3\n"
                          "\n"
                          "N                        1   2   3\n"
                          "  END\n"
                          "O                        1   2   3\n");
        const View_atom_type_manager table(path);
        CX_CHECK(table.size() == 3);
        const View_atom_type& n = table.type("N");
        CX_CHECK(n.red == 13 && n.green == 14 && n.blue == 255 && n.extra == 201);
        CX_CHECK(n.second_red == 10 && n.second_green == 11 && n.second_blue == 12 && n.second_extra == 13);
        CX_CHECK(n.third_red == 127 && n.third_green == 63 && n.third_blue == 255 && n.third_extra == 12);
        CX_CHECK_EQUAL(n.first_real, 0.25, 1e-12);
        CX_CHECK_EQUAL(n.second_real, 0.75, 1e-12);
        // The radius is the element's, whatever the radius column says.
        CX_CHECK_EQUAL(n.radius, Element("N").van_der_Waals_radius(), 1e-12);
        // "C" and its line end are shorter than eight characters: every default stays.
        const View_atom_type& c = table.type("C");
        CX_CHECK(c.radius == 1.7 && c.red == 255 && c.green == 20 && c.blue == 147 && c.second_real == 0.5);
        CX_CHECK(starts_with(flaw_message([&] { table.type("O"); }), "Type 'O' was not found."));

        const Text bad = write_file("bad_vatoms.cnf", "BEGIN\nQq                       1   2   3\nEND\n");
        CX_CHECK(!(flaw_message([&] { View_atom_type_manager{bad}; }) == ""));
    }

    void program_table()
    {
        // Every element of the program has a view atom type.
        const View_atom_type_manager& table = View_atom_type_manager::instance();
        CX_CHECK(table.size() == Element::row_count);
        for (const char* symbol : {"H", "C", "N", "O", "S", "P", "Fe", "Dummy", "Unknown"})
            CX_CHECK_MSG(symbol, table.type(symbol).radius == Element(symbol).van_der_Waals_radius());
    }
};

static Visual_style_test visual_style_test;

} // namespace CX
