// Bond orders by word and letter, bonds between atoms: neighbour lists, states derived from the
// atoms, cloning and deletion.
#include "core/id.h"
#include "core/own.h"
#include "model/atom_impl.h"
#include "model/bond.h"
#include "testing/expected_flaw.h"
#include "testing/test.h"

namespace CX
{

namespace
{

// A drawing that counts what the bond asks of it.
class Counting_visual_bond : public Visual_bond
{
public:
    explicit Counting_visual_bond(Bond_kit& kit) : kit_(&kit) {}
    // The copy belongs to the kit it is given and counts from zero, so work on a cloned bond never
    // shows in the counts of the original drawing.
    Visual_bond* clone(Bond_kit& kit) const override { return new Counting_visual_bond(kit); }
    const Bond_kit& kit() const override { return *kit_; }
    Bond_kit& kit() override { return *kit_; }
    void show(bool) override {}
    void renew_view() override { ++colors; }
    void renew_position() override { ++positions; }
    void update() override {}
    // Counts as both a colour and a position renewal, which lets the tests tell a full renewal
    // from a mere change of colour.
    void renew() override
    {
        ++colors;
        ++positions;
    }
    void set_color(int, int, int) override {}
    void set_type(const Visual_style&) override {}

    int colors = 0;
    int positions = 0;

private:
    Bond_kit* kit_;
};

// Compares just the start of the message, so text that follows the phrase does not matter. The
// operation is a plain function pointer, so the lambdas passed in cannot capture anything.
bool raises_no_such_bond_type(void (*operation)())
{
    return starts_with(flaw_message(operation), "No such bond type.");
}

} // namespace

class Bond_test : public Test
{
public:
    Bond_test() : Test("correctness") {}

    void run() override
    {
        orders();
        end_sub_test();
        neighbour_lists();
        end_sub_test();
        states_and_clones();
        end_sub_test();
    }

private:
    // Checks that number, word and letter name the same order in every direction, then the
    // spellings that must be refused.
    void orders()
    {
        const char* words[] = {"No",       "Aromatic", "Single",  "Double", "Triple",  "Quadruple", "Quintuple",
                               "Sextuple", "Septuple", "Octuple", "Amide",  "Unknown", "Dummy"};
        const char letters[] = "nasdt45678muy";
        // Orders run from -1 to 11, so both tables are read at value + 1: order 4 is at index 5,
        // "Quadruple" and '4'; order 9 is at index 10, "Amide" and 'm'.
        for (int value = -1; value <= 11; ++value) {
            const Order order(value);
            CX_CHECK_MSG(words[value + 1], Text(order.name()) == words[value + 1]);
            CX_CHECK_MSG(words[value + 1], order.letter() == letters[value + 1]);
            CX_CHECK_MSG(words[value + 1], Order(words[value + 1]) == order && Order(letters[value + 1]) == order);
        }
        // A text of one character is read as a letter, and letters are accepted in either case;
        // whole words are not, so "single" is refused below.
        CX_CHECK(Order("S") == Order(1) && Order('S') == Order(1) && Order("s") == Order("Single"));
        CX_CHECK(Order('A').value() == 0 && Order('Y').value() == 11 && Order('N').value() == -1);
        CX_CHECK(raises_no_such_bond_type([] { Order("single"); }));
        CX_CHECK(raises_no_such_bond_type([] { Order('x'); }));
        CX_CHECK(raises_no_such_bond_type([] { Order("9"); }));
        CX_CHECK(raises_no_such_bond_type([] { Order(""); }));
        // Numbers outside -1 to 11 must raise by the time a name or letter is asked for; the check
        // does not tell which of the two calls raises.
        CX_CHECK(raises_no_such_bond_type([] { Order(12).name(); }));
        CX_CHECK(raises_no_such_bond_type([] { Order(-2).letter(); }));
    }

