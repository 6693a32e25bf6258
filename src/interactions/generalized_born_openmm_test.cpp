// Cross-check of the generalized-Born kernels with an independent engine: OpenMM's CustomGBForce
// written with our descreening formulas, clamp, polar pair energy and nonpolar term, evaluated in
// double precision on crambin in vacuum; Born radii, energies and forces must agree to 1e-6.
#include "interactions/main_interactions.h"
#include "solvation/generalized_born.h"

#include "solvation/test_support/protein_fixture.h"

#include "core/paths.h"
#include "model/atom.h"
#include "model/model.h"
#include "model/test_support/test_files.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"

#ifdef TIDEWELL_WITH_OPENMM
#include <OpenMM.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace CX
{

#ifdef TIDEWELL_WITH_OPENMM
namespace
{

// Seventeen significant digits carry a double through text unchanged, so the constants in OpenMM's
// expressions equal the settings exactly. The longest result, with sign, point and three-digit
// exponent, takes 24 characters and fits the buffer.
std::string number(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The descreening kernel C(s) of a method times the partner's volume, in OpenMM's expression
// language; s = r² + shift, u for the close-contact factor of methods 0 and 4.
std::string descreening(int method, const Solvation_settings& p)
{
    const std::string a = number(p.GB_a), b = number(p.GB_b), N = number(p.GB_N);
    // A definition in this language may use names defined after it, so ccf comes before h and u.
    // The factor is 1 for u at or above 1/P5 and h² below; at u = 1/P5, h = (1 - cos(pi))/2 = 1,
    // so the two branches join without a jump.
    const std::string ccf = "ccf=step(u-1/P5)+(1-step(u-1/P5))*h^2; h=(1-cos(pi*P5*u))/2; u=s/(rho1+rho2)^2; "
                            "P4=" +
                            number(p.P4) + "; P5=" + number(p.P5) + "; pi=" + number(M_PI) + "; ";
    // The position in this array is the method number, 0 to 5, so the order must stay. As s is a
    // squared distance, s^(N/2) is r^N when the shift is 0.
    const std::string kernel[] = {
        "P4*ccf/s^2; " + ccf,
        a + "*exp(-" + b + "*s^(" + N + "/2))",
        a + "*(exp(-" + b + "*s)+2.8*exp(-0.13*" + b + "*s^2))",
        "(" + a + "/" + b + ")*(" + N + "-3)*(1-exp(-" + b + "*t))/t; t=s^(" + N + "/2)",
        "(3/166)*P4*ccf/s^3; " + ccf,
        a + "*s^4/(" + b + "^12+s^6)",
    };
    // The kernel's text up to its first semicolon becomes C, and the rest stays as further
    // definitions. The one for s must come last, because the kernel, u and t refer to it.
    return "V2*C; C=" + kernel[method] + "; s=r^2+" + number(p.GB_shift);
}

std::string radius(int method, const Solvation_settings& p)
{
    const std::string sum = p.use_tanh ? "tanh(" + number(p.tanh_alpha) + "*S)/" + number(p.tanh_alpha) : "S";
    const std::string d = "min(" + sum + "+self, " + number(born_methods()[method].Born_sum_limit) + ")";
    return method == 4 ? "(-" + d + ")^(-1/3)" : "-166.02691/" + d;
}

// Our model in OpenMM: the Born radii from the descreening sums, then either the solvation energy
// or, with radius_only, the Born radius of the atom whose pick is 1 as the energy.
OpenMM::CustomGBForce* solvation_force(const Generalized_Born& gb, const Protein_fixture& protein, int method,
                                       const Solvation_settings& p, bool radius_only)
{
    // Half the Coulomb constant times the factor for a solvent dielectric constant of 78.3, about
    // -163.9. An atom's own term takes K; a pair takes 2K because it is counted once.
    const double K = -166.02691 * (1 - 1 / 78.3);
    auto* force = new OpenMM::CustomGBForce();
    // The values given to addParticle follow this order, and compare() changes pick by its index,
    // 5.
    for (const char* name : {"q", "rho", "V", "self", "w", "pick"})
        force->addPerParticleParameter(name);
    const bool bonded_in_self_terms = method == 0 || method == 4;
    // ParticlePair leaves out the exclusions added below, while the other type ignores them. With
    // methods 0 and 4 the self terms stand for the 1-2 and 1-3 partners, so summing those pairs
    // too would count them twice.
    force->addComputedValue("S", descreening(method, p),
                            bonded_in_self_terms ? OpenMM::CustomGBForce::ParticlePair
                                                 : OpenMM::CustomGBForce::ParticlePairNoExclusions);
    force->addComputedValue("R", radius(method, p), OpenMM::CustomGBForce::SingleParticle);
    if (radius_only) {
        force->addEnergyTerm("pick*R", OpenMM::CustomGBForce::SingleParticle);
    } else {
        force->addEnergyTerm(number(K) + "*q^2/R + w*" + number(4 * M_PI * p.GB_Sigma) + "*(rho+" + number(p.R_probe) +
                                 ")^2*(rho/R)^" + number(p.GB_power),
                             OpenMM::CustomGBForce::SingleParticle);
        // Bonded pairs count here under all methods. This s has its own small shift of 1e-6,
        // separate from the GB_shift of the descreening sum.
        force->addEnergyTerm(number(2 * K) + "*q1*q2/sqrt(s+R1*R2*exp(-s/(" + number(p.GB_F) + "*R1*R2))); s=r^2+1e-6",
                             OpenMM::CustomGBForce::ParticlePairNoExclusions);
    }
    const Born_topology& t = protein.topology;
    // Radii, volumes and self terms come from gb, which must already be prepared for this topology
    // in the same atom order.
    for (std::size_t i = 0; i < protein.positions.size(); ++i) {
        const Born_atom& a = gb.atoms()[i];
        const int Z = t.elements[i];
        // A weight of 0 removes the nonpolar term of hydrogen, nitrogen and oxygen; their polar
        // energy and descreening stay.
        const double w = p.ignore_HNO && (Z == 1 || Z == 7 || Z == 8) ? 0 : 1;
        force->addParticle({t.charges[i], a.intrinsic_radius, a.free_volume, a.self_term, w, 0.0});
    }
    // The 1-2 and 1-3 pairs, once each.
    if (bonded_in_self_terms)
        for (int i = 0; i < static_cast<int>(t.bound.size()); ++i) {
            std::vector<int> partners;
            for (int j : t.bound[i]) {
                partners.push_back(j);
                partners.insert(partners.end(), t.bound[j].begin(), t.bound[j].end());
            }
            // In a chain 0-1-2, atom 1 collects 0, 1, 2, 1, and in small rings a partner can turn
            // up by two routes. OpenMM rejects a repeated exclusion, so duplicates go first; j > i
            // then drops the atom itself and leaves (1, 2), as (0, 1) came from atom 0.
            std::sort(partners.begin(), partners.end());
            partners.erase(std::unique(partners.begin(), partners.end()), partners.end());
            for (int j : partners)
                if (j > i)
                    force->addExclusion(i, j);
        }
    force->setNonbondedMethod(OpenMM::CustomGBForce::NoCutoff);
    return force;
}

// The positions, elements, charges and bonds of a model's atoms.
Protein_fixture fixture_of(Model& model)
{
    Protein_fixture f;
    Born_topology& t = f.topology;
    // The indices are complete before the bonds are read, since a bond may lead to a later atom.
    // at() throws if a partner is not in the model.
    std::map<const Atom*, int> index;
    for (int i = 0; i < model.atom_count(); ++i)
        index[&model.atom(i)] = i;
    for (int i = 0; i < model.atom_count(); ++i) {
        const Atom& atom = model.atom(i);
        f.positions.push_back({atom.x(), atom.y(), atom.z()});
        int Z = 0;
        // The atomic number is found by comparison; Z ends at Element::row_count if nothing
        // matches.
        while (Z < Element::row_count && !(atom.element() == Z))
            ++Z;
        t.elements.push_back(Z);
        t.charges.push_back(atom.own_charge());
        t.bound.emplace_back();
        for (int k = 0; k < atom.bound_count(); ++k)
            t.bound.back().push_back(index.at(&atom.bound(k)));
    }
    return f;
}

// Holds one OpenMM calculation. The context refers to the system and the integrator, so it is
// declared after them and destroyed before them. The system takes ownership of the force in
// addForce; the raw pointer serves to change parameters while the Engine lives.
struct Engine {
    OpenMM::System system;
    OpenMM::VerletIntegrator integrator{0.001};
    std::unique_ptr<OpenMM::Context> context;
    OpenMM::CustomGBForce* force;

    Engine(OpenMM::CustomGBForce* f, const Protein_fixture& protein) : force(f)
    {
        std::vector<OpenMM::Vec3> positions;
        for (const Site& x : protein.positions) {
            system.addParticle(1.0);
            // Coordinates go in without conversion to OpenMM's nanometres. The force consists of
            // our own expressions, so its results come out in the units of our formulas.
            positions.emplace_back(x[0], x[1], x[2]);
        }
        system.addForce(force);
        // The context takes the system's forces when it is created, so the force must be added
        // first. The Reference platform calculates in double precision, which the 1e-6 comparisons
        // rely on.
        context =
            std::make_unique<OpenMM::Context>(system, integrator, OpenMM::Platform::getPlatformByName("Reference"));
        context->setPositions(positions);
    }
};

} // namespace
#endif

class Generalized_Born_OpenMM_test : public Test
{
public:
    Generalized_Born_OpenMM_test() : Test("correctness") {}

    void run() override
    {
#ifdef TIDEWELL_WITH_OPENMM
        OpenMM::Platform::loadPluginsFromDirectory(OpenMM::Platform::getDefaultPluginsDirectory());
        agreement();
        end_sub_test();
        B_DNA();
#else
        skip("OpenMM's C++ API (Debian libopenmm-dev) was not installed for the build: no cross-check with OpenMM");
#endif
        end_sub_test();
    }

#ifdef TIDEWELL_WITH_OPENMM
private:
    // Every method, and the tanh option with one of them, on crambin's heavy atoms.
    void agreement()
    {
        const Protein_fixture protein = crambin();
        // Rounds 0 to 5 take the methods in turn; round 6 is method 0 again (6 % 6) with tanh.
        for (int method = 0; method < 7; ++method) {
            Solvation_settings p;
            p.Born_radii_method = method % 6;
            p.use_tanh = method == 6;
            p.tanh_alpha = 0.01;
            p.GB_a = method == 2 ? 0.02 : p.GB_a;
            compare(protein, p);
        }
    }

    // The solvation energy of the B-DNA test model as the interaction set computes it, with the
    // settings of start-up, against OpenMM's; its value is the reference that the solvation
    // set's test pins.
    void B_DNA()
    {
        Model_impl model;
        CX_CHECK(file_test::open_file(model, tests_folder() + "B_DNA_6.hin").done);
        Solvation_interactions set(&model);
        set.solvation_settings.solvation_on = true;
        // This must run before the energy and the Born atoms are read below.
        set.potential();
        const double energy = set.solvation_energy();
        const Protein_fixture dna = fixture_of(model);
        const Solvation_settings& p = set.solvation_settings;
        Engine whole(solvation_force(set.generalized_Born(), dna, p.Born_radii_method, p, false), dna);
        const double reference = whole.context->getState(OpenMM::State::Energy).getPotentialEnergy();
        CX_CHECK_MSG("B-DNA solvation energy " + Text(energy, 12) + ", OpenMM " + Text(reference, 12),
                     std::abs(energy / reference - 1) < 1e-6);
    }

    void compare(const Protein_fixture& protein, const Solvation_settings& p)
    {
        const int method = p.Born_radii_method, n = static_cast<int>(protein.positions.size());
        Generalized_Born gb(p);
        gb.prepare(protein.topology);
        std::vector<Site> forces(n, Site{0, 0, 0});
        // prepare() sees no positions, so the Born radii compared at the end depend on this call.
        const double energy = gb.add_forces(protein.positions, forces);
        const Text label = Text("method ") + method + (p.use_tanh ? " with tanh" : "") + ": ";

        Engine whole(solvation_force(gb, protein, method, p, false), protein);
        const OpenMM::State state = whole.context->getState(OpenMM::State::Energy | OpenMM::State::Forces);
        CX_CHECK_MSG(label + "energy " + energy + " OpenMM " + state.getPotentialEnergy(),
                     std::abs(energy / state.getPotentialEnergy() - 1) < 1e-6);
        // The deviation is measured against the largest force component, so components near zero
        // do not need six matching digits of their own.
        double largest = 0, deviation = 0;
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c) {
                largest = std::max(largest, std::abs(forces[i][c]));
                deviation = std::max(deviation, std::abs(forces[i][c] - state.getForces()[i][c]));
            }
        CX_CHECK_MSG(label + "forces deviate by " + deviation / largest, deviation < 1e-6 * largest);

        // The radii of every thirteenth atom, each alone.
        Engine radii(solvation_force(gb, protein, method, p, true), protein);
        std::vector<double> parameters;
        double radius_deviation = 0;
        for (int i = 0; i < n; i += 13) {
            // The first pass sets pick to 1, uploads it and reads the radius. The second puts 0
            // back in the force and leaves without an upload; the next atom's update sends both
            // changes, so one pick is 1 at each evaluation.
            for (int pick : {1, 0}) {
                radii.force->getParticleParameters(i, parameters);
                parameters[5] = pick;
                radii.force->setParticleParameters(i, parameters);
                if (pick == 0)
                    break;
                radii.force->updateParametersInContext(*radii.context);
                const double R = radii.context->getState(OpenMM::State::Energy).getPotentialEnergy();
                radius_deviation = std::max(radius_deviation, std::abs(R / gb.atoms()[i].Born_radius - 1));
            }
        }
        CX_CHECK_MSG(label + "Born radii deviate by " + radius_deviation, radius_deviation < 1e-6);
    }
#endif
};

static Generalized_Born_OpenMM_test generalized_Born_OpenMM_test;

} // namespace CX
