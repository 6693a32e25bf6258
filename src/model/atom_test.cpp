// Atoms: comments, charges and masses under the process-wide switches, element changes,
// notifications, rotation, neighbour lists, the lifecycle and numbering.
#include "core/id.h"
#include "core/own.h"
#include "core/prototype_repository.h"
#include "model/atom_group.h"
#include "model/atom_impl.h"
#include "model/atom_settings.h"
#include "model/atom_types.h"
#include "model/bond.h"
#include "testing/expected_flaw.h"
#include "testing/test.h"

#include <cmath>
#include <memory>
#include <numbers>

namespace CX
{

namespace
{

// A drawing that counts what the atom asks of it.
class Counting_visual_atom : public Visual_atom
{
public:
    explicit Counting_visual_atom(Atom_kit& kit, int& clones) : kit_(&kit), clones_(&clones) {}
    const Atom_kit& kit() const override { return *kit_; }
    Atom_kit& kit() override { return *kit_; }
    void show(bool) override {}
    Visual_atom* clone(Atom_kit& kit) const override
    {
        // The clone is handed the same counter, so a test can count copies that the atom makes by
        // itself.
        ++*clones_;
        return new Counting_visual_atom(kit, *clones_);
    }
    void set_color(int, int, int) override {}
    void set_level_of_details(int) override {}
    void renew_color() override { ++colors; }
    void renew_position() override { ++positions; }
    void update() override {}
    void renew() override {}
    void set_type(const Visual_style&) override {}

    // These counts belong to one drawing: a clone starts again at zero, whatever its source had
    // counted.
    int colors = 0;
    int positions = 0;

private:
    Atom_kit* kit_;
    int* clones_;
};

// Counts the runs of a command list.
class Counter : public Command
{
public:
    // The count lives outside the command because the observer list owns the command; the test
    // keeps only the integer to read.
    explicit Counter(int& count) : count_(&count) {}
    void execute() override { ++*count_; }

private:
    int* count_;
};

// A fine-type table of a few types with their readable names ("Name"), some without one.
class Few_fine_types : public Fine_type_names
{
public:
    int index(const char* name) const override
    {
        // Row 0 is "-", so looking that up gives index 0, which the kit takes as having no fine
        // type.
        for (int i = 0; i < count; ++i)
            if (Text(name) == types[i].name)
                return i;
        CX_FLAW(Text("No Fine_type - ") + name);
    }
    const char* name(int index) const override { return types[index].name; }
    // The convention is ignored: the readable name is returned whatever naming is asked for.
    const char* name_in(int index, const char*) const override { return types[index].readable; }

private:
    struct Type {
        const char* name;
        const char* readable;
    };
    // Bounds the search in index. It must equal the number of rows, since a larger count would add
    // rows whose name is null.
    static constexpr int count = 7;
    static constexpr Type types[count] = {{"-", nullptr},  {"CA", "C_alpha"}, {"CH3_Ac", "C_alpha"}, {"C4'", "C4'"},
                                          {"H4'", "H_4'"}, {"CB", nullptr},   {"CG", "C_gamma"}};
};

} // namespace

// Checks atoms, their kits and their bonds in independent sub-tests, each of which builds the
// atoms it needs. Within a sub-test the checks build on the state left by the lines before, so
// their order matters. The installed fine-type table is shared by the whole process; the one
// sub-test that replaces it puts the earlier table back.
class Atom_test : public Test
{
public:
    Atom_test() : Test("correctness") {}

