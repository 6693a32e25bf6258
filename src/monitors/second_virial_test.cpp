// The second virial coefficient of two Lennard-Jones atoms against a direct quadrature of
// −2π ∫ r² (exp(−U/RT) − 1) dr, and a model left as it was found, also while a run holds its
// interaction records.
#include "core/system_of_units.h"
#include "core/unit.h"
#include "forcefield/test_support/molecule_builder.h"
#include "interactions/composite_interaction.h"
#include "interactions/conventional_interactions.h"
#include "interactions/hydrophobic_interactions.h"
#include "model/model_kit.h"
#include "monitors/second_virial.h"
#include "monitors/test_support/monitor_support.h"
#include "nonbonded/group_cache.h"
#include "simulation/md_simulator.h"
#include "simulation/test_support/md_fixtures.h"
#include "testing/test.h"

#include <cmath>
#include <numbers>

namespace CX
{

using namespace monitor_test;

class Second_virial_test : public Test
{
public:
    Second_virial_test() : Test("correctness") {}

    void run() override
    {
        Simulation_test_models models;
        Own<Model> model = new_model();
        model().kit().set_force_field("AMBER94");
        model().kit().interaction().set_main(new Yakub_Ronchi_interactions(&model()));
        add_molecule(model(), {{"C", "CT", 0, 0, 0, 0}}, {});
        add_molecule(model(), {{"C", "CT", 5, 0, 0, 0}}, {});
        model().detect_molecules();
        Temperature_unit T;
        T.set(150, Temperature_unit::name(Temperature_unit::K));
        model().kit().md_simulator().set_desired_temperature(T);
        against_quadrature(model());
        end_sub_test();
        model_left_alone(model());
        end_sub_test();
    }

private:
    static double intermolecular_energy_at(Model& model, double r)
    {
        model.atom(1).set_position_raw(r, 0, 0);
        Composite_interaction& set = model.kit().interaction();
        set.potential();
        return set.main()->intermolecular_energy();
    }

    void against_quadrature(Model& model)
    {
        // U = A/r¹² − B/r⁶ from two distances.
        const double r1 = 4, r2 = 6, u1 = intermolecular_energy_at(model, r1), u2 = intermolecular_energy_at(model, r2);
        const double B = (u2 * std::pow(r2, 12) - u1 * std::pow(r1, 12)) / (std::pow(r1, 6) - std::pow(r2, 6));
        const double A = (u1 + B / std::pow(r1, 6)) * std::pow(r1, 12);
        CX_CHECK(A > 0 && B > 0);
        const double RT = AKMA_units().gas_constant() * 150;
        // Simpson's rule on 0.001 Å steps up to 40 Å, with the tail as −U/RT beyond.
        auto integrand = [&](double r) {
            if (r < 1e-9)
                return 0.0;
            const double U = A / std::pow(r, 12) - B / std::pow(r, 6);
            return r * r * (std::exp(-U / RT) - 1);
        };
        const int n = 40000;
        const double h = 40.0 / n;
        double sum = integrand(0) + integrand(40);
        for (int i = 1; i < n; ++i)
            sum += (i % 2 ? 4 : 2) * integrand(i * h);
        const double tail = B / (3 * RT * std::pow(40, 3));
        const double expected = -2 * std::numbers::pi * (sum * h / 3 + tail) * 0.6022141793;

        model.atom(1).set_position_raw(5, 0, 0);
        Collect_second_virial_coefficient b2(model, "model");
        CX_CHECK(b2.period() == 10 && b2.title() == "Second virial coefficient");
        const double value = b2.value();
        CX_CHECK_MSG(Text(value) + " " + Text(expected), std::fabs(value / expected - 1) < 0.01);
        CX_CHECK(expected < 0); // attractive at 150 K, below the Boyle temperature
        // Every sample of two atoms gives the same factors.
        CX_CHECK_EQUAL(b2.value(), value, 1e-9 * std::fabs(value));
    }

    void model_left_alone(Model& model)
    {
        Collect_second_virial_coefficient b2(model, "model");
        model.atom(1).set_position_raw(3, 1, -2);
        b2.value();
        CX_CHECK(model.atom(0).x() == 0 && model.atom(1).x() == 3 && model.atom(1).z() == -2);
        // A run holds the records: they, not the atoms, are the live positions.
        auto& main = dynamic_cast<Conventional_interactions&>(*model.kit().interaction().main());
        main.cache();
        main.cache_bonds();
        main.held = true;
        record_of(model.atom(1))->x = 7;
        b2.value();
        CX_CHECK(record_of(model.atom(1))->x == 7 && record_of(model.atom(1))->y == 1);
        CX_CHECK(record_of(model.atom(0))->x == 0);
        main.held = false;
        main.discard();
        CX_CHECK(model.atom(1).x() == 7);
        // Not two molecules: nothing to measure.
        add_molecule(model, {{"C", "CT", 20, 0, 0, 0}}, {});
        model.detect_molecules();
        CX_CHECK(b2.value() == 0 && model.atom(2).x() == 20);
    }
};

static Second_virial_test second_virial_test;

} // namespace CX
