// The add builder: stepping and turning either model, hiding or removing whole molecules that
// overlap the other model (the radius test is strict), and merging only what it reports kept.
#include "model/add_builder.h"

#include "core/editor.h"
#include "model/atom_kit.h"
#include "model/bond.h"
#include "model/builder.h"
#include "model/test_support/shown_drawings.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"

#include <cmath>
#include <functional>
#include <string>

namespace CX
{

class Add_builder_test : public Test
{
public:
    Add_builder_test() : Test("correctness") {}

    void run() override
    {
        steps_and_turns();
        end_sub_test();
        hiding_overlaps();
        end_sub_test();
        accepting();
        end_sub_test();
        cancelling();
        end_sub_test();
    }

private:
    static Atom& add(Model& model, const char* symbol, double x, double y, double z)
    {
        Atom* atom = Default_builder().add_atom(model, Element(symbol));
        atom->set_position_raw(x, y, z);
        atom->kit().add_visual_atom(new Shown_atom(atom->kit()));
        return *atom;
    }

    // A diatomic molecule along x from (x, y, 0).
    static void pair(Model& model, const char* symbol, double x, double y)
    {
        Atom& a = add(model, symbol, x, y, 0);
        Atom& b = add(model, symbol, x + 1.1, y, 0);
        Bond* bond = Default_builder().add_bond(model, a, b, Order(1));
        bond->kit().add_visual_bond(new Shown_bond(bond->kit()));
    }

    static bool shown(Atom& atom) { return is_shown(atom.kit()); }
    static bool shown(Bond& bond) { return is_shown(bond.kit()); }

    static double radius(const char* symbol)
    {
        const Element element(symbol);
        return (element.covalent_radius() + element.van_der_Waals_radius()) / 2;
    }

    // The target: one N2 ending at the origin. The addition: an N2 far away and one starting
    // at x on the x axis.
    static void fill(Model& target, Model& addition, double x)
    {
        pair(target, "N", -1.1, 0);
        target.detect_molecules();
        pair(addition, "N", 50, 0);
        pair(addition, "N", x, 0);
        addition.detect_molecules();
    }

    static std::string status_of(const std::function<void()>& operation)
    {
        Standard_output_capture capture;
        operation();
        return capture.text().c_str();
    }

    void steps_and_turns()
    {
        Model_impl target;
        Add_builder& builder = target.kit().add_builder();
        CX_CHECK(&target.kit().add_builder() == &builder && !builder.has_addition() && builder.overlap_allowed());
        CX_CHECK(builder.translation_increment() == 1.0 && builder.rotation_increment() == M_PI / 30);
        Atom& a = add(target, "C", 1, 0, 0);
        Atom& b = add(builder.addition(), "C", 0, 1, 0);
        builder.up();
        builder.right();
        builder.out();
        CX_CHECK(a.x() == 2 && a.y() == 1 && a.z() == 1 && b.y() == 1);
        builder.move_current(false);
        builder.set_translation_increment(-2);
        builder.down();
        CX_CHECK(b.y() == 3 && a.y() == 1);
        builder.set_rotation_increment(M_PI / 2);
        builder.right_Z();
        CX_CHECK(std::fabs(b.x() + 3) < 1e-12 && std::fabs(b.y()) < 1e-12);
        builder.left_Z();
        builder.left_X();
        CX_CHECK(std::fabs(b.y()) < 1e-12 && std::fabs(b.z() + 3) < 1e-12);
        CX_CHECK(builder.has_addition());
    }

    void hiding_overlaps()
    {
        Model_impl target;
        Add_builder& builder = target.kit().add_builder();
        Model& addition = builder.addition();
        // Exactly at the radius sum: no overlap.
        fill(target, addition, 2 * radius("N"));
        CX_CHECK(status_of([&] { builder.allow_overlap(false); }) == "Status:  0 overlapped molecules\n");
        // A step of 0.01 Å towards the target: the whole second molecule of the addition hides.
        builder.move_current(false);
        builder.set_translation_increment(0.01);
        CX_CHECK(status_of([&] { builder.left(); }) == "Status:  1 overlapped molecules\n");
        CX_CHECK(shown(addition.atom(0)) && shown(addition.bond(0)));
        CX_CHECK(!shown(addition.atom(2)) && !shown(addition.atom(3)) && !shown(addition.bond(1)));
        CX_CHECK(shown(target.atom(1)) && addition.atom(2).kit().overlap_mark() == 0);
        // The target's molecule instead, when the addition is the reference.
        CX_CHECK(status_of([&] { builder.remove_overlap_from_addition(false); }).find("1 overlapped") !=
                 std::string::npos);
        CX_CHECK(shown(addition.atom(3)) && !shown(target.atom(0)) && !shown(target.bond(0)));
        // A turn does not renew what is hidden; allowing overlap shows everything, silently.
        builder.set_rotation_increment(M_PI);
        builder.right_Y();
        CX_CHECK(!shown(target.atom(0)));
        CX_CHECK(status_of([&] { builder.allow_overlap(true); }).empty());
        CX_CHECK(shown(target.atom(0)) && shown(addition.atom(2)));
    }

    void accepting()
    {
        for (bool from_addition : {true, false}) {
            Model_impl target;
            Add_builder& builder = target.kit().add_builder();
            fill(target, builder.addition(), 1.0);
            builder.remove_overlap_from_addition(from_addition);
            CX_CHECK(status_of([&] { builder.allow_overlap(false); }) == "Status:  1 overlapped molecules\n");
            const std::string told = status_of([&] { builder.accept(); });
            CX_CHECK(told == "Status:  1 overlapped molecules\n");
            // One molecule of the examined model went; the rest joined the target.
            CX_CHECK(target.atom_count() == 4 && target.molecule_count() == 2 && target.bond_count() == 2);
            CX_CHECK(!builder.has_addition() && Editor::current() == nullptr);
            const double kept_x = from_addition ? 50 : 1.0;
            bool kept = false;
            for (int i = 0; i < target.atom_count(); ++i)
                kept = kept || target.atom(i).x() == kept_x;
            CX_CHECK(kept);
        }
        // With overlap allowed everything joins.
        Model_impl target;
        Add_builder& builder = target.kit().add_builder();
        fill(target, builder.addition(), 0.5);
        builder.accept();
        CX_CHECK(target.atom_count() == 6 && target.molecule_count() == 3);
    }

    void cancelling()
    {
        Model_impl target;
        Add_builder& builder = target.kit().add_builder();
        fill(target, builder.addition(), 0.5);
        builder.select_addition();
        CX_CHECK(builder.addition().atom(3).kit().is_selected() && !target.atom(0).kit().is_selected());
        builder.cancel();
        CX_CHECK(!builder.has_addition() && target.atom_count() == 2 && target.atom(1).x() == 0);
        CX_CHECK(Editor::current() == nullptr);
    }
};

namespace
{
Add_builder_test add_builder_test;
}

} // namespace CX