    void run() override
    {
        comments_and_types();
        end_sub_test();
        backbone_by_fine_types();
        end_sub_test();
        charges_and_masses();
        end_sub_test();
        element_change_and_notifications();
        end_sub_test();
        dynamics_state();
        end_sub_test();
        rotation();
        end_sub_test();
        neighbours();
        end_sub_test();
        lifecycle_and_numbering();
        end_sub_test();
        registered_prototypes();
        end_sub_test();
    }

private:
    void comments_and_types()
    {
        Atom_impl atom(Element("N"));
        CX_CHECK(!atom.has_comment() && atom.kit().number() == -1);
        // A lone dash has to read as no comment, just as an atom without any does.
        atom.set_comment("-");
        CX_CHECK(!atom.has_comment());
        atom.set_comment("amide N");
        CX_CHECK(atom.has_comment() && atom.comment() == "amide N");
        CX_CHECK(!atom.kit().has_mm_type() && atom.kit().mm_type() == "");
        // The text is stored as given, and has_mm_type still answers false because it tests for
        // blank text and not for empty text.
        atom.kit().set_mm_type(" \t\n");
        CX_CHECK_MSG("blanks are no type", !atom.kit().has_mm_type());
        atom.kit().set_mm_type("NQ");
        // Without a force field's table the name is kept as text.
        CX_CHECK(atom.kit().has_mm_type() && atom.kit().mm_type() == "NQ");
        atom.kit().clear_mm_type();
        CX_CHECK(!atom.kit().has_mm_type());
        CX_CHECK(!atom.kit().has_fine_type() && Text(atom.kit().fine_type()) == "-");
        // The lookup throws before the assignment in set_fine_type, so the index keeps its 0.
        CX_CHECK_MSG("unknown fine type", starts_with(flaw_message([&atom] { atom.kit().set_fine_type("N_amide"); }),
                                                      "No Fine_type - N_amide") &&
                                              !atom.kit().has_fine_type());
        // A backbone atom by its PDB name; by its HyperChem name.
        CX_CHECK(!atom.is_backbone());
        // The first call of hyperchem makes the record, so no setter is needed before it.
        atom.kit().hyperchem().set_name("CA");
        CX_CHECK(atom.is_backbone());
        // The HyperChem record, whose name is "CA", is dropped first so that the PDB name alone
        // decides the checks that follow.
        atom.kit().set_hyperchem_attributes(nullptr);
        atom.kit().set_pdb_attributes(new Pdb_attributes);
        atom.kit().pdb().set_name("N");
        CX_CHECK(atom.is_backbone());
        atom.kit().pdb().set_name("CB");
        CX_CHECK(!atom.is_backbone());
    }

    void backbone_by_fine_types()
    {
        // Static because installing stores only the address, and installed tables must live until
        // the end of the program.
        static Few_fine_types fine_types;
        // Taken before the install, this refers to the table in force until now, be it an
        // installed one or the null table.
        Fine_type_names& previous = fine_type_names();
        install_fine_type_names(fine_types);
        struct Case {
            const char* fine_type;
            const char* pdb_name;
            bool backbone;
        };
        // The two names in a row mostly point to different answers, so a row shows which one
        // decides. In the first, "CA" reads "C_alpha" and makes a backbone atom although the PDB
        // name is "CB"; in the second, the same readable name must not do so for the cap type.
        const Case cases[] = {
            {"CA", "CB", true},      // a backbone name wins over the PDB name
            {"CH3_Ac", "CA", false}, // cap groups are never backbone
            {"C4'", "C5", true},     // sugar atoms of nucleic acids
            {"H4'", "N", true},      // hydrogens leave it to the PDB name
            {"H4'", "H4'", false},   //
            {"CB", "C", true},       // a type without a readable name, too
            {"CG", "CG", false},     //
        };
        for (const Case& c : cases) {
            Atom_impl atom(Element("C"));
            // The name is resolved at once through the table just installed and only its index is
            // kept: "CH3_Ac" becomes 2, "CG" becomes 6.
            atom.kit().set_fine_type(c.fine_type);
            atom.kit().set_pdb_attributes(new Pdb_attributes);
            atom.kit().pdb().set_name(c.pdb_name);
            CX_CHECK_MSG(Text(c.fine_type) + " named " + c.pdb_name, atom.is_backbone() == c.backbone);
        }
        // If no table was installed before, this installs the null table itself, which gives the
        // same answers as an empty slot.
        install_fine_type_names(previous);
    }

