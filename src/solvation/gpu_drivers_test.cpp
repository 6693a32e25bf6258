// Tests of the GPU host drivers and kernels on the processor stand-in: launch sizes, forces that
// come back unchanged when there is nothing to compute, and the generalized-Born variant of the
// list kernel against the processor's generalized-Born pair forces.
#include "nonbonded/gpu_drivers.h"
#include "nonbonded/gpu_stand_in.h"
#include "solvation/gpu_solvation.h"
#include "solvation/test_support/gpu_fixture.h"
#include "solvation/test_support/protein_fixture.h"

#include "testing/log_capture.h"
#include "testing/test.h"

namespace CX
{

class Gpu_drivers_test : public Test
{
public:
    Gpu_drivers_test() : Test("correctness") {}

    void run() override
    {
        launch_sizes();
        end_sub_test();
        nothing_to_compute();
        end_sub_test();
        generalized_Born_pairs();
        end_sub_test();
    }

private:
    void launch_sizes()
    {
        const int cases[][3] = {{64, 2, 64}, {65, 2, 64}, {100, 2, 64}, {200, 2, 128},
                                {96, 2, 96}, {1, 2, 32},  {33, 1, 64}};
        for (const auto& c : cases)
            CX_CHECK_MSG(Text("thread_count(") + c[0] + ", " + c[1] + ")", thread_count(c[0], c[1]) == c[2]);
    }

    // Without listed atoms and waters the driver still clears and sums the force parts, so the
    // forces uploaded come back as they went.
    void nothing_to_compute()
    {
        Stand_in_runtime runtime;
        Log_capture log;
        Cuda_manager manager(&runtime);
        Cuda_manager::Substitute substitute(manager);
        Gpu_solvation gpu;
        gpu.begin_run();
        gpu.allocate_atoms_and_forces(3, 6);
        gpu.upload_lists({}, {}, 3, 6);
        Cuda_in& in = gpu.cuda_in;
        for (int i = 0; i < 3; ++i) {
            in.atoms_h[i] = Atom_d{float(i), 0, 0, 1, 1, 1, 0, 0};
            in.forces_h[i] = Force_d{1.5f * i, -2.0f, 0.25f, 3.0f};
        }
        manager.upload_atoms(in, gpu.cuda_out);
        nonbonded_force_GPU(runtime, in, gpu.cuda_out);
        for (int i = 0; i < 3; ++i)
            in.forces_h[i] = Force_d{};
        manager.download_forces(in, gpu.cuda_out);
        CX_CHECK(in.forces_h[2].x == 3.0f && in.forces_h[1].y == -2.0f && in.forces_h[0].w == 3.0f);
        CX_CHECK(gpu.cuda_out.virial == 0 && gpu.cuda_out.sentinel == 456.0f);
    }

    // The <1,0> list kernel adds Still's pair forces at fixed Born radii and their derivatives by
    // the radii (in w) to the Coulomb and Lennard-Jones forces; with every pair listed and
    // neither of those, it gives the processor's generalized-Born pair forces and dE/dR less the
    // self terms.
    void generalized_Born_pairs()
    {
        Stand_in_runtime runtime;
        Log_capture log;
        Cuda_manager manager(&runtime);
        Cuda_manager::Substitute substitute(manager);
        Protein_fixture protein = crambin(75);
        const int n = static_cast<int>(protein.positions.size());
        const Solvation_settings settings;
        Generalized_Born gb(settings);
        gb.prepare(protein.topology);
        gb.Born_radii(protein.positions);
        gb.nonpolar_radius_derivatives();
        std::vector<double> nonpolar(n);
        for (int i = 0; i < n; ++i)
            nonpolar[i] = gb.atoms()[i].energy_derivative;
        std::vector<Site> cpu(n, Site{0, 0, 0});
        gb.generalized_Born_pair_forces(protein.positions, cpu);

        Pair_blocks blocks;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                if ((j - i - 1) % Pair_block::capacity == 0)
                    blocks.emplace_back(i);
                blocks.back().entries[(j - i - 1) % Pair_block::capacity] = Pair_entry{j, 0.0f, 0.0f};
            }
        Gpu_solvation gpu;
        gpu.begin_run();
        gpu.allocate_atoms_and_forces(n, n + 3);
        gpu.upload_lists(blocks, {}, n, n + 3);
        Cuda_in& in = gpu.cuda_in;
        in.generalized_Born = 1;
        in.cutoff = 1.0e6f, in.coulomb_factor = 0, in.GB_factor = static_cast<float>(-166.02691 * (1 - 1 / 78.3));
        in.F = 4, in.inverse_F = 0.25f, in.lambda_q = in.lambda_12 = in.lambda_6 = 1;
        for (int i = 0; i < n; ++i) {
            const Site& x = protein.positions[i];
            in.atoms_h[i] = Atom_d{float(x[0]),
                                   float(x[1]),
                                   float(x[2]),
                                   float(protein.topology.charges[i]),
                                   float(gb.atoms()[i].Born_radius),
                                   0,
                                   0,
                                   0};
            in.forces_h[i] = Force_d{};
        }
        manager.upload_atoms(in, gpu.cuda_out);
        nonbonded_force_GPU(runtime, in, gpu.cuda_out);
        manager.download_forces(in, gpu.cuda_out);
        std::vector<Site> gpu_forces(n);
        double largest = 0, difference = 0;
        const double K = -166.02691 * (1 - 1 / 78.3);
        for (int i = 0; i < n; ++i) {
            gpu_forces[i] = {in.forces_h[i].x, in.forces_h[i].y, in.forces_h[i].z};
            const double q = protein.topology.charges[i], R = gb.atoms()[i].Born_radius;
            const double pairs = gb.atoms()[i].energy_derivative - nonpolar[i] + K * q * q / (R * R);
            largest = std::max(largest, std::abs(pairs));
            difference = std::max(difference, std::abs(pairs - in.forces_h[i].w));
        }
        CX_CHECK_MSG(Text("relative force difference ") + relative_force_difference(cpu, gpu_forces),
                     relative_force_difference(cpu, gpu_forces) < 1e-5);
        CX_CHECK_MSG(Text("relative dE/dR difference ") + difference / largest, difference < 1e-5 * largest);
    }
};

static Gpu_drivers_test gpu_drivers_test;

} // namespace CX
