// Selection and picking: the queue's maximum, bonds, the pick observers, and the kinds of
// molecules of a model.
#include "model/selection.h"

#include "core/prototype_repository.h"
#include "model/atom_impl.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/molecular_sequence.h"
#include "model/molecule.h"
#include "testing/test.h"

namespace CX
{

// The pick maximum and the observers are shared by every selection in the process, so picking()
// must put both back before it ends.
class Selection_test : public Test
{
public:
    Selection_test() : Test("correctness") {}

    void run() override
    {
        picking();
        end_sub_test();
        selecting();
        end_sub_test();
        kinds_of_molecules();
        end_sub_test();
    }

private:
    class Pick_counter : public Command_1<Atom&>
    {
    public:
        // Keeps a pointer to the caller's counter, which must outlive the time the observer is
        // registered.
        explicit Pick_counter(int& count) : count_(&count) {}
        void execute(Atom&) override { ++*count_; }

    private:
        int* count_;
    };

    // A model of n unbonded carbon atoms, cloned from the registered prototype; the caller owns it
    // through the returned handle.
    static Own<Model> carbons(int n)
    {
        Own<Model> model(prototype<Model>().clone());
        for (int i = 0; i < n; ++i)
            model().add_atom(new Atom_impl(Element("C")));
        return model;
    }

    void picking()
    {
        Own<Model> model = carbons(5);
        Selection& selection = model().kit().selection();
        int picks = 0;
        // A bare pointer, because watch_picking takes the observer over; it is kept only to name
        // the observer when removing it.
        auto* counter = new Pick_counter(picks);
        Selection::watch_picking(counter, true);
        const int old_max = Selection::set_max_picked(3);
        // Atoms 0 to 3 are picked with room for three, so atom 0 falls out and picked(0) is atom
        // 1. The observer is told of picks and not of drops, hence a count of 4.
        for (int i = 0; i < 4; ++i)
            selection.pick(model().atom(i));
        CX_CHECK(selection.picked_count() == 3 && &selection.picked(0) == &model().atom(1));
        CX_CHECK(!model().atom(0).kit().is_picked() && model().atom(3).kit().is_picked());
        CX_CHECK(picks == 4);
        Selection::set_max_picked(1);
        // The lowered maximum takes effect here: the queue 1, 2, 3, 4 is cut down to atom 4.
        selection.pick(model().atom(4));
        CX_CHECK(selection.picked_count() == 1 && !model().atom(3).kit().is_picked());

        model().add_bond(new Default_bond(model().atom(0), model().atom(1), Order(2)));
        // Two atoms are queued although the maximum is 1. Only the atoms were flagged, so the
        // bond's picked state has to follow from them.
        selection.pick(model().bond(0));
        CX_CHECK(selection.picked_count() == 2 && model().bond(0).kit().is_picked());
        CX_CHECK(!model().atom(4).kit().is_picked());
        selection.unpick_all();
        CX_CHECK(selection.picked_count() == 0 && !model().atom(0).kit().is_picked());

        // Deletes the counter; the pointer must not be used after this.
        Selection::watch_picking(counter, false);
        bool refused = false;
        // May stand on the stack because it is never added, so nothing takes it over; removing it
        // must raise a Flaw.
        Pick_counter stranger(picks);
        try {
            Selection::watch_picking(&stranger, false);
        } catch (const Flaw&) {
            refused = true;
        }
        CX_CHECK(refused);
        // Restores the old maximum and checks in the same call that the previous value was the 1
        // set above.
        CX_CHECK(Selection::set_max_picked(old_max) == 1);
    }

    void selecting()
    {
        Own<Model> model = carbons(3);
        Selection& selection = model().kit().selection();
        const int changes = selection.change_count();
        selection.select(model().atom(0), true);
        // Atom 0 goes off, atoms 1 and 2 go on.
        selection.invert();
        CX_CHECK(!model().atom(0).kit().is_selected() && model().atom(1).kit().is_selected());
        model().add_bond(new Default_bond(model().atom(1), model().atom(2), Order(1)));
        // Nobody selected the new bond: it counts as selected because both its atoms are.
        CX_CHECK(model().bond(0).kit().is_selected());
        // Works the other way too, as deselecting the bond deselects its atoms.
        selection.select(model().bond(0), false);
        CX_CHECK(!model().atom(2).kit().is_selected());
        selection.pick(model().atom(0));
        selection.select(model().atom(2), true);
        selection.clear();
        CX_CHECK(!model().atom(2).kit().is_selected() && selection.picked_count() == 0);
        // The five are three select calls, one invert and one clear; pick does not count.
        CX_CHECK(selection.change_count() == changes + 5);
    }

    // Waters in any order form one kind; the same atoms listed in another order form another.
    void kinds_of_molecules()
    {
        Own<Model> model(prototype<Model>().clone());
        // Adds the atoms in the given order and then bonds the oxygen to the other two, so only
        // the listing order differs between waters.
        auto water = [&](std::initializer_list<const char*> order) {
            std::vector<Atom*> atoms;
            for (const char* symbol : order) {
                atoms.push_back(new Atom_impl(Element(symbol)));
                model().add_atom(atoms.back());
            }
            // Finds the oxygen in first or second place only: "O H H" gives 0 and "H O H" gives 1.
            // An order with the oxygen last would be bonded wrongly.
            const int o = order.begin()[0][0] == 'O' ? 0 : 1;
            for (int i = 0; i < 3; ++i)
                if (i != o)
                    model().add_bond(new Default_bond(*atoms[o], *atoms[i], Order(1)));
        };
        water({"O", "H", "H"});
        water({"H", "O", "H"});
        water({"O", "H", "H"});
        Atom* argon = new Atom_impl(Element("Ar"));
        model().add_atom(argon);
        // Must come before the kinds are built, since they group the molecules found here: three
        // waters and the argon atom.
        model().detect_molecules();
        std::unique_ptr<Molecular_sequence> kinds(Molecular_sequence::create(model()));
        kinds->build();
        CX_CHECK(kinds->type_count() == 3);
        // Molecules 0 and 2 share the order O, H, H, so the second member of kind 0 is molecule 2
        // of the model.
        CX_CHECK(kinds->type(0).molecule_count() == 2 && &kinds->type(0).molecule(1) == &model().molecule(2));
        CX_CHECK(kinds->type(1).molecule_count() == 1 && kinds->type(2).molecule_count() == 1);
        // A second build must start afresh and not add the kinds again.
        kinds->build();
        CX_CHECK(kinds->type_count() == 3);
    }
};

namespace
{
Selection_test selection_test;
}

} // namespace CX