    void charges_and_masses()
    {
        Atom_impl hydrogen(Element("H"));
        hydrogen.set_charge(0.4);
        hydrogen.kit().set_Qint(0.3);
        Atom_settings settings;
        // An exact comparison works here: the reduction is (1 − 1)·0.3 = 0, so nothing is rounded.
        CX_CHECK_MSG("factor 1 leaves the stored charge", hydrogen.charge(settings) == 0.4);
        settings.charge_reduction_factor = 0.5;
        // Half of Qint is taken off: 0.4 − 0.5·0.3 = 0.25, with a tolerance for rounding.
        CX_CHECK_EQUAL(hydrogen.charge(settings), 0.4 - 0.5 * 0.3, 1e-15);
        CX_CHECK(hydrogen.own_charge() == 0.4);
        // A copy carries the same charge under any factor.
        const std::unique_ptr<Atom_impl> copy(hydrogen.clone());
        // The copy must carry Qint as well as the charge; without it the reduced charge would be
        // 0.4 and not 0.25.
        CX_CHECK(copy->own_charge() == 0.4 && copy->charge(settings) == hydrogen.charge(settings));

        CX_CHECK(hydrogen.mass(settings) == 1.007947 && hydrogen.own_mass() == 1.007947);
        settings.minimum_mass_on = true;
        // The default minimum of 3.0 lifts hydrogen's mass in the settings' view only; own_mass
        // knows nothing of the settings.
        CX_CHECK(hydrogen.mass(settings) == 3.0 && hydrogen.own_mass() == 1.007947);
        Atom_impl carbon(Element("C"));
        CX_CHECK_MSG("heavier atoms keep their mass", carbon.mass(settings) == 12.011);
        // The override replaces the element's mass first and the minimum applies to the result. So
        // 2.014 is still raised to 3.0, but stands once the minimum is lowered to 2.0.
        hydrogen.kit().set_mass(2.014);
        CX_CHECK(hydrogen.own_mass() == 2.014 && hydrogen.mass(settings) == 3.0);
        settings.minimum_mass = 2.0;
        CX_CHECK(hydrogen.mass(settings) == 2.014);
    }

    void element_change_and_notifications()
    {
        Atom_impl atom(Element("C"));
        int moves = 0, charges = 0, elements = 0, clones = 0;
        atom.kit().move_commands().add(new Counter(moves));
        atom.kit().charge_commands().add(new Counter(charges));
        atom.kit().element_commands().add(new Counter(elements));
        // The atom's kit owns the drawing; this pointer only reads its counters and is valid while
        // the atom lives.
        auto* drawing = new Counting_visual_atom(atom.kit(), clones);
        atom.kit().add_visual_atom(drawing);
        // Both format records are made here so that the element change has something to drop.
        atom.kit().set_pdb_attributes(new Pdb_attributes);
        atom.kit().hyperchem();

        atom.set_element(Element("Si"));
        CX_CHECK(atom.element() == 14 && elements == 1);
        CX_CHECK_MSG("a new element drops the format records",
                     !atom.kit().has_pdb_attributes() && !atom.kit().has_hyperchem_attributes());
        atom.set_charge(-0.2);
        CX_CHECK(charges == 1);
        // Each coordinate setter is a move of its own, so three calls run the move command three
        // times and renew the drawing's position three times.
        atom.set_x(1);
        atom.set_y(2);
        atom.set_z(3);
        CX_CHECK(moves == 3 && drawing->positions == 3);
        // The flag true makes the shift silent. The raw position set next overwrites its result,
        // so the later checks start from (5, 5, 5).
        atom.shift(Vector_3D_impl(1, 1, 1), true);
        atom.set_position_raw(5, 5, 5);
        CX_CHECK_MSG("silent moves notify nobody", moves == 3 && drawing->positions == 3);
        // With the flag false the shift notifies: moves goes from 3 to 4, and x from 5 to 6.
        atom.shift(Vector_3D_impl(1, 0, 0), false);
        CX_CHECK(moves == 4 && atom.x() == 6);
        atom.kit().select(true);
        atom.kit().pick(true);
        atom.kit().set_frozen(true);
        // select, pick and set_frozen renew the colour once each, which makes three; the fourth
        // renewal comes from the changes further up.
        CX_CHECK(drawing->colors == 4 && atom.kit().is_selected() && atom.kit().is_picked());

        // The copy takes over drawings, frozen state, charge, element and position, while
        // selection and picking stay with the source.
        Own<Atom_impl> copy(atom.clone());
        CX_CHECK(clones == 1 && copy().kit().has_visual_atoms() && copy().kit().is_frozen());
        CX_CHECK(copy().own_charge() == -0.2 && copy().element() == 14 && copy().x() == 6);
        CX_CHECK_MSG("selection is not copied", !copy().kit().is_selected() && !copy().kit().is_picked());
    }

