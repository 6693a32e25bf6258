// The model: copies and replicas, merging, the erase pass, lookups and the hints it sends.
#include "model/model.h"

#include <functional>
#include <memory>
#include <numbers>

#include "core/prototype_repository.h"
#include "model/atom_impl.h"
#include "model/atom_kit.h"
#include "model/joint.h"
#include "model/molecule.h"
#include "model/residue.h"
#include "model/test_support/hint_log.h"
#include "testing/test.h"

namespace CX
{

// Each group builds its own models, so none depends on what another left behind. Hint_log::attach
// returns a list that goes on filling with the hints the model sends, and the groups attach it
// after building so that only the operation under test is logged.
class Model_test : public Test
{
public:
    Model_test() : Test("correctness") {}

    void run() override
    {
        clone_copies_objects_and_numbers_the_source();
        end_sub_test();
        replicate_appends_copies();
        end_sub_test();
        erase_pass_leaves_nothing_dangling();
        end_sub_test();
        remove_atom_goes_through_the_erase_pass();
        end_sub_test();
        merging();
        end_sub_test();
        lookups_and_failures();
        end_sub_test();
        moves_and_clear();
        end_sub_test();
    }

private:
    // A water-like molecule O(0) H(1) H(2) with bonds O-H of orders Single and Double, one
    // residue with a joint over the three atoms, detected as one molecule; plus a lone argon.
    static Own<Model> small_model()
    {
        Own<Model> model(prototype<Model>().clone());
        const char* symbols[] = {"O", "H", "H", "Ar"};
        for (int i = 0; i < 4; ++i) {
            Atom* atom = new Atom_impl(Element(symbols[i]));
            // Atom i sits at (i, 2 i, 0), so no two positions agree and a mixed-up copy shows in
            // the distance check. The group on moves relies on atom 1 starting at x = 1.
            atom->set_position_raw(i, 2 * i, 0);
            model().add_atom(atom);
        }
        model().add_bond(new Default_bond(model().atom(0), model().atom(1), Order(1)));
        model().add_bond(new Default_bond(model().atom(0), model().atom(2), Order(2)));
        // The oxygen is the middle argument and so becomes atom_2. The pointer is kept because the
        // residue must list this same joint, not another one.
        auto* joint = new Joint(model().atom(1), model().atom(0), model().atom(2));
        model().add_joint(joint);
        Residue* residue = prototype<Residue>().clone();
        model().add_residue(residue);
        residue->set_name("HOH");
        for (int i = 0; i < 3; ++i)
            residue->add_atom(model().atom(i));
        residue->add_joint(*joint);
        // Runs after the bonds are in place, since they decide what belongs together: O, H and H
        // become molecule 0 and the unbonded argon molecule 1.
        model().detect_molecules();
        return model;
    }

