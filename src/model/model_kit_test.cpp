// The model kit: a new kit's state, whether the model changed since it was saved, stripping,
// the rigid body, the view composite, the busy guard, and the panels' following of the current
// model.
#include "model/model_kit.h"

#include <functional>
#include <vector>

#include "core/prototype_repository.h"
#include "model/atom_impl.h"
#include "model/atom_kit.h"
#include "model/builder.h"
#include "model/model.h"
#include "model/model_singleton_view.h"
#include "model/project.h"
#include "model/residue.h"
#include "model/test_support/hint_log.h"
#include "testing/test.h"

namespace CX
{

// Each sub test clones its own models from the registered prototype, so none depends on what
// another left behind. Most checks compare counts or addresses; the last one compares a log of
// calls, which also fixes their order.
class Model_kit_test : public Test
{
public:
    Model_kit_test() : Test("correctness") {}

    void run() override
    {
        new_kit();
        end_sub_test();
        changes_since_saved();
        end_sub_test();
        strip();
        end_sub_test();
        rigid_body_and_views();
        end_sub_test();
        following_the_current_model();
        end_sub_test();
    }

private:
    void new_kit()
    {
        Own<Model> model(prototype<Model>().clone());
        Model_kit& kit = model().kit();
        CX_CHECK(kit.file_name() == Text("New.cxm") && &kit.model() == &model());
        // The box is made on first use, yet a fresh clone already has one, so making the model
        // must have asked for it. Code that takes has_box() as a sign of periodic boundaries would
        // be misled: the type here is "Vacuum".
        CX_CHECK(kit.boundary_conditions().type() == Text("Vacuum") && kit.has_box() && kit.busy == 0);
        CX_CHECK(kit.monitors().size() == 0 && kit.rigid_body().joint_count() == 0);
        CX_CHECK(prototype<Model>().kit().file_name() == Text(""));
        {
            // The guard only decrements, so the count goes 0, 1 and back to 0 when the block
            // closes; without this increment it would end at -1.
            ++kit.busy;
            Busy_guard guard(kit);
        }
        CX_CHECK(kit.busy == 0);
        // The second call must return the same object, otherwise atoms collected through one
        // reference would be missing from the next.
        Arbitrary_atom_group& group = kit.arbitrary_atom_group();
        CX_CHECK(&kit.arbitrary_atom_group() == &group);
    }

    // Each change that a file would keep makes the model changed, however it was made (most of
    // them tell no listener); taking it back makes it unchanged again.
    void changes_since_saved()
    {
        Own<Model> model(prototype<Model>().clone());
        Model_kit& kit = model().kit();
        // No digest exists before the first mark_saved, so this check and the next go by the atom
        // count: 0 atoms is unchanged, 2 atoms is changed.
        CX_CHECK_MSG("A new empty model holds nothing to lose", !kit.changed_since_saved());
        Default_builder build;
        Atom& a = *build.add_atom(model(), Element("C"));
        Atom& b = *build.add_atom(model(), Element("O"));
        CX_CHECK_MSG("A model never saved that holds atoms has changed", kit.changed_since_saved());
        // The bond and the residue are made before mark_saved, so the cases below can alter their
        // contents while the numbers of atoms, bonds and residues stay the same.
        build.add_bond(model(), a, b, Order(1));
        Residue& residue = *build.add_residue(model());
        residue.set_name("ALA");
        kit.mark_saved();
        CX_CHECK(!kit.changed_since_saved());
        struct Case {
            const char* change;
            std::function<void()> make, undo;
        };
        // Each undo must restore exactly the value held at mark_saved, since the digest compares
        // contents and not a history of edits: the charge goes 0, -0.4, 0. The lambdas capture the
        // locals by reference, so the table must not outlive this function. A new case needs a
        // starting value that its undo can set again.
        const Case cases[] = {
            {"position", [&] { a.set_position_raw(0.5, 0, 0); }, [&] { a.set_position_raw(0, 0, 0); }},
            {"charge", [&] { b.set_charge(-0.4); }, [&] { b.set_charge(0); }},
            {"element", [&] { b.set_element(Element("N")); }, [&] { b.set_element(Element("O")); }},
            {"frozen", [&] { a.kit().set_frozen(true); }, [&] { a.kit().set_frozen(false); }},
            {"bond order", [&] { model().bond(0).set_order(Order(2)); }, [&] { model().bond(0).set_order(Order(1)); }},
            {"residue name", [&] { residue.set_name("GLY"); }, [&] { residue.set_name("ALA"); }},
            {"box", [&] { kit.boundary_conditions().set_type("Box"); },
             [&] { kit.boundary_conditions().set_type("Vacuum"); }},
            {"alias", [&] { kit.set_alias("peptide"); }, [&] { kit.set_alias(""); }},
        };
        // One case is made and undone before the next starts, so a failure names a single change;
        // an undo that left a trace would also spoil the later cases.
        for (const Case& c : cases) {
            c.make();
            CX_CHECK_MSG(c.change, kit.changed_since_saved());
            c.undo();
            CX_CHECK_MSG(c.change, !kit.changed_since_saved());
        }
        // This change is not taken back: marking again replaces the earlier digest, and the
        // three-atom model becomes the saved one.
        build.add_atom(model(), Element("H"));
        CX_CHECK(kit.changed_since_saved());
        kit.mark_saved();
        CX_CHECK(!kit.changed_since_saved());
    }

