// Tests of the solvation forces on the GPU, run on the processor stand-in: the non-bonded and
// water forces and the Born-radius forces against the processor's double-precision paths, the
// coupling of parts, the pair table, the run latch, failures and the release of every buffer.
#include "nonbonded/gpu_stand_in.h"
#include "solvation/gpu_solvation.h"
#include "solvation/test_support/gpu_fixture.h"
#include "solvation/test_support/protein_fixture.h"

#include "core/tolerances.h"
#include "nonbonded/pair_kernels.h"
#include "testing/expected_flaw.h"
#include "testing/log_capture.h"
#include "testing/test.h"

#include <QString>

namespace CX
{

namespace
{

// A stand-in device in place of the process-wide manager.
struct Stand_in_GPU {
    Stand_in_runtime runtime;
    Log_capture log;
    Cuda_manager manager{&runtime};
    Cuda_manager::Substitute substitute{manager};
};

// The processor's forces and virial over the same lists: the pair-list reference kernel and the
// three-site water terms.
Water_virial processor_forces(const Gpu_fixture& f, std::vector<Site>& forces)
{
    Kernel_setup setup;
    setup.cutoff = f.parameters.cutoff;
    setup.box = f.parameters.box;
    std::copy(f.parameters.edge, f.parameters.edge + 3, setup.edge);
    // The placeholder records after the atoms, far away, as in the atom cache: padding points there.
    Kernel_atoms atoms;
    atoms.resize(f.capacity);
    for (int i = 0; i < f.capacity; ++i)
        atoms.atoms[i] =
            i < f.n ? Kernel_atom{f.x[i][0], f.x[i][1], f.x[i][2], f.q[i]} : Kernel_atom{123456789.0, 0, 0, 0};
    Kernel_virial virial;
    Reference_kernel::add_long_force(setup, atoms, f.blocks, virial);
    forces.assign(f.n, Site{0, 0, 0});
    for (int i = 0; i < f.n; ++i)
        forces[i] = {atoms.forces[i].x, atoms.forces[i].y, atoms.forces[i].z};
    Water_virial water;
    water_water_forces(f.x, f.q, f.parts, f.water_blocks, f.parameters, forces, water);
    return Water_virial{virial.total + water.total, virial.x + water.x, virial.y + water.y, virial.z + water.z};
}

double GPU_forces(Gpu_solvation& gpu, const Gpu_fixture& f, std::vector<Site>& forces)
{
    forces.assign(f.n, Site{0, 0, 0});
    return gpu.add_nonbonded_forces(Solvation_settings{}, f.parameters, f.x, f.q, f.parts, forces);
}

void start(Gpu_solvation& gpu, const Gpu_fixture& f)
{
    gpu.begin_run();
    gpu.allocate_atoms_and_forces(f.n, f.capacity);
    gpu.upload_lists(f.blocks, f.water_blocks, f.n, f.capacity);
}

} // namespace

class Gpu_solvation_test : public Test
{
public:
    Gpu_solvation_test() : Test("correctness") {}

    void run() override
    {
        nonbonded_forces_match_the_processor();
        end_sub_test();
        nearest_image_and_parts();
        end_sub_test();
        pair_table();
        end_sub_test();
        Born_radii_forces_match_the_processor();
        end_sub_test();
        latched_for_a_run();
        end_sub_test();
        failures();
        end_sub_test();
    }

private:
    // In vacuum and in boxes, cubic or not, with the cut-off inside or beyond half the box: the
    // GPU forces (added to those already there) and the virial with its x, y and z parts are the
    // processor's to float precision.
    void nonbonded_forces_match_the_processor()
    {
        Stand_in_GPU device;
        struct Case {
            bool box;
            double edge[3];
            double cutoff;
        } cases[] = {{false, {0, 0, 0}, 1000000.0},
                     {false, {0, 0, 0}, 9.0},
                     {true, {18, 18, 18}, 12.0},
                     {true, {16, 19, 22}, 7.5}};
        for (const Case& c : cases) {
            Gpu_fixture f = gpu_fixture(70, 12, 16.0, 7);
            f.parameters.box = c.box, f.parameters.cutoff = c.cutoff;
            std::copy(c.edge, c.edge + 3, f.parameters.edge);
            std::vector<Site> cpu, gpu_forces;
            const Water_virial cpu_virial = processor_forces(f, cpu);
            Gpu_solvation gpu;
            start(gpu, f);
            const double gpu_virial = GPU_forces(gpu, f, gpu_forces);
            const double difference = relative_force_difference(cpu, gpu_forces);
            CX_CHECK_MSG(Text("relative force difference ") + difference, difference < 1e-5);
            const Water_virial parts = gpu.pair_virial();
            const double scale = 1e-5 * std::abs(cpu_virial.total);
            CX_CHECK(parts.total == gpu_virial);
            CX_CHECK_EQUAL(gpu_virial, cpu_virial.total, scale);
            CX_CHECK_EQUAL(parts.x, cpu_virial.x, scale);
            CX_CHECK_EQUAL(parts.y, cpu_virial.y, scale);
            CX_CHECK_EQUAL(parts.z, cpu_virial.z, scale);
            // Forces already accumulated stay, and the GPU adds to them.
            std::vector<Site> twice(f.n, Site{1, -2, 3});
            gpu.add_nonbonded_forces(Solvation_settings{}, f.parameters, f.x, f.q, f.parts, twice);
            CX_CHECK_EQUAL(twice[5][1], gpu_forces[5][1] - 2, 1e-9);
            CX_CHECK(gpu.cuda_out.scratch[99] == 7.0f);
            gpu.end_run();
        }
    }

