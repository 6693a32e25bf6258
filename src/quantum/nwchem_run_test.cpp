// NWChem itself on water, from the input writer through the run to the output reader: the SCF
// energy of the reference (the atoms left where they were), the charges fitted to the
// electrostatic potential and the dipole, an optimised geometry written back into the model's
// own frame (frozen atoms kept in place), and a run that NWChem ends with an error.
// Skipped when NWChem is not installed.
#include "model/atom_kit.h"
#include "quantum/quantum_calculation.h"
#include "quantum/test_support/quantum_support.h"
#include "testing/test.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>

namespace CX
{

namespace
{

using namespace quantum_test;

// The unit normal of the plane of three points.
Point_3D_impl plane_normal(const std::vector<Point_3D_impl>& p)
{
    const double u[3] = {p[1].x() - p[0].x(), p[1].y() - p[0].y(), p[1].z() - p[0].z()};
    const double v[3] = {p[2].x() - p[0].x(), p[2].y() - p[0].y(), p[2].z() - p[0].z()};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double length = std::hypot(n[0], n[1], n[2]);
    return Point_3D_impl(n[0] / length, n[1] / length, n[2] / length);
}

double distance(const Atom& a, const Atom& b) { return std::hypot(a.x() - b.x(), a.y() - b.y(), a.z() - b.z()); }

// The angle at the middle atom, in degrees.
double angle(const Atom& a, const Atom& middle, const Atom& b)
{
    const double ux = a.x() - middle.x(), uy = a.y() - middle.y(), uz = a.z() - middle.z();
    const double vx = b.x() - middle.x(), vy = b.y() - middle.y(), vz = b.z() - middle.z();
    const double cosine = (ux * vx + uy * vy + uz * vz) / (std::hypot(ux, uy, uz) * std::hypot(vx, vy, vz));
    return std::acos(cosine) * 180 / std::acos(-1.0);
}

} // namespace

class Nwchem_run_test : public Test
{
public:
    Nwchem_run_test() : Test("correctness") {}

    void run() override
    {
        if (!QFileInfo(nwchem_program()).isExecutable()) {
            skip("NWChem (Debian package nwchem) is not installed: the runs cannot start");
            end_sub_test();
            return;
        }
        Application_scope application;
        reference_energy();
        end_sub_test();
        charges_and_dipole();
        end_sub_test();
        optimised_geometry();
        end_sub_test();
        frozen_atoms_stay();
        end_sub_test();
        error_exit();
        end_sub_test();
    }

private:
    // Tunes and starts a run of the options on the model; true when it ended in time.
    static bool calculate(Nwchem_calculation& calculation, Model& model)
    {
        return run_until_idle(
            calculation.control, [&] { calculation.run(model); }, 120000);
    }

    static Nwchem_options options_of(const char* run_type, const char* method, const char* basis)
    {
        Nwchem_options options;
        options.run_type = options.page = run_type;
        options.method = method;
        options.basis = basis;
        return options;
    }

    void reference_energy()
    {
        Recording_user user;
        Model_pointer model = water_elsewhere();
        const std::vector<Point_3D_impl> before = positions(*model);
        Nwchem_calculation calculation;
        calculation.options = options_of("Energy", "scf", "sto-3g");
        CX_CHECK(calculate(calculation, *model));
        // NWChem prints the geometry in its centred, turned frame; a single point moves nothing.
        CX_CHECK_MSG(Text(largest_shift(positions(*model), before)), largest_shift(positions(*model), before) < 1e-9);
        CX_CHECK_MSG(user.all_messages(),
                     user.errors.empty() && user.fatal_errors.empty() && user.statuses.back() == "NWChem finished ");
        // The reference -74.963023128776 Hartree, to the convergence of the SCF (which the
        // orientation of the molecule in space moves in the tenth decimal).
        CX_CHECK_MSG(user.all_messages(),
                     has(user.infos, " E &nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;= -74.96302312"));
        CX_CHECK_EQUAL(calculation.reader.scf_energy, -74.963023128776, 1e-9);
        const Quantum_files files = nwchem_files();
        QFile copy(files.output_path().to_QString());
        CX_CHECK(copy.open(QIODevice::ReadOnly) && copy.readAll().contains("Total SCF energy =    -74.96302312"));
        // The next input replaces the work files of this run.
        CX_CHECK(!QDir(files.folder.to_QString()).entryList({"nw.*"}, QDir::Files).isEmpty());
        calculation.tune(*model);
        CX_CHECK(QDir(files.folder.to_QString()).entryList({"nw.*"}, QDir::Files).isEmpty());
    }

