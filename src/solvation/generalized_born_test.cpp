// Tests of the generalized-Born kernels: forces against central differences of the energy for
// every Born-radius method, the closed-form cases and the failures.
#include "solvation/generalized_born.h"
#include "solvation/test_support/protein_fixture.h"

#include "testing/expected_flaw.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"

#include <cmath>

namespace CX
{

namespace
{

Born_topology lone_atoms(std::vector<int> elements, std::vector<double> charges, double radius)
{
    Born_topology t;
    t.elements = elements;
    t.charges = charges;
    t.intrinsic_radii.assign(elements.size(), radius);
    t.bound.assign(elements.size(), {});
    t.free_volume_bond_length = t.equilibrium_bond_length = [](int, int) { return 1.5; };
    t.equilibrium_angle = [](int, int, int) { return 2.0; };
    t.type_name = [](int) { return Text("X"); };
    return t;
}

// Atoms of radius 1.5 Å joined by the bonds given as pairs of indices; the intrinsic radii that
// preparing them for a run with the settings p leaves.
std::vector<double> prepared_radii(const Solvation_settings& p, std::vector<int> elements,
                                   std::vector<std::pair<int, int>> bonds)
{
    Born_topology t = lone_atoms(elements, std::vector<double>(elements.size(), 0.0), 1.5);
    for (const auto& [a, b] : bonds) {
        t.bound[a].push_back(b);
        t.bound[b].push_back(a);
    }
    Generalized_Born gb(p);
    gb.prepare(t);
    std::vector<double> radii;
    for (const Born_atom& atom : gb.atoms())
        radii.push_back(atom.intrinsic_radius);
    return radii;
}

// Largest deviation of the analytic forces from −dE/dx by central differences, relative to the
// largest force component, or of the energy of the force pass from that of the energy pass.
double force_error(Generalized_Born& gb, std::vector<Site> x)
{
    std::vector<Site> f(x.size(), Site{0, 0, 0});
    const double E = gb.add_forces(x, f);
    const double energy_error = std::abs(E - gb.energy(x)) / std::abs(E);
    double error = 0;
    double largest = 0;
    const double h = 1e-5;
    for (std::size_t i = 0; i < x.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            const double kept = x[i][c];
            x[i][c] = kept + h;
            const double plus = gb.energy(x);
            x[i][c] = kept - h;
            const double minus = gb.energy(x);
            x[i][c] = kept;
            error = std::max(error, std::abs(f[i][c] + (plus - minus) / (2 * h)));
            largest = std::max(largest, std::abs(f[i][c]));
        }
    return std::max(energy_error, error / largest);
}

} // namespace

class Generalized_Born_test : public Test
{
public:
    Generalized_Born_test() : Test("correctness") {}