    void clone_copies_objects_and_numbers_the_source()
    {
        Own<Model> source = small_model();
        Own<Model> copy(source().clone());
        CX_CHECK(source().molecule_count() == 2);
        // Cloning also writes to the source: its molecules take their index as name and number,
        // while those of the copy read "-" and -1.
        CX_CHECK(source().molecule(0).name() == Text("0") && source().molecule(0).number() == 0);
        CX_CHECK(source().molecule(1).name() == Text("1") && source().molecule(1).number() == 1);
        CX_CHECK(copy().molecule_count() == 2 && copy().molecule(1).name() == Text("-") &&
                 copy().molecule(1).number() == -1);
        CX_CHECK(copy().atom_count() == 4 && copy().bond_count() == 2 && copy().joint_count() == 1 &&
                 copy().residue_count() == 1);
        for (int i = 0; i < 4; ++i) {
            // Different addresses with equal contents show that the atoms were really copied.
            CX_CHECK(&copy().atom(i) != &source().atom(i));
            CX_CHECK(copy().atom(i).element() == source().atom(i).element());
            CX_CHECK(copy().atom(i).position().distance(source().atom(i).position()) == 0);
        }
        // The copied bond must join the copy's atoms at the same indices; pointers into the source
        // would dangle once the source is gone.
        CX_CHECK(&copy().bond(1).atom(0) == &copy().atom(0) && &copy().bond(1).atom(1) == &copy().atom(2));
        CX_CHECK(copy().bond(1).order() == Order(2));
        CX_CHECK(source().joint(0).local_id == Text("0") && copy().joint(0).local_id == Text("0"));
        CX_CHECK(copy().joint(0).atom_2 == &copy().atom(0));
        Residue& residue = copy().residue(0);
        CX_CHECK(residue.name() == Text("HOH") && residue.atom_count() == 3 && &residue.atom(2) == &copy().atom(2));
        CX_CHECK(residue.joint_count() == 1 && &residue.joint(0) == &copy().joint(0));
        CX_CHECK(copy().molecule(0).atom_count() == 3 && copy().molecule(0).residue_count() == 1 &&
                 &copy().molecule(0).residue(0) == &residue);
        // The links back from atoms to molecules must be remade as well.
        CX_CHECK(copy().atom(3).kit().molecule() == &copy().molecule(1));
    }

    void replicate_appends_copies()
    {
        Own<Model> model(prototype<Model>().clone());
        for (int i = 0; i < 3; ++i)
            model().add_atom(new Atom_impl(Element("C")));
        model().add_bond(new Default_bond(model().atom(0), model().atom(1), Order(3)));
        model().add_joint(new Joint(model().atom(0), model().atom(1), model().atom(2)));
        std::vector<int>& hints = Hint_log::attach(model());
        Arbitrary_atom_group collector;
        // Two copies of three atoms give 3 + 2 * 3 = 9 atoms, and the one bond and one joint each
        // become 1 + 2 = 3.
        model().replicate(2, &collector);
        CX_CHECK(model().atom_count() == 9 && model().bond_count() == 3 && model().joint_count() == 3);
        // The copied joints read "0" and "1" while the source's also reads "0", so a local ID need
        // not be unique after replicate.
        CX_CHECK(model().joint(0).local_id == Text("0") && model().joint(1).local_id == Text("0") &&
                 model().joint(2).local_id == Text("1"));
        // The collector receives just the new atoms, the first of them right behind the source's
        // three.
        CX_CHECK(collector.atom_count() == 6 && &collector.atom(0) == &model().atom(3));
        // The second copy starts at index 3 + 3 = 6, so its bond begins there and its joint ends
        // at atom 8.
        CX_CHECK(&model().bond(2).atom(0) == &model().atom(6) && model().bond(2).order() == Order(3));
        CX_CHECK(model().joint(2).atom_3 == &model().atom(8));
        CX_CHECK(model().atom(7).kit().number() == 1); // the copies carry the source's numbers
        CX_CHECK(hints == std::vector<int>{Model_event::structure_changed});

        Own<Model> single(prototype<Model>().clone());
        single().add_atom(new Atom_impl(Element("C")));
        std::vector<int>& single_hints = Hint_log::attach(single());
        // Zero copies and a null collector are both allowed: no atom is added, yet the source is
        // numbered and the hint is still sent.
        single().replicate(0, nullptr);
        CX_CHECK(single().atom_count() == 1 && single().atom(0).kit().number() == 0);
        CX_CHECK(single_hints == std::vector<int>{Model_event::structure_changed});
    }