    void charges_and_dipole()
    {
        Recording_user user;
        Model_pointer model = water();
        Nwchem_calculation calculation;
        calculation.options = options_of("Electrostatics", "scf", "MINI_(Huzinaga)");
        CX_CHECK(calculate(calculation, *model));
        CX_CHECK_MSG(user.all_messages(), user.errors.empty() && user.statuses.back() == "NWChem finished ");
        CX_CHECK_EQUAL(model->atom(0).own_charge(), -0.800442, 0.01);
        CX_CHECK_EQUAL(model->atom(1).own_charge(), 0.40007, 0.01);
        CX_CHECK_EQUAL(model->atom(0).own_charge() + model->atom(1).own_charge() + model->atom(2).own_charge(), 0,
                       1e-3);
        CX_CHECK_MSG(user.all_messages(), has(user.infos, "0.8605381326 A.U.,   2.18727 Debye"));
    }

    // The optimised water stays where the model had it: its centroid and its plane are kept.
    void optimised_geometry()
    {
        Recording_user user;
        Model_pointer model = water_elsewhere();
        const std::vector<Point_3D_impl> before = positions(*model);
        Nwchem_calculation calculation;
        calculation.options = options_of("Optimize", "scf", "sto-3g");
        CX_CHECK(calculate(calculation, *model));
        CX_CHECK_MSG(user.all_messages(), user.errors.empty() && user.statuses.back() == "NWChem finished ");
        const Shape_error kept = shape_error(*model, positions(*model), before);
        const Point_3D_impl normal_before = plane_normal(before), normal_after = plane_normal(positions(*model));
        CX_CHECK_MSG(Text(kept.centroid), kept.centroid < 1e-6);
        CX_CHECK_EQUAL(std::abs(normal_before.x() * normal_after.x() + normal_before.y() * normal_after.y() +
                                normal_before.z() * normal_after.z()),
                       1, 1e-6);
        const Atom &O = model->atom(0), &H1 = model->atom(1), &H2 = model->atom(2);
        CX_CHECK_EQUAL(distance(O, H1), 0.98943, 0.002);
        CX_CHECK_EQUAL(distance(O, H2), 0.98943, 0.002);
        CX_CHECK_EQUAL(angle(H1, O, H2), 100.03, 0.3);
        CX_CHECK_MSG(user.all_messages(), has(user.infos, "0 &nbsp;&nbsp;&nbsp;-47040.0172") &&
                                              has(user.infos, "2 &nbsp;&nbsp;&nbsp;") && !has(user.infos, " E &nbsp;"));
    }

    // With three atoms frozen, the one free hydrogen of a stretched ammonia moves and the frozen
    // ones stay where they are in the model's frame.
    void frozen_atoms_stay()
    {
        Recording_user user;
        Model_pointer model =
            model_of({{"N", 0, 0, 0}, {"H", 0.94, 0, -0.38}, {"H", -0.47, 0.81, -0.38}, {"H", -0.6, -1.04, -0.49}});
        model->rotate(Vector_3D_impl(0.3, -0.5, 0.8), Point_3D_impl(0, 0, 0), 0.7);
        model->move(Vector_3D_impl(3.2, -1.7, 5.4));
        for (int i = 0; i < 3; ++i)
            model->atom(i).kit().set_frozen(true);
        const std::vector<Point_3D_impl> before = positions(*model);
        Nwchem_calculation calculation;
        calculation.options = options_of("Optimize", "scf", "sto-3g");
        CX_CHECK(calculate(calculation, *model));
        CX_CHECK_MSG(user.all_messages(), user.errors.empty() && user.statuses.back() == "NWChem finished ");
        const std::vector<Point_3D_impl> after = positions(*model);
        for (int i = 0; i < 3; ++i)
            CX_CHECK_MSG(Text(after[i].distance(before[i])), after[i].distance(before[i]) < 1e-6);
        CX_CHECK_MSG(Text(after[3].distance(before[3])), after[3].distance(before[3]) > 0.05);
        CX_CHECK_EQUAL(after[3].distance(after[0]), 1.03, 0.03);
    }

    // NWChem has no basis library of this name and stops with an error of its own.
    void error_exit()
    {
        Recording_user user;
        Model_pointer model = water();
        Nwchem_calculation calculation;
        calculation.options = options_of("Energy", "scf", "sbsse-1");
        CX_CHECK(calculate(calculation, *model));
        const Text expected = Text("NWChem ended with exit code 255. Its output is in ") + nwchem_files().output_path();
        CX_CHECK_MSG(user.all_messages(), user.errors.size() == 1 && user.errors[0].rfind(expected.c_str(), 0) == 0);
        CX_CHECK(!has(user.statuses, "NWChem finished "));
    }
};

static Nwchem_run_test nwchem_run_test;

} // namespace CX
