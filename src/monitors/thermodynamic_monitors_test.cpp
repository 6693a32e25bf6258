// The thermodynamic monitors: energies against the interaction set, the pressure of an ideal
// gas, temperatures of groups and of molecular mass centres, density, tables and the factory.
#include "core/own.h"
#include "core/system_of_units.h"
#include "forcefield/test_support/molecule_builder.h"
#include "interactions/common_interactions.h"
#include "interactions/composite_interaction.h"
#include "interactions/test_support/test_kit_parts.h"
#include "model/atom_group.h"
#include "model/atom_impl.h"
#include "model/model_kit.h"
#include "monitors/test_support/monitor_support.h"
#include "monitors/thermodynamic_monitors.h"
#include "simulation/thermostat.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"

#include <memory>
#include <vector>

namespace CX
{

class Thermodynamic_monitors_test : public Test
{
public:
    Thermodynamic_monitors_test() : Test("correctness") {}

    void run() override
    {
        // Two argon atoms moving apart at 0.1 and an oxygen at rest.
        std::vector<std::unique_ptr<Atom_impl>> atoms;
        Arbitrary_atom_group group;
        for (const char* element : {"Ar", "Ar", "O"}) {
            atoms.push_back(std::make_unique<Atom_impl>(Element(element)));
            group.add(*atoms.back());
        }
        atoms[0]->kit().set_velocity(0.1, 0, 0);
        atoms[1]->kit().set_velocity(-0.1, 0, 0);
        const double m = atoms[0]->own_mass();

        Own<Monitor> made(make_monitor_by_name(&group, "Collect_kinetic_energy", "model"));
        auto* kinetic = dynamic_cast<Collect_kinetic_energy*>(&made());
        CX_CHECK(kinetic && kinetic->title() == "Kinetic energy" && kinetic->name() == "model");
        CX_CHECK(kinetic->file_presentation()->file_name() == "dyn_Kinetic_energy.xls");
        CX_CHECK_EQUAL(kinetic->value(), m * 0.01, 1e-12);
        end_sub_test();

        Collect_temperature temperature(group, "Simulator");
        CX_CHECK(temperature.file_presentation()->file_name() == "dyn_Temperature.xls");
        CX_CHECK_EQUAL(temperature.value(), 2 * m * 0.01 / (6 * gas_constant()), 1e-9);
        Own<Monitor> other(temperature.create(&group, "", "model"));
        CX_CHECK(dynamic_cast<Collect_temperature*>(&other()) != nullptr);
        end_sub_test();

        // The owner writes the value and executes the monitor: one sample per execution.
        Collect_double value;
        CX_CHECK(value.file_presentation() == nullptr && value.period() == 1);
        for (double x : {2.0, 4.0}) {
            value.stored = x;
            value.execute();
        }
        CX_CHECK_EQUAL(value.sample_count(), 2, 0.5);
        CX_CHECK_EQUAL(value.average(), 3.0, 1e-12);
        end_sub_test();
        energies();
        end_sub_test();
        ideal_gas();
        end_sub_test();
        temperatures();
        end_sub_test();
    }

private:
    // Two typed waters: the energy is the potential plus the kinetic energy, and the
    // intermolecular energy is read from the last evaluation.
    void energies()
    {
        Test_models models;
        Own<Model> model = monitor_test::new_model();
        model().kit().set_force_field("AMBER94");
        add_waters(model());
        model().detect_molecules();
        Own<Monitor> energy(make_monitor_by_name(&model(), "Collect_energy", "model"));
        Own<Monitor> intermolecular(make_monitor_by_name(&model(), "Collect_intermolecular_energy", "model"));
        Collect_potential potential(model(), "model");
        const double U = model().kit().interaction().potential();
        CX_CHECK(U != 0);
        CX_CHECK_EQUAL(potential.value(), U, 1e-9);
        // At rest the energy is the potential.
        CX_CHECK_EQUAL(dynamic_cast<Collect_scalar&>(energy()).value(), U, 1e-9);
        model().atom(0).kit().set_velocity(0.01, 0.02, 0);
        const double K = 0.5 * model().atom(0).own_mass() * 5e-4;
        CX_CHECK_EQUAL(dynamic_cast<Collect_scalar&>(energy()).value(), U + K, 1e-9);
        const double between = model().kit().interaction().main()->intermolecular_energy();
        CX_CHECK_EQUAL(dynamic_cast<Collect_scalar&>(intermolecular()).value(), between, 1e-12);
        CX_CHECK(dynamic_cast<Collect_scalar&>(intermolecular()).file_presentation()->file_name() ==
                 "dyn_Intermolecular_Pot.xls");
    }

