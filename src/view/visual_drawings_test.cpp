// The drawings of atoms and bonds on a scene without OpenGL: prototypes give every new atom and
// bond one drawing per view, the node in the view follows the style and the shown state,
// highlights, widths, dots and radii follow the atom and bond state, moves reach every view,
// picking finds the atom through its drawing, and the model and the views may go in either
// order.
#include "core/prototype_repository.h"
#include "model/atom_impl.h"
#include "model/atom_kit.h"
#include "model/builder.h"
#include "model/format_attributes.h"
#include "model/model.h"
#include "model/selection.h"
#include "testing/expected_flaw.h"
#include "testing/test.h"
#include "view/openrm_atom.h"
#include "view/openrm_bond.h"
#include "view/scene.h"
#include "view/test_support/view_support.h"

#include <cmath>
#include <memory>

namespace CX
{

namespace
{

// A model whose prototypes draw into the given scenes, one drawing per scene in order.
Own<Model> model_in(std::initializer_list<Scene*> scenes)
{
    Own<Model> model(prototype<Model>().clone());
    for (Scene* scene : scenes) {
        Atom_kit& atoms = model().atom_prototype().kit();
        atoms.add_visual_atom(new OpenRM_atom(&atoms, scene->shared_object_node(), nullptr));
        Bond_kit& bonds = model().bond_prototype().kit();
        bonds.add_visual_bond(new OpenRM_bond(&bonds, scene->shared_object_node(), nullptr));
    }
    return model;
}

Atom& add(Model& model, const char* symbol, double x, double y, double z)
{
    Atom* atom = Default_builder().add_atom(model, Element(symbol));
    atom->set_position(Point_3D_impl(x, y, z), false);
    return *atom;
}

// The drawing of an atom or bond in the first view, found through the node under the pixel.
const OpenRM_atom* atom_drawing(Scene& scene, const Atom& atom)
{
    double px, py;
    if (!scene.project({atom.x(), atom.y(), atom.z()}, &px, &py))
        return nullptr;
    const Scene_hit hit = scene.pick(int(px), int(py));
    return hit.node != nullptr ? static_cast<const OpenRM_atom*>(hit.node->client_data()) : nullptr;
}

} // namespace

class Visual_drawings_test : public Test
{
public:
    Visual_drawings_test() : Test("correctness") {}

    void run() override
    {
        atoms();
        end_sub_test();
        bonds();
        end_sub_test();
        two_views();
        end_sub_test();
        teardown();
        end_sub_test();
    }

private:
    bool same(const Rgba& c, float red, float green, float blue)
    {
        return std::abs(c.red - red) < 1e-6 && std::abs(c.green - green) < 1e-6 && std::abs(c.blue - blue) < 1e-6;
    }