    void run() override
    {
        method_table();
        end_sub_test();
        closed_forms();
        end_sub_test();
        forces_are_gradients();
        end_sub_test();
        clamped_radii();
        end_sub_test();
        bonded_pairs_descreen_once();
        end_sub_test();
        failures();
        end_sub_test();
        cutoff_by_cells();
        end_sub_test();
        cutoff_shift_and_gradient();
        end_sub_test();
        intrinsic_radii();
        end_sub_test();
    }

private:
    // The per-element radii replace the intrinsic ones by the atom's element and bonds (a hydrogen
    // by the element of its first bound atom, R_H on carbon); the enlargements then scale
    // nitrogen with two or three bonds, hydrogen on O or N and chlorine by one factor, sulfur by
    // another.
    void intrinsic_radii()
    {
        Solvation_settings p;
        p.R_H = 1.2;
        p.N_HO_HN_Cl_enlargement = 1.05;
        p.S_enlargement = 1.1;
        struct Case {
            const char* what;
            bool Tinker, modify;
            std::vector<int> elements;
            std::vector<std::pair<int, int>> bonds;
            std::vector<double> radii;
        };
        const double e = 1.05 * 1.5;
        const Case cases[] = {
            {"lone atoms", true, false,
             {3, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 35, 36, 37, 53, 54, 55, 56, 1, 26, 6},
             {},
             {1.432, 1.47, 1.39, 1.992, 1.7, 1.8, 1.87, 1.775, 1.735, 1.7, 2.123, 1.817, 1.9, 1.812, 2.26, 2.1,
              1.967, 2.507, 2.188, 1.5, 1.5, 1.9}},
            {"water", true, false, {8, 1, 1}, {{0, 1}, {0, 2}}, {1.535, 1.05, 1.05}},
            {"ammonium", true, false, {7, 1, 1, 1, 1}, {{0, 1}, {0, 2}, {0, 3}, {0, 4}}, {1.625, 1.15, 1.15, 1.15, 1.15}},
            {"formic acid", true, false, {6, 8, 1, 8, 1}, {{0, 1}, {1, 2}, {0, 3}, {0, 4}},
             {1.875, 1.535, 1.05, 1.48, 1.2}},
            {"C, N by bonds", true, false, {6, 6, 7, 7, 6}, {{0, 1}, {0, 2}, {0, 4}, {1, 3}, {2, 4}},
             {1.875, 1.825, 1.7063, 1.6, 1.825}},
            {"enlarged", false, true, {7, 1, 8, 1, 6, 1, 17, 16, 7, 1, 1, 1, 1},
             {{0, 1}, {0, 4}, {2, 3}, {4, 5}, {8, 9}, {8, 10}, {8, 11}, {8, 12}},
             {e, e, 1.5, e, 1.5, 1.5, e, 1.1 * 1.5, 1.5, e, e, e, e}},
            {"both", true, true, {8, 1, 1, 16}, {{0, 1}, {0, 2}}, {1.535, 1.05 * 1.05, 1.05 * 1.05, 1.775 * 1.1}},
            {"neither", false, false, {7, 1, 16}, {{0, 1}}, {1.5, 1.5, 1.5}},
        };
        for (const Case& c : cases) {
            p.Tinker_radii = c.Tinker;
            p.modify_radii = c.modify;
            const std::vector<double> radii = prepared_radii(p, c.elements, c.bonds);
            CX_CHECK_MSG(c.what, radii.size() == c.radii.size());
            for (std::size_t i = 0; i < radii.size() && i < c.radii.size(); ++i)
                CX_CHECK_MSG(Text(c.what) + ": atom " + Text(int(i)) + " " + Text(radii[i], 10),
                             std::abs(radii[i] - c.radii[i]) < 1e-12);
        }
    }

    void method_table()
    {
        const char* names[] = {"Still at al", "expN", "exp24", "rN", "lIr6", "r8I12"};
        CX_CHECK(born_methods().size() == 6);
        for (int m = 0; m < 6; ++m) {
            CX_CHECK(Text(born_methods()[m].name) == Text(names[m]));
            CX_CHECK_EQUAL(born_methods()[m].Born_sum_limit, m == 4 ? -0.00004 : -0.034, 1e-15);
        }
    }

    void closed_forms()
    {
        Solvation_settings p;
        const double rho = 1.7, Phi = p.GB_Phi;
        struct Case {
            int method;
            double R;
        } cases[] = {{1, rho + Phi}, {2, rho + Phi}, {5, rho + Phi}, {3, rho + Phi + p.P1}};
        for (const Case& c : cases) {
            p.Born_radii_method = c.method;
            Generalized_Born gb(p);
            gb.prepare(lone_atoms({6, 6}, {0.5, -0.3}, rho));
            // 10⁵ Å apart: no descreening, and f_GB is the distance.
            const std::vector<Site> x = {{0, 0, 0}, {1e5, 0, 0}};
            gb.Born_radii(x);
            CX_CHECK_EQUAL(gb.atoms()[0].Born_radius, c.R, 1e-12);
            const double K = -163.90651523627074;
            const double expected = K * (0.25 + 0.09) / c.R + 2 * K * 0.5 * -0.3 / 1e5;
            CX_CHECK_EQUAL(gb.generalized_Born_energy(x) / expected, 1.0, 1e-9);
            const double outer = rho + p.R_probe;
            CX_CHECK_EQUAL(gb.nonpolar_energy(), 2 * 4 * M_PI * 0.007 * outer * outer * std::pow(rho / c.R, 3), 1e-12);
        }
        // H, N and O carry no nonpolar term and no nonpolar radius derivative.
        Generalized_Born gb(p);
        gb.prepare(lone_atoms({1, 7, 8}, {0, 0, 0}, 1.5));
        const std::vector<Site> x = {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}};
        CX_CHECK(gb.energy(x) == 0);
        gb.nonpolar_radius_derivatives();
        for (const Born_atom& a : gb.atoms())
            CX_CHECK(a.energy_derivative == 0);
    }