    void neighbour_lists()
    {
        // The atoms are declared before the bonds and so outlive them, as they must: a bond's
        // destructor takes entries out of the lists of its atoms.
        Atom_impl c(Element("C")), o(Element("O")), h(Element("H"));
        Own<Default_bond> co(new Default_bond(c, o, Order("Double")));
        // The carbon is the second atom here, yet it lists h after o: its lists follow the order
        // in which bonds are made, not the place of the atom in the bond.
        Own<Default_bond> ch(new Default_bond(h, c, Order('s')));
        CX_CHECK(co().atom_count() == 2 && &co().atom(0) == &c && &co().atom(1) == &o);
        CX_CHECK(c.bound_count() == 2 && &c.bound(0) == &o && &c.bound(1) == &h);
        CX_CHECK(&c.bond(0) == &co() && &c.bond(1) == &ch() && &h.bond(0) == &ch());
        CX_CHECK(co().order() == Order(2) && co().id() != ch().id());
        // Removing the first entry moves h and its bond down to index 0 together; neighbour i and
        // bond i must go on belonging to each other.
        co.reset();
        CX_CHECK_MSG("deleting a bond leaves both atoms one neighbour fewer",
                     c.bound_count() == 1 && o.bound_count() == 0 && &c.bound(0) == &h && &c.bond(0) == &ch());
        CX_CHECK(c.invariant() && o.invariant() && h.invariant());
        Default_bond prototype;
        CX_CHECK(prototype.atom_count() == 0 && prototype.order() == Order(1) && !prototype.is_backbone());
    }

    void states_and_clones()
    {
        Atom_impl a(Element("C")), b(Element("C")), c(Element("N")), d(Element("C"));
        Default_bond ab(a, b, Order(1));
        // The kit owns the drawing once it is added; this pointer just reads the counters and is
        // valid while ab holds the drawing.
        auto* drawing = new Counting_visual_bond(ab.kit());
        ab.kit().add_visual_bond(drawing);
        a.kit().select(true);
        b.kit().select(true);
        // Nobody has selected the bond itself: its state comes from the two atoms, and each atom's
        // selection has renewed the drawing's colour once.
        CX_CHECK(ab.kit().is_selected() && drawing->colors == 2);
        b.kit().select(false);
        CX_CHECK(!ab.kit().is_selected());
        // Both atoms are selected again, so that the next check proves the bond deselects each of
        // them and not a alone.
        b.kit().select(true);
        ab.kit().select(false);
        CX_CHECK_MSG("deselecting the bond deselects both atoms", !a.kit().is_selected() && !b.kit().is_selected());
        a.kit().set_frozen(true);
        CX_CHECK(!ab.kit().is_frozen());
        b.kit().set_frozen(true);
        CX_CHECK(ab.kit().is_frozen());
        a.set_x(1);
        // A count of exactly 1 also demands that the selecting and freezing above left the
        // position alone.
        CX_CHECK_MSG("moving an atom moves its bonds", drawing->positions == 1);

        // The cast makes the call through the Bond interface, where virtual dispatch still yields
        // a Default_bond. The clone takes its order from the argument, 3 for 't', and not from ab.
        Own<Bond> cd(static_cast<Bond&>(ab).clone(c, d, Order('t')));
        CX_CHECK(cd().id() != ab.id() && cd().order() == Order(3) && &cd().atom(0) == &c);
        CX_CHECK(cd().kit().visual_bonds().is_empty() == false && c.bound_with(d, nullptr));
        Own<Bond> prototype(static_cast<Bond&>(ab).clone());
        CX_CHECK(prototype().atom_count() == 0 && prototype().order() == Order(1));
        ab.set_order(Order(0));
        // The position count goes from 1 to 2, so a new order must renew the drawing's position as
        // well.
        CX_CHECK(ab.order() == Order("Aromatic") && drawing->positions == 2);
    }
};

namespace
{
Bond_test bond_test;
}

} // namespace CX
