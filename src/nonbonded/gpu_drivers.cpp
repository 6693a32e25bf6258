// The host drivers of the GPU force kernels.
#include "nonbonded/gpu_drivers.h"

namespace CX
{

namespace
{

// Any number would cover all atoms, since the clearing and summing kernels step on by the whole
// grid: 1024 blocks of 32 threads take 32768 atoms per pass, and threads beyond n do nothing.
constexpr unsigned clearing_blocks = 1024;

// The kernels read their settings and buffer pointers from the device copy of in, so it is renewed
// before each driver's launches. The virials in out are added to, so they go on from the host's
// values.
void copy_records(Gpu_runtime& runtime, Cuda_in& in, Cuda_out& out)
{
    CX_GPU_CHECK(runtime, runtime.copy(in.self_d, &in, sizeof(Cuda_in), Gpu_copy::host_to_device));
    CX_GPU_CHECK(runtime, runtime.copy(in.out_d, &out, sizeof(Cuda_out), Gpu_copy::host_to_device));
}

void copy_output_back(Gpu_runtime& runtime, Cuda_in& in, Cuda_out& out)
{
    CX_GPU_CHECK(runtime, runtime.copy(&out, in.out_d, sizeof(Cuda_out), Gpu_copy::device_to_host));
}

// Launches unless there is nothing to do, and checks the launch.
void launch(Gpu_runtime& runtime, Gpu_kernel kernel, unsigned blocks, Cuda_in& in)
{
    // An empty system gives zero blocks, and no grid is started for it.
    if (blocks == 0)
        return;
    // The launch returns no code, so a failure shows only in the last error.
    runtime.launch(kernel, blocks, in.self_d, in.out_d);
    CX_GPU_CHECK(runtime, runtime.last_error());
}

// For kernels whose results the next one builds on.
void launch_and_wait(Gpu_runtime& runtime, Gpu_kernel kernel, unsigned blocks, Cuda_in& in)
{
    launch(runtime, kernel, blocks, in);
    CX_GPU_CHECK(runtime, runtime.synchronize());
    CX_GPU_CHECK(runtime, runtime.last_error());
}

// The variant of a kernel family: generalized Born, else periodic, else plain.
Gpu_kernel variant(const Cuda_in& in, Gpu_kernel GB, Gpu_kernel periodic, Gpu_kernel plain)
{
    // Generalized Born wins over a box; its kernels take plain distances without periodic images.
    return in.generalized_Born ? GB : in.box ? periodic : plain;
}

unsigned blocks_for(unsigned count) { return (count + gpu_block_threads - 1) / gpu_block_threads; }

} // namespace

int thread_count(int count, int group_count)
{
    // This count needs one pass whatever group_count is. Otherwise 100 items in 2 passes give (100
    // / 64 + 1) · 32 = 64 threads, whose passes reach 128 items; group_count must not be 0 there.
    if (count % gpu_block_threads == 0)
        return count;
    return (count / (gpu_block_threads * group_count) + 1) * gpu_block_threads;
}

int nonbonded_force_GPU(Gpu_runtime& runtime, Cuda_in& in, Cuda_out& out)
{
    copy_records(runtime, in, out);
    CX_GPU_CHECK(runtime, runtime.last_error());
    launch_and_wait(runtime, Gpu_kernel::clear_force_parts, clearing_blocks, in);
    if (in.listed_atoms > 0) {
        if (in.index_mode) {
            // Two atoms per thread: enough blocks for the first half, rounded up.
            const unsigned blocks = blocks_for((in.n + 1) / 2);
            launch_and_wait(runtime,
                            variant(in, Gpu_kernel::nonbonded_force_index_GB,
                                    Gpu_kernel::nonbonded_force_index_periodic,
                                    Gpu_kernel::nonbonded_force_index_plain),
                            blocks, in);
        } else {
            const unsigned blocks = thread_count(in.listed_atoms, in.group_count) / gpu_block_threads;
            launch_and_wait(runtime,
                            variant(in, Gpu_kernel::nonbonded_force_GB, Gpu_kernel::nonbonded_force_periodic,
                                    Gpu_kernel::nonbonded_force_plain),
                            blocks, in);
        }
    }
    if (in.waters > 0) {
        const Gpu_kernel water =
            in.box ? Gpu_kernel::water_nonbonded_force_periodic : Gpu_kernel::water_nonbonded_force_plain;
        launch_and_wait(runtime, water, thread_count(in.waters, in.group_count) / gpu_block_threads, in);
    }
    // Reactions on partners lie in the partial-force rows until this adds them to the forces, so
    // it must come last. It leaves the output record alone, whose virials were complete after the
    // waits above.
    launch(runtime, Gpu_kernel::sum_force_parts, clearing_blocks, in);
    copy_output_back(runtime, in, out);
    return 0;
}

int all_with_all_force_GPU(Gpu_runtime& runtime, Cuda_in& in, Cuda_out& out)
{
    copy_records(runtime, in, out);
    launch(runtime,
           variant(in, Gpu_kernel::all_with_all_force_GB, Gpu_kernel::all_with_all_force_periodic,
                   Gpu_kernel::all_with_all_force_plain),
           blocks_for(in.n), in);
    copy_output_back(runtime, in, out);
    return 0;
}

// Reads dE/dR from the w of the forces on the device, so the generalized Born pair forces must
// have been summed there first. Each thread takes one atom, hence blocks for all n.
int Born_radii_force_GPU(Gpu_runtime& runtime, Cuda_in& in, Cuda_out& out)
{
    copy_records(runtime, in, out);
    launch(runtime, Gpu_kernel::Born_radii_force, blocks_for(in.n), in);
    copy_output_back(runtime, in, out);
    return 0;
}

} // namespace CX
