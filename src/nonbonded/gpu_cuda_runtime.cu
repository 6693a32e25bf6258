// The GPU runtime over the CUDA runtime library, and the device entry points of the force kernels.
#include "nonbonded/gpu_cuda_runtime.h"

#include <cuda_runtime.h>

#include <cstdio>

namespace CX
{

namespace
{

template <Gpu_kernel kernel>
__global__ void __launch_bounds__(gpu_block_threads) device_kernel(const Cuda_in* in, Cuda_out* out)
{
    run_gpu_kernel(kernel, Grid_place{blockIdx.x, threadIdx.x, gridDim.x}, *in, *out);
}

template <Gpu_kernel kernel>
void launch_kernel(unsigned blocks, const Cuda_in* in, Cuda_out* out)
{
    device_kernel<kernel><<<blocks, gpu_block_threads>>>(in, out);
}

using Launcher = void (*)(unsigned, const Cuda_in*, Cuda_out*);

// In the order of Gpu_kernel.
constexpr Launcher launchers[gpu_kernel_count] = {
    launch_kernel<Gpu_kernel::clear_force_parts>,
    launch_kernel<Gpu_kernel::sum_force_parts>,
    launch_kernel<Gpu_kernel::nonbonded_force_GB>,
    launch_kernel<Gpu_kernel::nonbonded_force_periodic>,
    launch_kernel<Gpu_kernel::nonbonded_force_plain>,
    launch_kernel<Gpu_kernel::nonbonded_force_index_GB>,
    launch_kernel<Gpu_kernel::nonbonded_force_index_periodic>,
    launch_kernel<Gpu_kernel::nonbonded_force_index_plain>,
    launch_kernel<Gpu_kernel::water_nonbonded_force_periodic>,
    launch_kernel<Gpu_kernel::water_nonbonded_force_plain>,
    launch_kernel<Gpu_kernel::all_with_all_force_GB>,
    launch_kernel<Gpu_kernel::all_with_all_force_periodic>,
    launch_kernel<Gpu_kernel::all_with_all_force_plain>,
    launch_kernel<Gpu_kernel::Born_radii_force>,
};

cudaMemcpyKind kind_of(Gpu_copy kind)
{
    return kind == Gpu_copy::host_to_device ? cudaMemcpyHostToDevice : cudaMemcpyDeviceToHost;
}

class Cuda_runtime : public Gpu_runtime
{
public:
    int driver_version(int& version) override { return cudaDriverGetVersion(&version); }
    int runtime_version(int& version) override { return cudaRuntimeGetVersion(&version); }
    int device_count(int& count) override { return cudaGetDeviceCount(&count); }
    int current_device(int& device) override { return cudaGetDevice(&device); }

    int device_properties(int device, Gpu_device_properties& p) override
    {
        cudaDeviceProp d;
        if (const cudaError_t code = cudaGetDeviceProperties(&d, device); code != cudaSuccess)
            return code;
        p = Gpu_device_properties{};
        std::snprintf(p.name, sizeof p.name, "%s", d.name);
        p.major = d.major, p.minor = d.minor;
        p.multiprocessors = d.multiProcessorCount, p.warp_size = d.warpSize;
        for (int k = 0; k < 3; ++k)
            p.max_grid_size[k] = d.maxGridSize[k], p.max_block_size[k] = d.maxThreadsDim[k];
        p.max_texture_1D = d.maxTexture1D, p.max_threads_per_block = d.maxThreadsPerBlock;
        p.max_pitch = d.memPitch, p.registers_per_block = d.regsPerBlock;
        p.shared_memory_per_block = d.sharedMemPerBlock, p.constant_memory = d.totalConstMem;
        p.global_memory = d.totalGlobalMem;
        p.integrated = d.integrated;
        // The properties that the device record no longer carries.
        const struct {
            cudaDeviceAttr attribute;
            int* value;
        } attributes[] = {{cudaDevAttrClockRate, &p.clock_rate},
                          {cudaDevAttrCanMapHostMemory, &p.can_map_host_memory},
                          {cudaDevAttrConcurrentKernels, &p.concurrent_kernels},
                          {cudaDevAttrGpuOverlap, &p.copy_overlap},
                          {cudaDevAttrEccEnabled, &p.ECC_enabled},
                          {cudaDevAttrKernelExecTimeout, &p.kernel_time_limit}};
        for (const auto& a : attributes)
            if (const cudaError_t code = cudaDeviceGetAttribute(a.value, a.attribute, device); code != cudaSuccess)
                return code;
        return cudaSuccess;
    }

    int allocate_pinned(void** memory, std::size_t bytes) override
    {
        return cudaHostAlloc(memory, bytes, cudaHostAllocDefault);
    }
    int free_pinned(void* memory) override { return cudaFreeHost(memory); }
    int allocate_device(void** memory, std::size_t bytes) override { return cudaMalloc(memory, bytes); }
    int allocate_pitched(void** memory, std::size_t& pitch, std::size_t width, std::size_t rows) override
    {
        return cudaMallocPitch(memory, &pitch, width, rows);
    }
    int free_device(void* memory) override { return cudaFree(memory); }
    int fill_device(void* memory, int value, std::size_t bytes) override { return cudaMemset(memory, value, bytes); }
    int copy(void* to, const void* from, std::size_t bytes, Gpu_copy kind) override
    {
        return cudaMemcpy(to, from, bytes, kind_of(kind));
    }
    int copy_2d(void* to, std::size_t to_pitch, const void* from, std::size_t from_pitch, std::size_t width,
                std::size_t rows, Gpu_copy kind) override
    {
        return cudaMemcpy2D(to, to_pitch, from, from_pitch, width, rows, kind_of(kind));
    }
    void launch(Gpu_kernel kernel, unsigned blocks, const Cuda_in* in_d, Cuda_out* out_d) override
    {
        launchers[static_cast<int>(kernel)](blocks, in_d, out_d);
    }
    int synchronize() override { return cudaDeviceSynchronize(); }
    int last_error() override { return cudaGetLastError(); }
    const char* error_text(int code) override { return cudaGetErrorString(static_cast<cudaError_t>(code)); }
};

} // namespace

Gpu_runtime& cuda_runtime()
{
    static Cuda_runtime runtime;
    return runtime;
}

} // namespace CX