    // Atoms without interactions in a 20 Å box: P V = Σ m v² / 3, shown in atmospheres.
    void ideal_gas()
    {
        Test_models models;
        Own<Model> model = monitor_test::new_model();
        Collect_pressure pressure(model(), "model");
        Collect_density density(model(), "model");
        double twice_kinetic = 0;
        for (int i = 0; i < 10; ++i) {
            Atom& atom = monitor_test::add_atom(model(), "Ar", i, 0, 0);
            atom.kit().set_velocity(0.01 * i, -0.02, 0.005 * i);
            twice_kinetic += atom.own_mass() * atom.kit().velocity().squared_length();
        }
        CX_CHECK(pressure.value() == 0 && density.value() == 0); // in vacuum
        model().kit().box().set_lattice(20, 20, 20, 90, 90, 90);
        model().kit().boundary_conditions().set_type("Box");
        // The system's pressure unit takes 1 kcal/(mol Å³) as 6.951e9 Pa.
        const double pascal = twice_kinetic / (3 * 8000.0) * 6.951e9;
        CX_CHECK_EQUAL(pressure.value() / (pascal * 9.8692e-6), 1.0, 1e-12);
        CX_CHECK_EQUAL(density.value(), 10 * model().atom(0).own_mass() * 1.6605402 / 8000, 1e-9);
    }

    void temperatures()
    {
        Own<Model> model = monitor_test::new_model();
        for (int i = 0; i < 6; ++i)
            monitor_test::add_atom(model(), "C", 3.0 * i, 0, 0);
        for (int i = 0; i < 5; ++i)
            model().atom(i).kit().select(true);
        Collect_temperature group(model(), "model", Collect_temperature::Selected());
        CX_CHECK_MSG(group.title(), group.title() == "T group 5");
        CX_CHECK(group.file_presentation()->file_name() == "mon_Temperature.xls");
        CX_CHECK(group.create(&model(), "", "model") == nullptr);
        Collect_temperature whole(model(), "model");
        CX_CHECK(whole.title() == "Temperature");
        for (int i = 0; i < 6; ++i)
            model().atom(i).kit().select(false);
        {
            Standard_output_capture capture;
            bool told = false;
            try {
                Collect_temperature none(model(), "model", Collect_temperature::Selected());
            } catch (...) {
                told = true; // the console user's fatal error throws
            }
            CX_CHECK(told && Text(capture.text()).size() > 0);
        }

        // Two single-atom molecules of equal mass moving together: no relative motion.
        Own<Model> pair = monitor_test::new_model();
        Atom& a = monitor_test::add_atom(pair(), "Ar", 0, 0, 0);
        Atom& b = monitor_test::add_atom(pair(), "Ar", 5, 0, 0);
        pair().detect_molecules();
        Collect_molecular_mass_center_temperature centres(pair(), "model");
        a.kit().set_velocity(0.1, 0.2, 0);
        b.kit().set_velocity(0.1, 0.2, 0);
        CX_CHECK_EQUAL(centres.value(), 0.0, 1e-12);
        // Moving apart at ±v: 2·m·v² − 0 over R·(3·2 − 3).
        b.kit().set_velocity(-0.1, -0.2, 0);
        CX_CHECK_EQUAL(centres.value(), 2 * a.own_mass() * 0.05 / (AKMA_units().gas_constant() * 3), 1e-9);
    }
};

static Thermodynamic_monitors_test thermodynamic_monitors_test;

} // namespace CX
