// The model as a function of its coordinates: gradients against differences of the energy,
// the cheap undo of trials, evaluations on the held set against standalone ones, frozen and
// dummy atoms, and every minimiser rule with both line searches bringing a small molecule to a
// minimum.
#include "simulation/model_adapter.h"

#include "forcefield/force_field.h"
#include "forcefield/test_support/molecule_builder.h"
#include "forcefield/test_support/water_box.h"
#include "interactions/composite_interaction.h"
#include "interactions/test_support/test_kit_parts.h"
#include "model/atom_kit.h"
#include "model/model_kit.h"
#include "testing/log_capture.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"
#include "testing/text_checks.h"

#include <cmath>
#include <cstring>

namespace CX
{

namespace
{
// Counts the listener calls of each hint.
struct Hint_counter : Command_1<Model_event::Hint> {
    explicit Hint_counter(int* counts) : counts(counts) {}
    void execute(Model_event::Hint hint) override { ++counts[hint]; }
    int* counts;
};

void make_methylacetamide(Model& model)
{
    model.kit().set_force_field("AMBER94");
    add_methylacetamide(model);
}

void make_methane(Model& model)
{
    model.kit().set_force_field("AMBER94");
    add_molecule(model,
                 {{"C", "CT", 0, 0, 0, 0},
                  {"H", "HC", 1.25, 0.1, 0, 0},
                  {"H", "HC", -0.3, 1.0, 0.2, 0},
                  {"H", "HC", -0.4, -0.5, 0.9, 0},
                  {"H", "HC", -0.3, -0.7, -0.8, 0}},
                 {{0, 1}, {0, 2}, {0, 3}, {0, 4}});
}

double rms(const std::vector<double>& g)
{
    double sum = 0;
    for (double x : g)
        sum += x * x;
    return std::sqrt(sum / g.size());
}
} // namespace

class Model_adapter_test : public Test
{
public:
    Model_adapter_test() : Test("correctness") {}

    void run() override
    {
        Test_models models;
        gradient_is_the_slope_of_the_energy();
        end_sub_test();
        trials_are_undone();
        end_sub_test();
        held_set_follows_the_atoms();
        end_sub_test();
        frozen_and_dummy_atoms();
        end_sub_test();
        missing_parameters();
        end_sub_test();
        every_rule_minimises_a_molecule();
        end_sub_test();
    }

private:
    // Each component of the gradient is the central difference of the energy along it; a
    // frozen atom's components are 0.
    void gradient_is_the_slope_of_the_energy()
    {
        Model_impl model;
        make_methylacetamide(model);
        model.atom(7).kit().set_frozen(true);
        Model_adapter adapter(model);
        std::vector<double> g;
        const double E = adapter.value_and_gradient(g);
        CX_CHECK(static_cast<int>(g.size()) == adapter.size() && adapter.size() == 36);
        CX_CHECK(E == model.kit().interaction().potential());
        const double h = 1e-5;
        double worst = 0;
        adapter.first();
        for (int i = 0; i < adapter.size(); ++i, adapter.next()) {
            if (i / 3 == 7) {
                CX_CHECK(g[i] == 0);
                continue;
            }
            adapter.add(h);
            const double plus = adapter.value();
            adapter.restore();
            adapter.add(-h);
            const double minus = adapter.value();
            adapter.restore();
            worst = std::max(worst, std::fabs((plus - minus) / (2 * h) - g[i]) / std::max(1.0, std::fabs(g[i])));
        }
        CX_CHECK_MSG("worst relative difference " + Text(worst), worst < 1e-5);
    }

    void trials_are_undone()
    {
        Model_impl model;
        make_methylacetamide(model);
        int hints[4] = {};
        model.kit().events().add(new Hint_counter(hints));
        Model_adapter adapter(model);
        const double E0 = adapter.value();
        adapter.keep();
        const Point_3D_impl start(model.atom(4).position());

        // A trial moves the atom under the cursor; restore brings back position and energy
        // without evaluating again.
        adapter.first();
        for (int i = 0; i < 12; ++i)
            adapter.next();
        adapter.set(start.x() + 0.3);
        CX_CHECK(model.atom(4).x() == start.x() + 0.3 && adapter.get() == start.x() + 0.3);
        CX_CHECK(adapter.value() != E0);
        adapter.restore();
        CX_CHECK(model.atom(4).position().x() == start.x() && model.atom(4).position().y() == start.y());
        model.atom(0).set_position_raw(9, 9, 9); // unseen by the adapter: the cache answers
        CX_CHECK(adapter.value() == E0);

        // restore after keep without moves changes nothing; keep tells the listeners once.
        adapter.keep();
        adapter.restore();
        CX_CHECK(model.atom(0).x() == 9 && adapter.value() == E0);
        CX_CHECK(hints[Model_event::positions_changed] == 2);

        // A kept move becomes the point restore returns to.
        adapter.first();
        adapter.add(0.25);
        const double E1 = adapter.value();
        adapter.keep();
        adapter.next();
        adapter.add(1.0);
        adapter.restore();
        CX_CHECK(model.atom(0).x() == 9.25 && model.atom(0).y() == 9 && adapter.value() == E1);
        CX_CHECK(hints[Model_event::positions_changed] == 3);
    }

