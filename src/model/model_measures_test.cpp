// Model measures: density, temperature, root-mean-square gradient and inverse masses.
#include "model/model_measures.h"

#include <cmath>

#include "core/prototype_repository.h"
#include "core/system_of_units.h"
#include "model/atom_impl.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "testing/test.h"

namespace CX
{

class Model_measures_test : public Test
{
public:
    Model_measures_test() : Test("correctness") {}

    void run() override
    {
        density();
        end_sub_test();
        temperature();
        end_sub_test();
        gradient_and_masses();
        end_sub_test();
    }

private:
    // The reference returned is to the very object handed to the model, so callers can go on
    // setting its mass, velocity or force after it has been added.
    static Atom& add(Model& model, const char* symbol)
    {
        Atom* atom = new Atom_impl(Element(symbol));
        model.add_atom(atom);
        return *atom;
    }

    void density()
    {
        Own<Model> model(prototype<Model>().clone());
        // 602.2 amu is about 999.98e-24 g, and a cube of 10 Å has 1000e-24 cm³, so the density
        // comes to 0.99998, within the tolerance of 1.
        add(model(), "C").kit().set_mass(602.2);
        CX_CHECK(Density(model()).value() == 0); // in vacuum
        model().kit().box().set_lattice(10, 10, 10, 90, 90, 90);
        model().kit().boundary_conditions().set_type("Box");
        CX_CHECK_EQUAL(1.0, Density(model()).value(), 1e-4);
    }

    void temperature()
    {
        const double r = AKMA_units().gas_constant();
        Own<Model> empty(prototype<Model>().clone());
        CX_CHECK(Temperature(empty()).value() == 0);

        Own<Model> one(prototype<Model>().clone());
        Atom& atom = add(one(), "C");
        atom.kit().set_mass(1);
        // With mass 1 the sum m v² is 3 r, which the single-atom branch divides by 3 r to give 1
        // K.
        atom.kit().set_velocity(std::sqrt(3 * r), 0, 0);
        CX_CHECK_EQUAL(1.0, Temperature(one()).value(), 1e-12);

        Own<Model> pair(prototype<Model>().clone());
        for (int i = 0; i < 2; ++i)
            add(pair(), "O").kit().set_velocity(1, 2, 3);
        CX_CHECK_EQUAL(0, Temperature(pair()).value(), 1e-9); // moving rigidly
        // Reversing one velocity keeps v² = 1 + 4 + 9 = 14 for both atoms and brings the centre of
        // the two equal masses to rest, so nothing is subtracted.
        pair().atom(1).kit().set_velocity(-1, -2, -3);
        // Two free atoms, mass centre at rest: Σ m v² over 3 degrees of freedom.
        CX_CHECK_EQUAL(2 * 15.9994 * 14 / (3 * r), Temperature(pair()).value(), 1e-6);
        // One unfrozen atom leaves 3 * (2 - 1) - 3 = 0, which must give 0 and not a division by
        // zero.
        pair().atom(1).kit().set_frozen(true);
        CX_CHECK(Temperature(pair()).value() == 0); // no degree of freedom left
    }

    void gradient_and_masses()
    {
        Own<Model> model(prototype<Model>().clone());
        CX_CHECK(RMS_gradient(model()).value() == 0);
        add(model(), "H").kit().set_force(Vector_3D_impl(3, 0, 4));
        add(model(), "C");
        // The squared forces are 9 + 0 + 16 = 25 on the hydrogen and 0 on the carbon, over 3 * 2
        // components.
        CX_CHECK_EQUAL(std::sqrt(25.0 / 6), RMS_gradient(model()).value(), 1e-12);

        // The masses follow the model's own minimum mass.
        model().kit().atom_settings.minimum_mass_on = true;
        // Built only after the setting is switched on, because the inverses are copied once. The
        // hydrogen is raised to mass 3, while the carbon lies above the minimum and keeps 12.011.
        Mass masses(model());
        CX_CHECK(masses.size() == 2);
        CX_CHECK_EQUAL(1 / 3.0, masses.inverse[0], 1e-12);
        CX_CHECK_EQUAL(1 / 12.011, masses.inverse[1], 1e-12);
    }
};

namespace
{
Model_measures_test model_measures_test;
}

} // namespace CX