    void atoms()
    {
        Scene scene;
        scene.set_window_size(300, 300);
        Own<Model> model = model_in({&scene});
        Atom& c = add(model(), "C", 1, 2, 3);
        // A prototype has no node; a new atom is drawn in CPK at its position.
        CX_CHECK(model().atom_prototype().kit().has_visual_atoms() && scene.object_node().child_count() == 1);
        const OpenRM_atom* drawing = atom_drawing(scene, c);
        CX_CHECK(drawing != nullptr && &drawing->kit() == &c.kit());
        const Primitive& sphere = drawing->atom_node()->primitive();
        CX_CHECK_EQUAL(sphere.radii[0], Element("C").van_der_Waals_radius(), 1e-6);
        CX_CHECK(sphere.vertices[0].x == 1 && sphere.vertices[0].y == 2 && sphere.vertices[0].z == 3);

        // Wire Frame takes the atom out; CPK puts it back with the CPK radius.
        c.kit().visual_atoms().set_type(Visual_style(Visual_style::wire_frame));
        CX_CHECK(scene.object_node().child_count() == 0 && drawing->current_node() == nullptr);
        c.kit().visual_atoms().set_type(Visual_style(Visual_style::ball_and_stick));
        CX_CHECK(scene.object_node().child_count() == 1);
        CX_CHECK_EQUAL(sphere.radii[0], Element("C").van_der_Waals_radius() / 3.5, 1e-6);

        // Hidden and restyled, it stays out; shown again, it comes back in the new style, also
        // when it was hidden in a kind without a node.
        c.kit().visual_atoms().show(false);
        c.kit().visual_atoms().set_type(Visual_style(Visual_style::cpk));
        CX_CHECK(scene.object_node().child_count() == 0);
        c.kit().visual_atoms().show(true);
        CX_CHECK(scene.object_node().child_count() == 1);
        CX_CHECK_EQUAL(sphere.radii[0], Element("C").van_der_Waals_radius(), 1e-6);
        c.kit().visual_atoms().set_type(Visual_style(Visual_style::wire_frame));
        c.kit().visual_atoms().show(false);
        c.kit().visual_atoms().set_type(Visual_style(Visual_style::cpk));
        CX_CHECK(scene.object_node().child_count() == 0);
        c.kit().visual_atoms().show(true);

        // Highlights: frozen, selected and picked in that order, whatever the colour.
        c.kit().visual_atoms().set_color(10, 200, 30);
        CX_CHECK(same(sphere.colors[0], 10 / 255.0f, 200 / 255.0f, 30 / 255.0f));
        c.kit().set_frozen(true);
        model().kit().selection().select(c, true);
        model().kit().selection().pick(c);
        CX_CHECK(same(sphere.colors[0], 0.655f, 0.52375f, 0.6f));

        // Moves reach the drawing; levels of detail map onto the tessellations.
        c.set_position(Point_3D_impl(-4, 0, 0), false);
        CX_CHECK(sphere.vertices[0].x == -4);
        const int levels[][2] = {{-1, 4}, {0, 1}, {1, 2}, {2, 3}, {3, 4}, {11, 4}};
        for (const auto& level : levels) {
            c.kit().visual_atoms().set_level_of_details(level[0]);
            CX_CHECK_MSG(Text(level[0]), sphere.model_flag == level[1]);
        }
        // Removing the atom takes its node out of the view.
        model().remove_atom(c);
        CX_CHECK(scene.object_node().child_count() == 0);
    }