    // Every method, with and without the tanh option, on a small molecule and on a peptide.
    void forces_are_gradients()
    {
        Solvation_settings p;
        const Protein_fixture peptide = crambin(24);
        const Protein_fixture small = crambin(6);
        for (int method = 0; method < 6; ++method)
            for (bool tanh : {false, true})
                for (const Protein_fixture* molecule : {&small, &peptide}) {
                    p.Born_radii_method = method;
                    p.use_tanh = tanh;
                    p.tanh_alpha = 0.05;
                    p.ignore_HNO = method % 2 == 0;
                    // The double exponential descreens strongly: a smaller a keeps every radius
                    // below the clamp, where the forces are large enough to compare.
                    p.GB_a = method == 2 ? 0.02 : 0.185;
                    Generalized_Born gb(p);
                    gb.prepare(molecule->topology);
                    gb.Born_radii(molecule->positions);
                    for (const Born_atom& a : gb.atoms())
                        CX_CHECK(a.Born_sum < gb.Born_sum_limit());
                    const double error = force_error(gb, molecule->positions);
                    CX_CHECK_MSG(Text("method ") + method + (tanh ? " tanh" : "") + " atoms " +
                                     int(molecule->positions.size()) + ": relative error " + error,
                                 error < 1e-6);
                }
    }

    // A sum at the clamp gives the largest radius, one warning per run, and no force through it.
    void clamped_radii()
    {
        Solvation_settings p;
        for (int method : {1, 4}) {
            p.Born_radii_method = method;
            p.GB_a = method == 1 ? 50.0 : p.GB_a;
            p.P4 = method == 4 ? 1e4 : p.P4;
            Generalized_Born gb(p);
            gb.prepare(lone_atoms({6, 6, 6}, {0.4, -0.4, 0.1}, 1.9));
            const std::vector<Site> x = {{0, 0, 0}, {1.5, 0, 0}, {0, 1.6, 0.3}};
            Standard_output_capture log;
            gb.Born_radii(x);
            gb.Born_radii(x);
            const double R_max = method == 4 ? 1 / std::cbrt(0.00004) : 166.02691 / 0.034;
            CX_CHECK_EQUAL(gb.atoms()[0].Born_radius, R_max, 1e-9);
            CX_CHECK_EQUAL(R_max, method == 4 ? 29.24 : 4883.1, 0.05);
            CX_CHECK(log.text().to_QString().count("Unstable Born radii") == 1);
            // A new run warns again, once.
            gb.prepare(lone_atoms({6, 6, 6}, {0.4, -0.4, 0.1}, 1.9));
            gb.Born_radii(x);
            gb.Born_radii(x);
            CX_CHECK(log.text().to_QString().count("Unstable Born radii") == 2);
        }
    }

    // Methods 0 and 4 hold the 1-2 and 1-3 neighbours in their self terms: moving a bonded pair
    // alone (no other neighbour) leaves the Born radii unchanged.
    void bonded_pairs_descreen_once()
    {
        Solvation_settings p;
        for (int method : {0, 4}) {
            p.Born_radii_method = method;
            Born_topology t = lone_atoms({6, 6, 6}, {0.2, 0.2, -0.4}, 1.9);
            t.bound = {{1}, {0, 2}, {1}};
            Generalized_Born gb(p);
            gb.prepare(t);
            gb.Born_radii(std::vector<Site>{{0, 0, 0}, {1.5, 0, 0}, {2.2, 1.3, 0}});
            const double R = gb.atoms()[0].Born_radius;
            gb.Born_radii(std::vector<Site>{{0, 0, 0}, {1.6, 0, 0}, {2.5, 1.2, 0.4}});
            CX_CHECK(gb.atoms()[0].Born_radius == R);
        }
    }

