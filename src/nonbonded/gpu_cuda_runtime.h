// The GPU runtime served by the CUDA runtime, with the force kernels compiled for the device.
// Present only in builds with the CUDA toolkit (HAVE_CUDA).
#pragma once

#include "nonbonded/gpu_runtime.h"

namespace CX
{

// The one runtime over the CUDA runtime library, made on first use.
Gpu_runtime& cuda_runtime();

} // namespace CX