    void erase_pass_leaves_nothing_dangling()
    {
        Own<Model> model = small_model();
        Atom& oxygen = model().atom(0);
        Atom& hydrogen = model().atom(1);
        // Picked beforehand so that the pass must also drop the atom from the selection, which
        // would otherwise point to an object that is gone.
        model().kit().selection().pick(hydrogen);
        std::vector<int>& hints = Hint_log::attach(model());
        hydrogen.set_erased(true);
        // Marking an atom changes nothing else until this pass runs. The hydrogen takes with it
        // its bond, its places in the residue and the molecule, and the whole joint, which cannot
        // stand on two atoms.
        model().remove_erased();
        CX_CHECK(model().atom_count() == 3 && &model().atom(0) == &oxygen);
        // The second hydrogen has moved from index 2 to 1, so indices taken before a pass do not
        // hold after it, while references to surviving atoms do.
        CX_CHECK(model().bond_count() == 1 && oxygen.bound_count() == 1 && &oxygen.bound(0) == &model().atom(1));
        CX_CHECK(model().joint_count() == 0);
        CX_CHECK(model().residue_count() == 1 && model().residue(0).atom_count() == 2 &&
                 model().residue(0).joint_count() == 0);
        CX_CHECK(model().molecule(0).atom_count() == 2);
        CX_CHECK(model().kit().selection().picked_count() == 0);
        // One hint covers the whole pass, however many kinds of object it removed.
        CX_CHECK(hints == std::vector<int>{Model_event::structure_changed});

        // A residue and a molecule left without atoms go too.
        model().atom(0).set_erased(true);
        model().atom(1).set_erased(true);
        model().remove_erased();
        // Only the argon and its molecule are left.
        CX_CHECK(model().atom_count() == 1 && model().bond_count() == 0);
        CX_CHECK(model().residue_count() == 0 && model().molecule_count() == 1);

        // An erased molecule takes its atoms with it.
        model().molecule(0).set_erased(true);
        model().remove_erased();
        CX_CHECK(model().atom_count() == 0 && model().molecule_count() == 0);
    }

    void remove_atom_goes_through_the_erase_pass()
    {
        Own<Model> model = small_model();
        Atom& oxygen = model().atom(0);
        std::vector<int>& hints = Hint_log::attach(model());
        // Removal by call must have the same effects as marking the atom and running the pass: the
        // bond and the joint go, and one hint is sent.
        model().remove_atom(model().atom(2));
        CX_CHECK(model().atom_count() == 3 && model().bond_count() == 1 && oxygen.bound_count() == 1);
        CX_CHECK(model().joint_count() == 0 && model().molecule(0).atom_count() == 2);
        CX_CHECK(hints.size() == 1);

        // Belongs to no model, so its removal must throw before anything changes; the atom count
        // and the number of hints stay as they were.
        Atom_impl stranger(Element("C"));
        bool refused = false;
        try {
            model().remove_atom(stranger);
        } catch (const Flaw& flaw) {
            refused = Text(flaw.message()).size() > 0;
        }
        CX_CHECK(refused && model().atom_count() == 3 && hints.size() == 1);

        // An atom that asks its owner to forget it leaves the same way.
        model().atom(1).forget_everywhere();
        // Atom 1 was the remaining hydrogen, so the last bond goes with it and the oxygen and the
        // argon stay.
        CX_CHECK(model().atom_count() == 2 && model().bond_count() == 0 && oxygen.bound_count() == 0);
    }

    void merging()
    {
        Own<Model> model = small_model();
        Own<Model> other = small_model();
        // Taken before the merge to show that the atoms themselves change models and are not
        // copied. The four atoms already present put this one at index 4.
        Atom* first_of_other = &other().atom(0);
        std::vector<int>& hints = Hint_log::attach(model());
        model().add(other());
        CX_CHECK(model().atom_count() == 8 && model().bond_count() == 4 && model().molecule_count() == 4 &&
                 model().residue_count() == 2 && model().joint_count() == 2);
        CX_CHECK(&model().atom(4) == first_of_other);
        CX_CHECK(other().atom_count() == 0 && other().bond_count() == 0 && other().molecule_count() == 0);
        CX_CHECK(hints == std::vector<int>{Model_event::structure_changed});
        // The merged atoms belong to this model now: it removes them with their bonds.
        first_of_other->forget_everywhere();
        // The oxygen carried two of the four bonds, so 8 - 1 = 7 atoms and 4 - 2 = 2 bonds remain.
        CX_CHECK(model().atom_count() == 7 && model().bond_count() == 2);

        Own<Model> empty(prototype<Model>().clone());
        hints.clear();
        // An empty model adds nothing, yet the merge still sends its one hint.
        model().add(empty());
        CX_CHECK(model().atom_count() == 7 && hints.size() == 1);
    }