    void bonds()
    {
        Scene scene;
        Own<Model> model = model_in({&scene});
        Atom& c = add(model(), "C", 0, 0, 0);
        Atom& h = add(model(), "H", 1.1, 0, 0);
        Atom& o = add(model(), "O", -1.2, 0, 0);
        Bond& ch = *Default_builder().add_bond(model(), c, h, Order("Single"));
        Bond& co = *Default_builder().add_bond(model(), c, o, Order("Double"));
        for (Bond* bond : {&ch, &co})
            bond->kit().visual_bonds().set_type(Visual_style(Visual_style::stick));
        const auto* ch_drawing = view_test::drawing_in<OpenRM_bond>(scene, ch.kit());
        const auto* co_drawing = view_test::drawing_in<OpenRM_bond>(scene, co.kit());
        CX_CHECK(ch_drawing != nullptr && co_drawing != nullptr);
        // CPK bonds have no node in the view.
        for (Bond* bond : {&ch, &co})
            bond->kit().visual_bonds().set_type(Visual_style(Visual_style::cpk));
        CX_CHECK(ch_drawing->current_node() == nullptr && scene.object_node().child_count() == 3);

        CX_CHECK(ch_drawing->wireframe_node()->line_width() == 1 && co_drawing->wireframe_node()->line_width() == 4);
        co.set_order(Order("Aromatic"));
        CX_CHECK(co_drawing->wireframe_node()->line_style() == Scene_node::dotted);
        co.set_order(Order("Dummy"));
        CX_CHECK(co_drawing->stick_node()->primitive().radii[0] == 0.1f &&
                 co_drawing->ball_and_stick_node()->primitive().radii[0] == 0.1f &&
                 co_drawing->wireframe_node()->line_style() == Scene_node::dotted);
        // Back to an ordinary order, the bond looks like one.
        co.set_order(Order("Single"));
        CX_CHECK(co_drawing->stick_node()->primitive().radii[0] == 0.3f &&
                 co_drawing->wireframe_node()->line_style() == Scene_node::solid &&
                 co_drawing->wireframe_node()->line_width() == 2);
        for (Atom* atom : {&c, &o}) {
            atom->kit().set_pdb_attributes(new Pdb_attributes());
            atom->kit().pdb().set_name("CA");
        }
        const_cast<OpenRM_bond*>(co_drawing)->renew();
        CX_CHECK(co_drawing->wireframe_node()->line_width() == 3);

        // The node of the style's kind hangs in the view, at the atoms' positions.
        co.kit().visual_bonds().set_type(Visual_style(Visual_style::stick));
        CX_CHECK(co_drawing->current_node() == co_drawing->stick_node() && scene.object_node().child_count() == 4);
        const Primitive& sticks = co_drawing->stick_node()->primitive();
        CX_CHECK(sticks.vertices[1].x == -0.6f && sticks.vertices[3].x == -1.2f);
        o.set_position(Point_3D_impl(-2, 0, 0), false);
        CX_CHECK(sticks.vertices[3].x == -2 && sticks.vertices[1].x == -1);
        co.kit().visual_bonds().set_type(Visual_style(Visual_style::wire_frame));
        CX_CHECK(co_drawing->current_node() == co_drawing->wireframe_node() && scene.object_node().child_count() == 4);
        // Selected: the shown colour darkens, red and blue times 0.6, green times 0.25.
        const Rgba plain = co_drawing->wireframe_node()->primitive().colors[0];
        co.kit().select(true);
        const Rgba selected = co_drawing->wireframe_node()->primitive().colors[0];
        CX_CHECK(same(selected, plain.red * 0.6f, plain.green * 0.25f, plain.blue * 0.6f));
        CX_CHECK(starts_with(flaw_message([&] { co.kit().visual_bonds().set_type(Visual_style(8)); }),
                             "Unknown visual type    @ OpenRM_bond::set_type"));

        // A bond without two atoms is never in the view.
        Own<Bond> lone(model().bond_prototype().clone());
        lone().kit().visual_bonds().set_type(Visual_style(Visual_style::stick));
        CX_CHECK(scene.object_node().child_count() == 4);
    }

    void two_views()
    {
        Scene first, second;
        Own<Model> model = model_in({&first, &second});
        Atom& n = add(model(), "N", 0, 0, 0);
        Atom& o = add(model(), "O", 0, 0, 2);
        Default_builder().add_bond(model(), n, o, Order("Single"))->kit().visual_bonds().set_type(
            Visual_style(Visual_style::ball_and_stick));
        CX_CHECK(first.object_node().child_count() == 3 && second.object_node().child_count() == 3);
        // Each view keeps its own style: the second view in Wire Frame.
        view_test::drawing_in<OpenRM_atom>(second, n.kit())->set_type(Visual_style(Visual_style::wire_frame));
        CX_CHECK(first.object_node().child_count() == 3 && second.object_node().child_count() == 2);
        // A click on a view picks through the drawing of that view.
        first.set_window_size(300, 300);
        const OpenRM_atom* drawing = atom_drawing(first, o);
        CX_CHECK(drawing != nullptr && static_cast<const Atom*>(&drawing->kit().atom()) == &o);
    }

    void teardown()
    {
        // The views go first: the drawings keep their object nodes alive.
        auto scene = std::make_unique<Scene>();
        Own<Model> model = model_in({scene.get()});
        Atom& a = add(model(), "C", 0, 0, 0);
        Atom& b = add(model(), "C", 1.5, 0, 0);
        Default_builder().add_bond(model(), a, b, Order("Single"));
        scene.reset();
        a.set_position(Point_3D_impl(0, 1, 0), false);
        model.reset();
        // The model goes first: its drawings leave the view empty.
        Scene kept;
        Own<Model> other = model_in({&kept});
        add(other(), "C", 0, 0, 0);
        other.reset();
        CX_CHECK(kept.object_node().child_count() == 0);
    }
};

static Visual_drawings_test visual_drawings_test;

} // namespace CX
