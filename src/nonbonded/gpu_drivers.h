// The host drivers of the GPU force kernels: each copies both records to the device, launches its
// kernels in order, checks every step and copies the output record back. The atom and force
// arrays travel separately (Cuda_manager::upload_atoms, download_forces).
#pragma once

#include "nonbonded/gpu_runtime.h"

namespace CX
{

// The threads for a launch over count items in group_count passes per thread: count itself when
// it is a multiple of 32, else (count div (32·group_count) + 1)·32.
int thread_count(int count, int group_count);

// The non-bonded and water-water forces over the pair lists (or the pair table in index mode),
// added to the uploaded forces; the pair virial into out.virial. Returns 0; failures throw.
int nonbonded_force_GPU(Gpu_runtime& runtime, Cuda_in& in, Cuda_out& out);
// The all-with-all kernels, which no force path selects.
int all_with_all_force_GPU(Gpu_runtime& runtime, Cuda_in& in, Cuda_out& out);
// The forces through the Born radii (kernel of method 1 with N = 4), added to the uploaded forces.
int Born_radii_force_GPU(Gpu_runtime& runtime, Cuda_in& in, Cuda_out& out);

} // namespace CX
