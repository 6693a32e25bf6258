// Bond detection: the distance rule of carbon and hydrogen pairs, too-close pairs, repeated
// detection and an empty model.
#include "model/bond_detector.h"

#include "core/prototype_repository.h"
#include "model/atom_impl.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/test_support/hint_log.h"
#include "testing/test.h"

namespace CX
{

// Each sub-test builds its own models and runs the detector on them, so no bond, selection or
// warning carries over from one to the next.
class Bond_detector_test : public Test
{
public:
    Bond_detector_test() : Test("correctness") {}

    void run() override
    {
        distance_rule();
        end_sub_test();
        detection_twice_adds_nothing();
        end_sub_test();
        too_close_pairs();
        end_sub_test();
    }

private:
    // Puts two atoms of one element on the x axis, the first at 0 and the second at the given
    // distance, in a fresh clone of the prototype model.
    static Own<Model> pair(const char* symbol, double distance)
    {
        Own<Model> model(prototype<Model>().clone());
        for (int i = 0; i < 2; ++i) {
            Atom* atom = new Atom_impl(Element(symbol));
            atom->set_position_raw(i * distance, 0, 0);
            model().add_atom(atom);
        }
        return model;
    }

    void distance_rule()
    {
        struct Case {
            const char* symbol;
            double distance;
            bool bonded;
        };
        // C–C: the longest bond is min(0.15·3.92 + 0.85·1.5, 1.15·1.5) = 1.725 Å.
        // H–H: min(0.15·3.0 + 0.85·0.64, 1.15·0.64) = 0.736 Å; nearer than 0.448 Å is too close.
        // Cs–Cs: min(0.15·6.0 + 0.85·4.64, 1.15·4.64) = 4.844 Å, beyond the 2.5 Å search radius.
        const Case cases[] = {
            {"C", 1.54, true}, {"C", 1.72, true}, {"C", 1.73, false}, {"C", 1.8, false},
            {"C", 2.4, false}, {"H", 0.70, true}, {"H", 0.74, false}, {"H", 0.45, true},
            {"Cs", 4.0, true}, {"Cs", 4.8, true}, {"Cs", 4.9, false},
        };
        // No distance here is below 0.7 times the radii sum (1.05 Å for C, 0.448 Å for H, 3.248 Å
        // for Cs), so the warnings must stay blank for the unbonded pairs too.
        for (const Case& c : cases) {
            Own<Model> model = pair(c.symbol, c.distance);
            // Attached once the atoms are in, so the log counts just what detect() causes: one
            // hint when a bond is added, none otherwise.
            std::vector<int>& hints = Hint_log::attach(model());
            Bond_detector detector(model());
            detector.detect();
            const Text name = Text(c.symbol) + Text(" at ") + Text(c.distance);
            CX_CHECK_MSG(name, model().bond_count() == (c.bonded ? 1 : 0));
            CX_CHECK_MSG(name, hints.size() == (c.bonded ? 1u : 0u));
            CX_CHECK_MSG(name, detector.warnings().is_blank());
            // detect() meets the pair first with atom 0 in its outer loop and passes it first to
            // clone, which makes it the bond's atom 0.
            if (c.bonded)
                CX_CHECK_MSG(name, model().bond(0).order() == Order(1) && &model().bond(0).atom(0) == &model().atom(0));
        }
    }

    void detection_twice_adds_nothing()
    {
        Own<Model> model(prototype<Model>().clone());
        // A zigzag chain of 30 carbons 1.54 Å apart.
        for (int i = 0; i < 30; ++i) {
            Atom* atom = new Atom_impl(Element("C"));
            // Neighbours are sqrt(1.26² + 0.89²) ≈ 1.54 Å apart and second neighbours 2.52 Å,
            // beyond the 1.725 Å limit, so 30 atoms make 29 bonds.
            atom->set_position_raw(1.26 * i, (i % 2) * 0.89, 0);
            model().add_atom(atom);
        }
        Bond_detector(model()).detect();
        CX_CHECK(model().bond_count() == 29);
        std::vector<int>& hints = Hint_log::attach(model());
        // Every pair in bonding range is already bound, so the detector finds nothing and must not
        // notify.
        Bond_detector(model()).detect();
        CX_CHECK(model().bond_count() == 29 && hints.empty());

        Own<Model> empty(prototype<Model>().clone());
        Bond_detector none(empty());
        none.detect();
        CX_CHECK(empty().bond_count() == 0 && none.warnings().is_blank());
    }

    // At 1.0 Å the carbons are nearer than 0.7·1.5 = 1.05 Å: they are selected and reported, and
    // no bond is made.
    void too_close_pairs()
    {
        Own<Model> model = pair("C", 1.0);
        Bond_detector detector(model());
        detector.detect();
        CX_CHECK(model().bond_count() == 0);
        CX_CHECK(model().atom(0).kit().is_selected() && model().atom(1).kit().is_selected());
        const Text once =
            "Selected atoms C 1 and C 2 are too close to each other. Distance is 1. Min distance is 1.05.\n";
        // The too-close test does not ask whether the pair was met before, so the pair is reported
        // again, in reverse order, when the outer loop reaches the second atom.
        const Text twice =
            "Selected atoms C 2 and C 1 are too close to each other. Distance is 1. Min distance is 1.05.\n";
        CX_CHECK(detector.warnings() == once + twice);
    }
};

namespace
{
Bond_detector_test bond_detector_test;
}

} // namespace CX
