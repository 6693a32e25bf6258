// The dipole moment and the dielectric permittivity from dipole fluctuations: known dipoles,
// vacuum, a constant and an alternating dipole, and copies of the isotropic form.
#include "core/unit.h"
#include "model/model_kit.h"
#include "monitors/dipole_monitors.h"
#include "monitors/test_support/monitor_support.h"
#include "simulation/md_simulator.h"
#include "simulation/test_support/md_fixtures.h"
#include "testing/test.h"

namespace CX
{

using namespace monitor_test;

class Dipole_monitors_test : public Test
{
public:
    Dipole_monitors_test() : Test("correctness") {}

    void run() override
    {
        dipole_moment();
        end_sub_test();
        permittivity();
        end_sub_test();
    }

private:
    void dipole_moment()
    {
        Own<Model> model = new_model();
        add_atom(model(), "Na", 0, 0, 0).set_charge(1);
        add_atom(model(), "Cl", 1, 0, 0).set_charge(-1);
        Collect_dipole_moment dipole(model(), "model");
        CX_CHECK_EQUAL(dipole.value(), 4.803204203929619, 1e-12);
        CX_CHECK_EQUAL(dipole.Mx, -4.803204203929619, 1e-12);
        CX_CHECK(dipole.file_presentation()->file_name() == "mon_Dipole_moment.xls");
    }

    // ε − 1 = (⟨M²⟩ − ⟨M⟩²) e² / (3 ε0 ⟨V⟩ kB T), M in e·Å and V in Å³, with today's
    // constants; the monitor's older ones differ by 3e-4.
    static double expected(double variance, double volume, double T)
    {
        const double e = 1.602176634e-19, epsilon0 = 8.8541878128e-12, kB = 1.380649e-23;
        return variance * e * e * 1e-20 / (3 * epsilon0 * volume * 1e-30 * kB * T);
    }

    void permittivity()
    {
        Simulation_test_models models;
        Own<Model> model = new_model();
        Atom& plus = add_atom(model(), "Na", 0, 0, 0);
        plus.set_charge(0.5);
        add_atom(model(), "Cl", 0, 0, 0).set_charge(-0.5);
        Temperature_unit T;
        T.set(250, Temperature_unit::name(Temperature_unit::K));
        model().kit().md_simulator().set_desired_temperature(T);
        Collect_dielectric_permittivity epsilon(model(), "model");
        Collect_dielectric_permittivity isotropic(model(), "model", true);
        CX_CHECK(epsilon.title() == "Dielectric permittivity" &&
                 isotropic.title() == "Dielectric permittivity (isotropic)");
        CX_CHECK(epsilon.file_presentation()->file_name() == "mon_Dielectric_permittivity.xls");
        Own<Monitor> copy(isotropic.create(&model(), "", "model"));
        CX_CHECK(dynamic_cast<Collect_dielectric_permittivity&>(copy()).isotropic);
        for (Collect_dielectric_permittivity* m : {&epsilon, &isotropic})
            m->set_period(1);

        // In vacuum nothing is measured.
        plus.set_position_raw(2, 0, 0);
        epsilon.execute();
        CX_CHECK(epsilon.last_value() == 0);

        // A constant dipole of 1 e·Å does not fluctuate: ε = 1; the isotropic form counts it.
        model().kit().box().set_lattice(20, 20, 20, 90, 90, 90);
        model().kit().boundary_conditions().set_type("Box");
        epsilon.reset();
        for (int i = 0; i < 4; ++i) {
            epsilon.execute();
            isotropic.execute();
        }
        CX_CHECK_EQUAL(epsilon.last_value(), 1.0, 1e-12);
        CX_CHECK_EQUAL((isotropic.last_value() - 1) / expected(1, 8000, 250), 1.0, 1e-3);

        // A dipole of 1 e·Å that flips each sample: ⟨M⟩ = 0 and ⟨M²⟩ = 1 (e·Å)².
        epsilon.reset();
        for (int i = 0; i < 10; ++i) {
            plus.set_position_raw(i % 2 == 0 ? 2 : -2, 0, 0);
            epsilon.execute();
        }
        CX_CHECK_EQUAL((epsilon.last_value() - 1) / expected(1, 8000, 250), 1.0, 1e-3);
    }
};

static Dipole_monitors_test dipole_monitors_test;

} // namespace CX