    void strip()
    {
        Own<Model> model(prototype<Model>().clone());
        for (int i = 0; i < 4; ++i)
            model().add_atom(new Atom_impl(Element("C")));
        model().add_bond(new Default_bond(model().atom(0), model().atom(1), Order(1)));
        // Order("Dummy") equals the Order(11) that strip looks for, so this bond is due to go
        // while the one between atoms 0 and 1 stays.
        model().add_bond(new Default_bond(model().atom(2), model().atom(3), Order("Dummy")));
        // The log is attached after the model is built, so the sizes checked below count hints
        // from here on and not those of the additions.
        std::vector<int>& hints = Hint_log::attach(model());
        model().kit().strip(true);
        // No atom has mm type "0" yet, so all 4 stay; only the dummy bond goes, 2 bonds become 1,
        // and one hint is logged.
        CX_CHECK(model().atom_count() == 4 && model().bond_count() == 1 && hints.size() == 1);
        model().atom(1).kit().set_mm_type("0");
        model().kit().strip(true);
        // Atom 1 takes its ordinary bond to atom 0 with it, leaving 3 atoms and no bonds. The
        // total grows from 1 to 2, so losing an atom and its bond together makes one hint, not
        // two.
        CX_CHECK(model().atom_count() == 3 && model().bond_count() == 0 && hints.size() == 2);
        model().kit().strip(true); // nothing left to strip: no hint
        CX_CHECK(model().atom_count() == 3 && hints.size() == 2);
    }

    void rigid_body_and_views()
    {
        Own<Model> model(prototype<Model>().clone());
        Atom_impl a(Element("C")), b(Element("C")), c(Element("C"));
        Rigid_body& body = model().kit().rigid_body();
        body.add_float_joint(new Float_joint(&a, &b, &c, new Arbitrary_atom_group));
        body.add_fixed_joint(new Fixed_joint(new Point_3D_impl(0, 0, 0), new Point_3D_impl(1, 0, 0),
                                             new Point_3D_impl(1, 1, 0), &a, &b, &c, new Arbitrary_atom_group));
        CX_CHECK(body.joint_count() == 2 && body.float_joint_count() == 1 && body.fixed_joint_count() == 1);
        // joint() numbers both kinds in one sequence, so the fixed joint is number 1 there but
        // number 0 among its own kind. The float joint refers to the atom's own position by
        // address and so follows b when it moves, while the fixed joint keeps the points it was
        // given, hence y is 1 for the third.
        CX_CHECK(&body.joint(1) == &body.fixed_joint(0) && body.float_joint(0).position_2 == &b.position());
        CX_CHECK(body.fixed_joint(0).position_3->y() == 1);

        // Without views the composite still renews every atom and bond.
        model().add_atom(new Atom_impl(Element("C")));
        model().kit().views().renew();
        CX_CHECK(!model().kit().views().is_visible() && model().kit().views().view_count() == 0);
    }

