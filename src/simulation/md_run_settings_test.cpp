// Settings of MD runs as panels and scripts set them: the integrators offered and what choosing
// one does, the inner-step and radius fields each integrator has, the checks of typed values,
// temperature and pressure into both simulators, the run length in steps, and the preparation
// of a run with and without new velocities.
#include "forcefield/test_support/water_box.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "simulation/md_run_settings.h"
#include "simulation/md_simulator.h"
#include "simulation/model_as_md_subject.h"
#include "simulation/mts.h"
#include "simulation/thermostat.h"
#include "testing/test.h"

#include <cmath>

namespace CX
{

class Md_run_settings_test : public Test
{
public:
    Md_run_settings_test() : Test("correctness") {}

    void run() override
    {
        integrators();
        end_sub_test();
        checks();
        end_sub_test();
        temperature_pressure_and_length();
        end_sub_test();
        preparation();
        end_sub_test();
    }

private:
    void integrators()
    {
        CX_CHECK(integrator_choices().size() == 19 && Text(integrator_choices()[2].item) == "MTS");
        Model_impl model;
        MD_simulator_impl& s = model.kit().md_simulator();
        CX_CHECK(choose_integrator(s, "Euler") && Text(s.method().class_name()) == "Classic_Euler");
        CX_CHECK(Text(integrator_choice("Euler")->label) == "Classic Euler");
        CX_CHECK(inner_steps_field(s.method(), 1) == nullptr && radius_field(s.method(), 1) == nullptr);
        CX_CHECK(!choose_integrator(s, "No such") && Text(s.method().class_name()) == "Classic_Euler");
        CX_CHECK(integrator_choice("Position leapfrog")->rows == Inner_steps_rows::hidden);

        // Each row's field belongs to the integrator's own class.
        CX_CHECK(choose_integrator(s, "MTS VV"));
        auto& vv = dynamic_cast<MTS&>(s.method());
        CX_CHECK(inner_steps_field(vv, 2) == &vv.c0 && radius_field(vv, 1) == &vv.R &&
                 inner_steps_field(vv, 3) == nullptr);
        CX_CHECK(choose_integrator(s, "rRESPA 4"));
        auto& four = dynamic_cast<rRESPA_4&>(s.method());
        CX_CHECK(inner_steps_field(four, 3) == &four.c3 && radius_field(four, 2) == &four.R3 &&
                 inner_steps_field(four, 4) == nullptr && radius_field(four, 3) == nullptr);
        CX_CHECK(choose_integrator(s, "rRESPA 5"));
        auto& five = dynamic_cast<rRESPA_5&>(s.method());
        CX_CHECK(inner_steps_field(five, 4) == &five.c4 && radius_field(five, 3) == &five.R11);
        // Choosing again starts from the integrator's defaults.
        five.c4 = 9;
        CX_CHECK(choose_integrator(s, "rRESPA 5") && dynamic_cast<rRESPA_5&>(s.method()).c4 == rRESPA_5().c4);
    }

    void checks()
    {
        CX_CHECK(temperature_problem(0).size() == 0 && temperature_problem(-0.5).size() > 0);
        CX_CHECK(time_step_problem(0).size() == 0 &&
                 time_step_problem(-1) == "A time step cannot be negative (-1 fs given).");
        CX_CHECK(duration_problem(0, 1).size() == 0 && duration_problem(-2, 1).size() > 0);
        CX_CHECK(duration_problem(100000, 1e-5).size() > 0 && duration_problem(100000, 0).size() == 0);
    }

    void temperature_pressure_and_length()
    {
        Model_impl model;
        Model_kit& kit = model.kit();
        set_desired_temperature(kit, 350);
        CX_CHECK_EQUAL(kit.md_simulator().desired_temperature().value("K"), 350, 1e-9);
        CX_CHECK_EQUAL(kit.second_simulator().desired_temperature().value("K"), 350, 1e-9);
        set_desired_pressure(kit, 1);
        CX_CHECK_EQUAL(desired_pressure_atm(kit.md_simulator()), 1, 1e-9);
        CX_CHECK_EQUAL(desired_pressure_atm(kit.second_simulator()), 1, 1e-9);

        MD_simulator_impl& s = kit.md_simulator();
        set_run_length(s, 2, 2);
        CX_CHECK(s.steps() == 1000);
        CX_CHECK_EQUAL(time_step_fs(s), 2, 1e-9);
        CX_CHECK_EQUAL(duration_ps(s), 2, 1e-9);
        set_run_length(s, 1, 3);
        CX_CHECK(s.steps() == 334);
        set_run_length(s, 1, 0);
        CX_CHECK(s.steps() == 0);
    }

    void preparation()
    {
        Model_impl model;
        make_water_box(model, 8);
        MD_simulator_impl& s = model.kit().md_simulator();
        model.kit().nose_hoover_variable = 0.7;
        prepare_md_run(model, s, false, 300, false);
        CX_CHECK(model.kit().nose_hoover_variable == 0.7 && !s.thermostat().removes_COM_motion());
        CX_CHECK(s.subject() != nullptr && std::abs(model.atom(0).kit().velocity().x()) == 0);
        prepare_md_run(model, s, true, 300, true);
        CX_CHECK(model.kit().nose_hoover_variable == 0 && s.thermostat().removes_COM_motion());
        CX_CHECK(std::abs(model.atom(0).kit().velocity().x()) > 0);
        // The large-force switch belongs to the simulator: its subject of the moment and those of
        // its later runs take it, another model's runs do not.
        const auto switch_of = [&s] { return dynamic_cast<Model_as_md_subject&>(*s.subject()).cut_large_forces(); };
        CX_CHECK(!s.cut_large_forces() && !switch_of());
        s.set_cut_large_forces(true);
        CX_CHECK(switch_of());
        s.tune();
        CX_CHECK(switch_of());
        Model_impl other;
        CX_CHECK(!other.kit().md_simulator().cut_large_forces());
    }
};

static Md_run_settings_test md_run_settings_test;

} // namespace CX