    // The adapter holds the set and keeps its pair list while the atoms move less than its skin
    // allows: energies and gradients at points reached by small moves, by moves beyond the skin
    // and across the box's edge equal standalone evaluations at the same points, and the atoms
    // keep their positions when the hold ends after a trial was undone.
    void held_set_follows_the_atoms()
    {
        Model_impl model;
        make_water_box(model, 64);
        struct Move {
            int atom, axis;
            double delta;
        };
        const Move moves[] = {{5, 0, 0.05}, {5, 1, -0.3}, {17, 2, 1.6}, {40, 0, 3.5}, {0, 1, 7.0}};
        std::vector<std::vector<double>> points;
        std::vector<double> energies;
        std::vector<std::vector<double>> gradients;
        const auto positions = [&model] {
            std::vector<double> p;
            for (int i = 0; i < model.atom_count(); ++i)
                p.insert(p.end(), {model.atom(i).x(), model.atom(i).y(), model.atom(i).z()});
            return p;
        };
        std::vector<double> last;
        {
            Model_adapter adapter(model);
            std::vector<double> g;
            for (const Move& move : moves) {
                adapter.first();
                for (int k = 0; k < 3 * move.atom + move.axis; ++k)
                    adapter.next();
                adapter.add(move.delta);
                energies.push_back(adapter.value_and_gradient(g));
                gradients.push_back(g);
                points.push_back(positions());
                adapter.keep();
            }
            last = positions();
            adapter.first();
            adapter.add(2.5);
            adapter.value();
            adapter.restore();
        }
        CX_CHECK(positions() == last);
        Composite_interaction& set = model.kit().interaction();
        for (std::size_t k = 0; k < points.size(); ++k) {
            for (int i = 0; i < model.atom_count(); ++i)
                model.atom(i).set_position_raw(points[k][3 * i], points[k][3 * i + 1], points[k][3 * i + 2]);
            const double E = set.potential();
            set.force();
            double worst = 0;
            for (int i = 0; i < model.atom_count(); ++i) {
                const Vector_3D& f = model.atom(i).kit().force();
                const double parts[3] = {f.x(), f.y(), f.z()};
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::fabs(gradients[k][3 * i + c] + parts[c]));
            }
            CX_CHECK_MSG("move " + Text(int(k)) + ": E " + Text(energies[k], 15) + " against " + Text(E, 15),
                         std::fabs(energies[k] - E) <= 1e-9 * std::fabs(E));
            CX_CHECK_MSG("move " + Text(int(k)) + ": largest force difference " + Text(worst), worst < 1e-9);
        }
    }

    void frozen_and_dummy_atoms()
    {
        // A move of a frozen atom does nothing and leaves the energy cache valid.
        Model_impl model;
        make_methylacetamide(model);
        model.atom(0).kit().set_frozen(true);
        Model_adapter adapter(model);
        const double E0 = adapter.value();
        adapter.first();
        adapter.add(0.5);
        model.atom(5).set_position_raw(0, 0, 0);
        CX_CHECK(model.atom(0).x() == 0 && adapter.value() == E0);

        // With every atom frozen the gradient is zero and minimisation moves nothing.
        Model_impl still;
        make_methylacetamide(still);
        for (int i = 0; i < still.atom_count(); ++i)
            still.atom(i).kit().set_frozen(true);
        const Point_3D_impl p(still.atom(3).position());
        Model_adapter frozen(still);
        std::vector<double> g;
        frozen.gradient(g);
        CX_CHECK(rms(g) == 0);
        Gradient_minimizer m(frozen, frozen, 1, 1, 1, 2, 10, 1, 0.001, 0.01, 0.1);
        m.conjugate_gradient(Minimizer::Polak_Ribiere, 0);
        CX_CHECK(Point_3D_impl(still.atom(3).position()).x() == p.x() && m.iteration_count() == 1);

        // Dummy atoms (type "0") and dummy bonds leave the model when the adapter is made.
        Model_impl dummies;
        make_methylacetamide(dummies);
        add_molecule(dummies, {{"C", "0", 5, 5, 5, 0}}, {});
        dummies.add_bond(new Default_bond(dummies.atom(0), dummies.atom(4), Order(11)));
        const int bonds = dummies.bond_count();
        Log_capture log;
        Model_adapter stripped(dummies);
        CX_CHECK(dummies.atom_count() == 12 && dummies.bond_count() == bonds - 1 && stripped.size() == 36);
        CX_CHECK_MSG(log.text(), text_has(log.text(), "removed 1 dummy atoms and 1 dummy bonds"));
    }