    // Force parts and thermostat chains start at zero, the parts apart from the total, and a
    // clone starts afresh whatever its source held.
    void dynamics_state()
    {
        Atom_impl atom(Element("O"));
        // Asked before any list is touched, because even reading one through its getter allocates
        // all three.
        CX_CHECK(!atom.kit().has_observers());
        bool zero = true;
        // The first force_part call creates the whole dynamics record, so the chains read below
        // come from that same allocation.
        for (int k = 1; k <= 5; ++k)
            zero &= atom.kit().force_part(k).squared_length() == 0;
        for (int array = 0; array < 2; ++array)
            for (const Vector_3D_impl& link : atom.kit().thermostat_chain(array))
                zero &= link.squared_length() == 0;
        CX_CHECK_MSG("zero on first use", zero);
        // Total, part 1 and part 2 get vectors along different axes, so a write that lands in the
        // wrong place shows up.
        atom.kit().set_force(Vector_3D_impl(1, 0, 0));
        atom.kit().set_force_2(Vector_3D_impl(0, 2, 0));
        atom.kit().add_force_1(Vector_3D_impl(0, 0, 3));
        // The last link of array 1 is set and the same link of array 0 is checked, which shows
        // that the arrays are separate.
        atom.kit().thermostat_chain(1)[2] = Vector_3D_impl(4, 0, 0);
        CX_CHECK(atom.kit().force().x() == 1 && atom.kit().force().y() == 0);
        CX_CHECK(atom.kit().force_part(2).y() == 2 && atom.kit().force_part(1).z() == 3 &&
                 atom.kit().force_part(3).squared_length() == 0);
        CX_CHECK(atom.kit().thermostat_chain(1)[2].x() == 4 && atom.kit().thermostat_chain(0)[2].x() == 0);
        // Asking the copy for a part makes a new zero record of its own, so zeros here mean that
        // nothing came over from the source.
        Own<Atom_impl> copy(atom.clone());
        CX_CHECK_MSG("not copied", copy().kit().force_part(2).squared_length() == 0 &&
                                       copy().kit().thermostat_chain(1)[2].squared_length() == 0);
    }

    void rotation()
    {
        const double pi = std::numbers::pi;
        struct Case {
            const char* what;
            Vector_3D_impl axis;
            Point_3D_impl centre;
            double angle;
            Point_3D_impl expected;
        };
        // The atom starts at (1, 2, 3). A quarter turn about z maps (x, y) to (−y, x), giving (−2,
        // 1, 3); the axis has length 2, so its length must not matter. For the half turn, y lies
        // on the axis at 2 and stays, while z changes sign. A zero axis has no direction and must
        // leave the atom in place.
        const Case cases[] = {
            {"quarter turn about z", {0, 0, 2}, {0, 0, 0}, pi / 2, {-2, 1, 3}},
            {"full turn", {1, 2, 3}, {-1, 4, 0.5}, 2 * pi, {1, 2, 3}},
            {"axis through the atom", {1, 2, 3}, {0, 0, 0}, 1.0, {1, 2, 3}},
            {"half turn about x through (0,2,0)", {5, 0, 0}, {0, 2, 0}, pi, {1, 2, -3}},
            {"zero axis", {0, 0, 0}, {0, 0, 0}, 1.0, {1, 2, 3}},
        };
        for (const Case& c : cases) {
            Atom_impl atom(Element("O"));
            atom.set_position_raw(1, 2, 3);
            atom.rotate(c.axis, c.centre, c.angle, false);
            // The tolerance is needed because pi is rounded, so even a full turn does not return
            // exactly to the start.
            CX_CHECK_MSG(c.what, atom.position().distance(c.expected) < 1e-12);
        }
        Atom_impl atom(Element("O"));
        atom.set_position_raw(1, 0, 0);
        // Unlike rotate, which accepts axes of other lengths, rotate_position must do nothing for
        // this axis of length 1.5.
        atom.rotate_position(Vector_3D_impl(0, 0, 1.5), pi / 2);
        CX_CHECK_MSG("an axis of other than unit length leaves the atom", atom.x() == 1 && atom.y() == 0);
    }