    // A project of fixed models whose current model the test switches.
    class Project_of_models : public Project
    {
    public:
        // Following the current model has no need of resources, so a call to either overload ends
        // the test with a Flaw instead of going unnoticed.
        const Project_resources& resources() const override { CX_FLAW("Not used."); }
        Project_resources& resources() override { CX_FLAW("Not used."); }
        int model_count() const override { return int(models.size()); }
        Model& current_model() override { return *models.at(current); }
        void set_current_model(Model*) override {}
        const Model& model(int i) const override { return *models.at(i); }
        Model& model(int i) override { return *models.at(i); }
        // Of the three watch methods only this one keeps its listener, so the size of the list
        // tells how many panels are attached to the project.
        void watch_current(Command_1<Model&>* listener, bool on) override { listeners.add_or_remove(listener, on); }
        void watch_added(Command_1<Model&>*, bool) override {}
        void watch_removed(Command_1<Model&>*, bool) override {}
        void add_model(Model*) override {}
        Model* remove_model(Model*) override { return nullptr; }
        Model* remove_model_at(int) override { return nullptr; }
        void make_current(int i)
        {
            // The index changes before the listeners run, so one that asks for current_model()
            // during the switch already gets the new model.
            current = i;
            execute_each(listeners, *models.at(i));
        }

        // Plain pointers: the test owns the models and must keep them alive as long as the project
        // is used.
        std::vector<Model*> models;
        int current = 0;
        Array_of_own<Command_1<Model&>> listeners;
    };

    class Panel : public Model_singleton_view
    {
    public:
        Panel(Project& project, std::vector<Text>& calls, const Text& name)
            : Model_singleton_view(project), calls_(&calls), name_(name)
        {
        }
        void renew_current_model(Model&) override { calls_->push_back(name_ + Text(" switch")); }
        // The hint is logged by its number, so types_changed gives "a 2" and positions_changed "a
        // 1" for the panel named a.
        void renew(Model_event::Hint hint) override { calls_->push_back(name_ + Text(" ") + Text(int(hint))); }

    private:
        std::vector<Text>* calls_;
        Text name_;
    };

    void following_the_current_model()
    {
        Own<Model> first(prototype<Model>().clone());
        Own<Model> second(prototype<Model>().clone());
        Project_of_models project;
        project.models = {&first(), &second()};
        std::vector<Text> calls;
        {
            // The block ends the panels before the project, the models and the log they point to,
            // so that their detaching can be checked afterwards.
            Panel a(project, calls, "a");
            Panel b(project, calls, "b");
            CX_CHECK(&a.followed_model() == &first() && project.listeners.size() == 2);
            first().kit().notify(Model_event::types_changed);
            // The log holds nothing but the two hints, so attaching a panel does not count as a
            // switch.
            CX_CHECK((calls == std::vector<Text>{"a 2", "b 2"}));
            calls.clear();
            project.make_current(1);
            second().kit().notify(Model_event::positions_changed);
            first().kit().notify(Model_event::positions_changed);
            // The first model's notification adds nothing after the switch; had a panel stayed
            // attached there, a further "a 1" or "b 1" would follow. Within each event a comes
            // before b, the order in which they were made.
            CX_CHECK((calls == std::vector<Text>{"a switch", "b switch", "a 1", "b 1"}));
            // The switch moves both listeners instead of adding new ones: 2 and 0 become 0 and 2.
            CX_CHECK(first().kit().events().listener_count() == 0 && second().kit().events().listener_count() == 2);
        }
        // Destroying a panel takes its listener off both the project and the model it follows at
        // that moment, here the second one.
        CX_CHECK(project.listeners.size() == 0 && second().kit().events().listener_count() == 0);
    }
};

namespace
{
Model_kit_test model_kit_test;
}

} // namespace CX
