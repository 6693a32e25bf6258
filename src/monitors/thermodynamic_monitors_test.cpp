// The kinetic-energy, temperature and value monitors: their values, tables and the factory.
#include "core/own.h"
#include "model/atom_group.h"
#include "model/atom_impl.h"
#include "monitors/thermodynamic_monitors.h"
#include "simulation/thermostat.h"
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
        const double m = atoms[0]->mass();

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
    }
};

static Thermodynamic_monitors_test thermodynamic_monitors_test;

} // namespace CX