    void neighbours()
    {
        // The atoms are declared before the bonds and so are destroyed after them, as the bond's
        // destructor still calls both of its atoms.
        Atom_impl a(Element("C")), b(Element("O")), c(Element("H")), d(Element("H"));
        Own<Bond> ab(new Default_bond(a, b, Order(2)));
        Own<Bond> ac(new Default_bond(a, c, Order(1)));
        // No list position can be −7, so the value shows whether bound_with wrote to the index.
        int index = -7;
        // The bond to c was made second, so c is at index 1 in a's list, while a is the first and
        // only neighbour of b.
        CX_CHECK(a.bound_with(c, &index) && index == 1);
        CX_CHECK(a.bound_with(b, nullptr) && b.bound_with(a, &index) && index == 0);
        index = -7;
        CX_CHECK(!a.bound_with(d, &index) && index == -7 && a.not_bound_with(d));
        CX_CHECK(&a.bond(1) == &ac() && &a.bound(1) == &c && a.bound_count() == 2);

        // d was never bound, so the removal raises a Flaw and must leave a's two entries and its
        // invariant intact.
        CX_CHECK_MSG("removing an atom that is not bound",
                     starts_with(flaw_message([&] { a.remove_bound_atom(d); }), "No such reference.") &&
                         a.bound_count() == 2 && a.invariant());
        // Deleting the bond runs its destructor, which removes the entries from a and c; the bond
        // to b keeps index 0.
        ac.reset();
        CX_CHECK_MSG("a deleted bond leaves both lists",
                     a.bound_count() == 1 && c.bound_count() == 0 && &a.bound(0) == &b && a.invariant());
    }

    // Models clone the registered atom and bond.
    void registered_prototypes()
    {
        const Atom& atom = prototype<Atom>();
        CX_CHECK(atom.element() == Element("C") && atom.kit().has_hyperchem_attributes());
        const Hyperchem_attributes& hyperchem = atom.kit().hyperchem();
        // These are the values of a record nobody has filled in, and clones of the prototype start
        // from them.
        CX_CHECK(hyperchem.number() == -1 && hyperchem.name() == "-" && hyperchem.type() == "**" &&
                 hyperchem.flags() == "-" && hyperchem.invariant());
        // The clone changes the element but keeps the HyperChem record, unlike set_element, which
        // drops it; it also needs an id of its own.
        Own<Atom> copy(atom.clone(Element("O")));
        CX_CHECK(copy().id() != atom.id() && copy().kit().hyperchem().type() == "**");
        const Bond& bond = prototype<Bond>();
        // The registered bond joins no atoms; a clone gets its two only from the call that makes
        // it.
        CX_CHECK(bond.atom_count() == 0 && bond.order() == Order(1));
        Own<Atom> other(atom.clone());
        Own<Bond> between(bond.clone(copy(), other(), Order('d')));
        CX_CHECK(between().atom_count() == 2 && between().order() == Order(2) && copy().bound_with(other(), nullptr));
        // The cloned record has to look at the cloned atom, whose only bond is the new double one
        // at index 0.
        CX_CHECK_MSG("the HyperChem record reads the orders of the atom's bonds",
                     copy().kit().hyperchem().bond_order(0) == Order(2));
    }

    void lifecycle_and_numbering()
    {
        // Only the addresses of these integers matter: they serve as two distinct owners.
        int owner = 0, stranger = 0;
        // On the heap because the atom ends through die and not by leaving scope; it must not be
        // used after the owner's call below.
        auto* atom = new Atom_impl(Element("C"));
        atom->set_owner(&owner);
        atom->die(&stranger);
        CX_CHECK_MSG("a stranger cannot kill an owned atom", atom->is_alive());
        // Erasing is not dying: the object still exists and can be asked, but no longer counts as
        // alive.
        atom->set_erased(true);
        CX_CHECK(atom->is_erased() && !atom->is_alive());
        atom->die(&owner);

        CX_CHECK(Atom::none().element() == Element() && Atom::none().owner() == nullptr);

        Atom_impl a(Element("C")), b(Element("C")), c(Element("C"));
        Arbitrary_atom_group group;
        // Added in another order than declared, so the numbers 0, 1, 2 for c, a, b can only come
        // from the group's order.
        group.add(c);
        group.add(a);
        group.add(b);
        Atom_numerator numbering(group);
        CX_CHECK(c.kit().number() == 0 && a.kit().number() == 1 && b.kit().number() == 2);
    }
};

namespace
{
Atom_test atom_test;
}

} // namespace CX
