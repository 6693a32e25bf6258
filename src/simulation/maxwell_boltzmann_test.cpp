// Maxwell-Boltzmann velocities: no centre-of-mass motion, the kinetic temperature of the draw,
// nothing at 0 K, a new draw at every call; partial refreshes keep the temperature.
#include "core/system_of_units.h"
#include "core/unit.h"
#include "model/atom_group.h"
#include "model/atom_impl.h"
#include "model/atom_kit.h"
#include "model/atom_settings.h"
#include "model/element.h"
#include "simulation/maxwell_boltzmann.h"
#include "testing/seeded_streams.h"
#include "testing/test.h"

#include <cmath>
#include <memory>
#include <vector>

namespace CX
{

class Maxwell_Boltzmann_test : public Test
{
public:
    Maxwell_Boltzmann_test() : Test("correctness") {}

    void run() override
    {
        // The draws, the same alone and in a run of the suite.
        const Seeded_streams streams(300);
        // 3000 atoms of two elements, one of them frozen.
        std::vector<std::unique_ptr<Atom_impl>> atoms;
        Arbitrary_atom_group group;
        for (int i = 0; i < 3000; ++i) {
            atoms.push_back(std::make_unique<Atom_impl>(Element(i % 3 ? "C" : "O")));
            group.add(*atoms.back());
        }
        atoms[7]->kit().set_frozen(true);

        Temperature_unit T;
        T.set(300, "K");
        set_random_velocities(group, Atom_settings(), T);
        double momentum[3] = {0, 0, 0}, mass = 0, twice_K = 0;
        for (const auto& atom : atoms) {
            const Vector_3D_impl& v = atom->kit().velocity();
            momentum[0] += atom->own_mass() * v.x(), momentum[1] += atom->own_mass() * v.y(),
                momentum[2] += atom->own_mass() * v.z();
            mass += atom->own_mass();
            twice_K += atom->own_mass() * (v.x() * v.x() + v.y() * v.y() + v.z() * v.z());
        }
        CX_CHECK(std::fabs(momentum[0]) + std::fabs(momentum[1]) + std::fabs(momentum[2]) < 1e-10 * mass);
        // The kinetic temperature 2K/(3N R) is 300 K within four standard deviations (1.5 %).
        const double kinetic_T = twice_K / (3 * 3000 * AKMA_units().gas_constant());
        CX_CHECK_EQUAL(kinetic_T, 300, 18);
        CX_CHECK(atoms[7]->kit().velocity().length() > 0);
        end_sub_test();

        const double first = atoms[0]->kit().velocity().x();
        set_random_velocities(group, Atom_settings(), T);
        CX_CHECK(atoms[0]->kit().velocity().x() != first);
        end_sub_test();

        // A partial refresh of a Maxwell-Boltzmann draw keeps its temperature.
        refresh_velocities(group, Atom_settings(), T, 30);
        CX_CHECK_EQUAL(kinetic_temperature(atoms), 300, 18);
        end_sub_test();

        // At 0 K a refresh by θ scales the velocities by cos θ; by 0° it only takes out the
        // centre-of-mass motion; a full refresh leaves nothing.
        T.set(0, "K");
        for (const auto& atom : atoms)
            atom->kit().set_velocity(0.2, -0.1, 0.05);
        atoms[0]->kit().set_velocity(1.2, -0.1, 0.05);
        const double V = 0.2 + 1.0 * atoms[0]->own_mass() / mass_of(atoms); // centre-of-mass x velocity
        refresh_velocities(group, Atom_settings(), T, 0);
        CX_CHECK(std::fabs(atoms[0]->kit().velocity().x() - (1.2 - V)) < 1e-12 &&
                 std::fabs(atoms[1]->kit().velocity().x() - (0.2 - V)) < 1e-12 &&
                 std::fabs(atoms[1]->kit().velocity().y()) < 1e-12);
        refresh_velocities(group, Atom_settings(), T, 60);
        CX_CHECK(std::fabs(atoms[0]->kit().velocity().x() - 0.5 * (1.2 - V)) < 1e-12);
        refresh_velocities(group, Atom_settings(), T, 90);
        bool all_zero = true;
        for (const auto& atom : atoms)
            all_zero = all_zero && atom->kit().velocity().length() == 0;
        CX_CHECK(all_zero);
        end_sub_test();
    }

private:
    using Atoms = std::vector<std::unique_ptr<Atom_impl>>;

    static double mass_of(const Atoms& atoms)
    {
        double sum = 0;
        for (const auto& atom : atoms)
            sum += atom->own_mass();
        return sum;
    }

    // 2K / (3·N·R) in kelvin.
    static double kinetic_temperature(const Atoms& atoms)
    {
        double twice_K = 0;
        for (const auto& atom : atoms)
            twice_K += atom->own_mass() * atom->kit().velocity().squared_length();
        return twice_K / (3.0 * atoms.size() * AKMA_units().gas_constant());
    }
};

namespace
{
Maxwell_Boltzmann_test maxwell_boltzmann_test;
}

} // namespace CX