    void lookups_and_failures()
    {
        Own<Model> model = small_model();
        CX_CHECK(&model().atom_by_id(model().atom(2).id()) == &model().atom(2));
        model().joint(0).local_id = "J1";
        CX_CHECK(&model().joint_by_local_id("J1") == &model().joint(0));
        // Never added to the model, so its ID must be found by neither lookup.
        Atom_impl stranger(Element("C"));
        std::vector<int>& hints = Hint_log::attach(model());
        // The operation must throw a Flaw whose text begins with message, and hints lists what the
        // model sends on the way.
        struct Case {
            std::function<void()> operation;
            const char* message;
            std::vector<int> hints;
        };
        // The const reference selects the const overload of atom_by_id, which the table expects to
        // send a hint before it fails, unlike the other overload.
        const Model& constant = model();
        const Case cases[] = {
            {[&] { model().atom_by_id(stranger.id()); }, "No atom with such ID.", {}},
            {[&] { constant.atom_by_id(stranger.id()); }, "No atom with such ID.", {Model_event::positions_changed}},
            {[&] { model().joint_by_local_id("7"); }, "No joint with local ID '7'.", {}},
            {[&] { model().unfinished_operation(); }, "Fix me", {}},
        };
        for (const Case& c : cases) {
            // All cases share one log, so each must start with it empty.
            hints.clear();
            // Stays empty when nothing is thrown, and the case then fails on length.
            Text message;
            try {
                c.operation();
            } catch (const Flaw& flaw) {
                message = flaw.message();
            }
            const Text expected(c.message);
            // Strictly longer, because each message must go on after the expected beginning.
            bool starts = message.size() > expected.size();
            // The flag ends the loop at the first difference and keeps it from indexing a message
            // that is too short.
            for (int i = 0; starts && i < expected.size(); ++i)
                starts = message[i] == expected[i];
            CX_CHECK_MSG(expected, starts);
            CX_CHECK_MSG(expected, hints == c.hints);
        }
    }

    void moves_and_clear()
    {
        Own<Model> model = small_model();
        std::vector<int>& hints = Hint_log::attach(model());
        // Atom 1 goes from x = 1 to x = 2.
        model().move(Vector_3D_impl(1, 0, 0));
        CX_CHECK_EQUAL(2, model().atom(1).x(), 1e-12);
        // Half a turn about the z axis through the origin maps x to -x, so 2 becomes -2; the
        // tolerance takes up the rounding of pi.
        model().rotate(Vector_3D_impl(0, 0, 1), Point_3D_impl(0, 0, 0), std::numbers::pi);
        CX_CHECK_EQUAL(-2, model().atom(1).x(), 1e-12);
        // Gives clear() a selection to empty along with the objects.
        model().kit().selection().pick(model().atom(0));
        model().clear();
        CX_CHECK(model().atom_count() == 0 && model().bond_count() == 0 && model().molecule_count() == 0 &&
                 model().residue_count() == 0 && model().joint_count() == 0);
        CX_CHECK(model().kit().selection().picked_count() == 0);
        // One hint for each of move, rotate and clear, in the order of the calls; the pick in
        // between adds none.
        CX_CHECK((hints == std::vector<int>{Model_event::positions_changed, Model_event::positions_changed,
                                            Model_event::structure_changed}));
    }
};

namespace
{
Model_test model_test;
}

} // namespace CX