    // Without the ad hoc parameters a missing parameter stops value, gradient and both together.
    // The switch is the model's: its next force field keeps it, another model's stays on.
    void missing_parameters()
    {
        Model_impl model;
        model.kit().force_field().ad_hoc_parameters = false;
        model.kit().set_force_field("AMBER94");
        CX_CHECK(!model.kit().force_field().ad_hoc_parameters);
        CX_CHECK(Model_impl().kit().force_field().ad_hoc_parameters);
        // No bond of CT and HW in the table.
        add_molecule(model, {{"C", "CT", 0, 0, 0, 0}, {"H", "HW", 1.1, 0, 0, 0}}, {{0, 1}});
        Model_adapter adapter(model);
        std::vector<double> g;
        for (int k = 0; k < 3; ++k) {
            Text message;
            try {
                Log_capture quiet;
                Standard_output_capture warnings;
                if (k == 0)
                    adapter.value();
                else if (k == 1)
                    adapter.gradient(g);
                else
                    adapter.value_and_gradient(g);
            } catch (const Text& text) {
                message = text;
            }
            CX_CHECK_MSG(message, message == "Force Field problem");
        }
    }

    // Every rule with both line searches brings methane, bent out of shape, to the same
    // minimum with an RMS gradient below 0.01 kcal/(mol·Å); so does the rule of the clash
    // removal for N-methylacetamide, with its soft torsions.
    void every_rule_minimises_a_molecule()
    {
        Model_impl methane, methylacetamide;
        make_methane(methane);
        make_methylacetamide(methylacetamide);
        double first_minimum = NAN;
        for (int type = 0; type < Minimizer::type_count; ++type)
            for (int search : {0, 1}) {
                const double E = minimise(methane, "methane", Minimizer::Type(type), search);
                if (std::isnan(first_minimum))
                    first_minimum = E;
                CX_CHECK_EQUAL(E, first_minimum, 1e-6);
            }
        for (int search : {0, 1})
            minimise(methylacetamide, "N-methylacetamide", Minimizer::Hybrid_Liu_Storey_conjugate_descent, search);
    }

    // Minimises from the model's present positions and puts them back afterwards; returns the
    // energy reached.
    double minimise(Model& model, const char* name, Minimizer::Type type, int search)
    {
        std::vector<Point_3D_impl> start;
        for (int i = 0; i < model.atom_count(); ++i)
            start.emplace_back(model.atom(i).position());
        Model_adapter adapter(model);
        const double E0 = adapter.value();
        // |g|/n ≤ 0.001 bounds the RMS gradient |g|/√n by 0.001·√n, at most 0.006 here.
        Gradient_minimizer m(adapter, adapter, 1, 1, 1, 2, 2000, 0, 1e-10, 1e-4, 1e-3);
        m.line_search = search;
        {
            Standard_output_capture trace;
            m.conjugate_gradient(type, 0);
        }
        std::vector<double> g;
        adapter.gradient(g);
        const Text what = Text(name) + ", " + Minimizer::type_label(type) + ", line search " + Text(search) + ": " +
                          m.stop_reason() + Text(m.iteration_count()) + " iterations, RMS gradient " + Text(rms(g)) +
                          ", energy " + Text(E0) + " -> " + Text(adapter.value());
        CX_CHECK_MSG(what, rms(g) < 0.01 && adapter.value() < E0 - 1);
        CX_CHECK_MSG(what, !(m.status() & Minimizer::iterations_exceeded));
        const double E = adapter.value();
        for (int i = 0; i < model.atom_count(); ++i)
            model.atom(i).set_position(start[i], true);
        return E;
    }
};

namespace
{
Model_adapter_test model_adapter_test;
} // namespace

} // namespace CX