    // Two atoms 0.6 L apart along x in a box feel the force of 0.4 L the other way; atoms of
    // different parts are coupled by λ term by term, atoms of one part fully.
    void nearest_image_and_parts()
    {
        Stand_in_GPU device;
        Gpu_fixture f;
        f.x = {{1.0, 2.0, 3.0}, {1.0 + 0.6 * 10, 2.0, 3.0}};
        f.q = {0.4, -0.3}, f.parts = {0, 1}, f.n = 2, f.capacity = 5;
        f.blocks.emplace_back(0);
        f.blocks[0].entries[0] = Pair_entry{1, 9.0e4f, 60.0f};
        f.parameters.cutoff = 4.5;
        auto forces = [&](const Water_parameters& p) {
            Gpu_fixture g = f;
            g.parameters = p;
            Gpu_solvation gpu;
            start(gpu, g);
            std::vector<Site> F;
            GPU_forces(gpu, g, F);
            return F[0][0];
        };
        Water_parameters box = f.parameters;
        box.box = true, box.edge[0] = box.edge[1] = box.edge[2] = 10.0;
        Gpu_fixture near = f;
        near.x[1][0] = 1.0 - 0.4 * 10;
        std::vector<Site> expected;
        processor_forces(near, expected);
        CX_CHECK_EQUAL(forces(box), expected[0][0], 1e-5 * std::abs(expected[0][0]));
        CX_CHECK(expected[0][0] != 0);

        struct Coupling {
            double q, r12, r6;
        } couplings[] = {{0.5, 0.25, 0.75}, {0.0, 1.0, 0.3}};
        for (const Coupling& c : couplings) {
            auto with = [&](double q, double r12, double r6) {
                Water_parameters p = box;
                p.lambda_q = q, p.lambda_12 = r12, p.lambda_6 = r6;
                return forces(p);
            };
            const double combined = c.q * with(1, 0, 0) + c.r12 * with(0, 1, 0) + c.r6 * with(0, 0, 1);
            CX_CHECK_EQUAL(with(c.q, c.r12, c.r6), combined, 1e-5 * std::abs(combined) + 1e-9);
            f.parts = {1, 1};
            CX_CHECK_EQUAL(with(c.q, c.r12, c.r6), with(1, 1, 1), 1e-9);
            f.parts = {0, 1};
        }
    }

    // The index kernels over the pair table: every pair from both sides, Lennard-Jones at any
    // distance, Coulomb inside the cut-off, bonded pairs and an atom with itself left out.
    void pair_table()
    {
        Stand_in_GPU device;
        Gpu_fixture f = gpu_fixture(67, 0, 15.0, 11);
        f.parameters.cutoff = 8.0;
        std::vector<Pair_table_entry> table(static_cast<std::size_t>(f.capacity) * f.capacity);
        std::vector<Site> expected(f.n, Site{0, 0, 0});
        for (int i = 0; i < f.capacity; ++i)
            for (int j = 0; j < f.capacity; ++j) {
                Pair_table_entry& e = table[static_cast<std::size_t>(i) * f.capacity + j];
                fixture_coefficients(0, 0, e.A, e.B);
                e.partner = j;
                e.factor = i == j || (i + j) % 5 == 0 ? 0.0f : 1.0f;
                if (e.factor == 0 || i >= f.n || j >= f.n)
                    continue;
                double d[3] = {f.x[i][0] - f.x[j][0], f.x[i][1] - f.x[j][1], f.x[i][2] - f.x[j][2]};
                const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + 1e-4, r = std::sqrt(r2), Rc = 8.0;
                double S = 12 * e.A / std::pow(r2, 7) - 6 * e.B / std::pow(r2, 4);
                if (r < Rc)
                    S += 332.05382 * f.q[i] * f.q[j] * (1 / (r2 * r) - 1 / (Rc * Rc * Rc));
                for (int c = 0; c < 3; ++c)
                    expected[i][c] += S * d[c];
            }
        // 67 atoms: an odd count whose half rounded down is not a multiple of 32 either way.
        for (int n : {f.n, 65}) {
            Gpu_fixture g = f;
            g.n = n;
            Gpu_solvation gpu;
            gpu.cuda_in.index_mode = 1;
            start(gpu, g);
            gpu.set_pair_table(table);
            std::vector<Site> F;
            const double virial = GPU_forces(gpu, g, F);
            std::vector<Site> reference(expected.begin(), expected.begin() + n);
            if (n == f.n)
                CX_CHECK(relative_force_difference(reference, F) < 1e-5);
            CX_CHECK(virial == 0);
            CX_CHECK(F[n - 1][0] != 0);
        }
    }