    // The pairs found through cells are those found by testing every pair: the same radii,
    // energies and forces for several cut-offs and methods, in a dense protein and in a sparse
    // system whose cells must widen, also with the rows shared among three threads.
    void cutoff_by_cells()
    {
        Solvation_settings p;
        Protein_fixture sparse = crambin(40);
        const std::size_t half = sparse.positions.size();
        for (std::size_t i = 0; i < half; ++i) {
            const Site& x = sparse.positions[i];
            sparse.positions.push_back({x[0] + 5000, x[1] - 3000, x[2]});
        }
        sparse.topology = crambin(40, 2).topology;
        const Protein_fixture dense = crambin(0, 2);
        struct Case {
            const Protein_fixture* system;
            int method;
            double cutoff;
        } cases[] = {{&dense, 1, 6.0}, {&dense, 1, 20.0}, {&dense, 0, 9.5}, {&dense, 4, 9.5},
                     {&dense, 5, 12.0}, {&sparse, 1, 5.0}, {&sparse, 2, 7.5}};
        for (const Case& c : cases) {
            p.Born_radii_method = c.method;
            p.GB_a = c.method == 2 ? 0.02 : 0.185;
            const int n = static_cast<int>(c.system->positions.size());
            // Every pair tested, then pairs by cells, then by cells on three threads.
            double energy[3], energy_alone[3];
            std::vector<double> radii[3];
            std::vector<Site> forces[3];
            for (int way = 0; way < 3; ++way) {
                Generalized_Born gb(p);
                gb.prepare(c.system->topology);
                gb.set_cutoff(c.cutoff, way > 0);
                gb.set_threads(way == 2 ? 3 : 1);
                forces[way].assign(n, Site{0, 0, 0});
                energy[way] = gb.add_forces(c.system->positions, forces[way]);
                energy_alone[way] = gb.energy(c.system->positions);
                for (const Born_atom& a : gb.atoms())
                    radii[way].push_back(a.Born_radius);
            }
            for (int way = 1; way < 3; ++way) {
                double radius_error = 0, force_error = 0, largest = 0;
                for (int i = 0; i < n; ++i) {
                    radius_error = std::max(radius_error, std::abs(radii[way][i] / radii[0][i] - 1));
                    for (int k = 0; k < 3; ++k) {
                        force_error = std::max(force_error, std::abs(forces[way][i][k] - forces[0][i][k]));
                        largest = std::max(largest, std::abs(forces[0][i][k]));
                    }
                }
                const Text which = Text("method ") + c.method + " cut-off " + c.cutoff + " atoms " + n +
                                   (way == 2 ? " on three threads" : "");
                CX_CHECK_MSG(which + ": radii " + radius_error, radius_error < 1e-11);
                CX_CHECK_MSG(which + ": energy", std::abs(energy[way] / energy[0] - 1) < 1e-10);
                CX_CHECK_MSG(which + ": energy alone", std::abs(energy_alone[way] / energy_alone[0] - 1) < 1e-10);
                CX_CHECK_MSG(which + ": forces " + force_error / largest, force_error < 1e-9 * largest);
            }
        }
    }

    // A cut-off beyond every distance changes nothing but the shift of each polar pair term,
    // 2K·qi·qj/Rc; a cut-off through the molecule leaves the forces the gradient of the energy.
    void cutoff_shift_and_gradient()
    {
        Solvation_settings p;
        const Protein_fixture peptide = crambin(24);
        Generalized_Born gb(p);
        gb.prepare(peptide.topology);
        const double all = gb.energy(peptide.positions);
        const double Rc = 1000;
        gb.set_cutoff(Rc);
        const std::vector<double>& q = peptide.topology.charges;
        double shift = 0;
        for (std::size_t i = 0; i < q.size(); ++i)
            for (std::size_t j = i + 1; j < q.size(); ++j)
                shift -= 2 * -163.90651523627074 * q[i] * q[j] / Rc;
        CX_CHECK_EQUAL(gb.energy(peptide.positions), all + shift, 1e-10 * std::abs(all));
        for (int method : {1, 4}) {
            p.Born_radii_method = method;
            Generalized_Born cut(p);
            cut.prepare(peptide.topology);
            const double uncut = cut.energy(peptide.positions);
            cut.set_cutoff(7.0);
            const double error = force_error(cut, peptide.positions);
            CX_CHECK_MSG(Text("method ") + method + ": relative error " + error, error < 1e-6);
            CX_CHECK(std::abs(cut.energy(peptide.positions) - uncut) > 1e-3 * std::abs(uncut));
        }
    }

    void failures()
    {
        Solvation_settings p;
        Generalized_Born gb(p);
        gb.prepare(lone_atoms({6}, {0.1}, 1.9));
        p.Born_radii_method = 6;
        const std::vector<Site> x = {{0, 0, 0}};
        std::vector<Site> f = {{0, 0, 0}};
        CX_CHECK(flaw_message([&] { gb.Born_radii(x); }).to_QString().contains("unknown method"));
        CX_CHECK(flaw_message([&] { gb.Born_radii_forces(x, f); }).to_QString().contains("unknown method"));
        CX_CHECK(flaw_message([&] { gb.prepare(lone_atoms({6}, {0.1}, 1.9)); }).to_QString().contains("unknown method"));
    }
};

static Generalized_Born_test generalized_Born_test;

} // namespace CX