    // The forces through the Born radii of method 1 with N = 4, with and without tanh, with
    // radii clamped: those of the processor, to float precision. Other methods stay there.
    void Born_radii_forces_match_the_processor()
    {
        Stand_in_GPU device;
        struct Case {
            bool tanh;
            double a;
        } cases[] = {{false, 0.185}, {true, 0.185}, {false, 0.5}};
        for (const Case& c : cases) {
            Solvation_settings s;
            s.Born_radii_method = 1, s.GB_N = 4, s.use_tanh = c.tanh, s.tanh_alpha = 0.02, s.GB_a = c.a;
            Protein_fixture protein = crambin(90);
            const int n = static_cast<int>(protein.positions.size());
            Generalized_Born gb(s);
            gb.prepare(protein.topology);
            gb.Born_radii(protein.positions);
            gb.nonpolar_radius_derivatives();
            std::vector<Site> ignored(n, Site{0, 0, 0}), cpu(n, Site{0, 0, 0}), gpu_forces(n, Site{0, 0, 0});
            gb.generalized_Born_pair_forces(protein.positions, ignored);
            gb.Born_radii_forces(protein.positions, cpu);
            Gpu_solvation gpu;
            gpu.begin_run();
            gpu.allocate_atoms_and_forces(n, n + 3);
            gpu.add_Born_radii_forces(gb, protein.positions, gpu_forces);
            const double difference = relative_force_difference(cpu, gpu_forces);
            CX_CHECK_MSG(Text("relative force difference ") + difference, difference < 1e-5);
            if (c.a > 0.2) {
                int clamped = 0;
                for (const Born_atom& a : gb.atoms())
                    clamped += a.Born_sum == gb.Born_sum_limit();
                CX_CHECK_MSG(Text(clamped) + " clamped", clamped > 0 && clamped < n);
            }
        }
        Solvation_settings s;
        CX_CHECK(Gpu_solvation::computes_Born_radii_forces(s));
        for (int method : {0, 2, 3, 4, 5}) {
            s.Born_radii_method = method;
            CX_CHECK(!Gpu_solvation::computes_Born_radii_forces(s));
        }
        s.Born_radii_method = 1, s.GB_N = 3;
        CX_CHECK(!Gpu_solvation::computes_Born_radii_forces(s));
    }

    // The switch counts as it stood when the run began; buffers follow the run, and nothing is
    // left on the device when the interaction's GPU part goes.
    void latched_for_a_run()
    {
        Stand_in_GPU device;
        Gpu_fixture f = gpu_fixture(10, 2, 10.0, 3);
        {
            Gpu_solvation gpu;
            const int records = device.runtime.live_allocations();
            CX_CHECK(records == 2);
            device.manager.enabled = false;
            gpu.begin_run();
            device.manager.enabled = true;
            CX_CHECK(!gpu.in_use());
            gpu.end_run();
            CX_CHECK(device.runtime.live_allocations() == records);

            start(gpu, f);
            device.manager.enabled = false;
            CX_CHECK(gpu.in_use());
            std::vector<Site> F;
            GPU_forces(gpu, f, F);
            gpu.end_run();
            CX_CHECK(!gpu.in_use() && !gpu.cuda_in.forces_h && !gpu.cuda_in.atoms_d);
            // A second run without the GPU, then one with it again.
            gpu.begin_run();
            CX_CHECK(!gpu.in_use());
            gpu.end_run();
            device.manager.enabled = true;
            start(gpu, f);
            CX_CHECK(gpu.in_use());
        }
        CX_CHECK(device.runtime.live_allocations() == 0);
        // Without a device nothing is allocated and nothing runs on it.
        device.manager.available = device.manager.enabled = false;
        Gpu_solvation none;
        none.begin_run();
        CX_CHECK(!none.in_use() && device.runtime.live_allocations() == 0);
    }

    // A failing runtime call throws the CUDA error text, and the log names the force path; outside
    // a run the force buffer is missing. The buffers go all the same.
    void failures()
    {
        Stand_in_GPU device;
        Gpu_fixture f = gpu_fixture(10, 2, 10.0, 5);
        {
            Gpu_solvation gpu;
            start(gpu, f);
            device.runtime.fail_call(4, gpu_out_of_memory);
            Text message;
            std::vector<Site> F;
            try {
                GPU_forces(gpu, f, F);
            } catch (const Text& failure) {
                message = failure;
            }
            CX_CHECK(message.to_QString().startsWith("CUDA error 'out of memory'"));
            CX_CHECK(device.log.text().to_QString().contains("add_generalized_Born_force_GPU: CUDA error"));
            gpu.end_run();
            const Text flaw = flaw_message([&] { GPU_forces(gpu, f, F); });
            CX_CHECK(flaw.to_QString().startsWith("force_h == 0"));
        }
        CX_CHECK(device.runtime.live_allocations() == 0);
    }
};

static Gpu_solvation_test gpu_solvation_test;

} // namespace CX
