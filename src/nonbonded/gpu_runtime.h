// The GPU runtime as the device manager and the host drivers use it: exactly the calls they need
// (device query, pinned and device memory, plain and pitched copies, kernel launch, synchronise,
// error text), behind one interface served by the CUDA runtime or by the processor stand-in.
#pragma once

#include "nonbonded/gpu_kernels.h"

#include <cstddef>

namespace CX
{

// Error codes are the CUDA runtime's: 0 is success.
enum Gpu_error : int {
    gpu_success = 0,
    gpu_invalid_value = 1,
    gpu_out_of_memory = 2,
    gpu_insufficient_driver = 35,
    gpu_no_device = 100,
};

enum class Gpu_copy { host_to_device, device_to_host };

// What the device manager writes to the log about a device; flags are 0 or 1.
struct Gpu_device_properties {
    char name[256] = {};
    int major = 0, minor = 0;
    int clock_rate = 0; // kHz
    int multiprocessors = 0, warp_size = 0;
    int can_map_host_memory = 0, concurrent_kernels = 0, copy_overlap = 0, ECC_enabled = 0, integrated = 0;
    int kernel_time_limit = 0;
    int max_grid_size[3] = {}, max_texture_1D = 0, max_block_size[3] = {}, max_threads_per_block = 0;
    std::size_t max_pitch = 0;
    int registers_per_block = 0;
    std::size_t shared_memory_per_block = 0, constant_memory = 0, global_memory = 0;
};

class Gpu_runtime
{
public:
    virtual ~Gpu_runtime() = default;

    virtual int driver_version(int& version) = 0;
    virtual int runtime_version(int& version) = 0;
    virtual int device_count(int& count) = 0;
    virtual int current_device(int& device) = 0;
    virtual int device_properties(int device, Gpu_device_properties& properties) = 0;

    // Page-locked host memory, and device memory; a free of null does nothing.
    virtual int allocate_pinned(void** memory, std::size_t bytes) = 0;
    virtual int free_pinned(void* memory) = 0;
    virtual int allocate_device(void** memory, std::size_t bytes) = 0;
    // rows rows of width bytes each; the row pitch (bytes) that the device chose into pitch.
    virtual int allocate_pitched(void** memory, std::size_t& pitch, std::size_t width, std::size_t rows) = 0;
    virtual int free_device(void* memory) = 0;
    virtual int fill_device(void* memory, int value, std::size_t bytes) = 0;
    virtual int copy(void* to, const void* from, std::size_t bytes, Gpu_copy kind) = 0;
    virtual int copy_2d(void* to, std::size_t to_pitch, const void* from, std::size_t from_pitch, std::size_t width,
                        std::size_t rows, Gpu_copy kind) = 0;

    // A kernel on a grid of blocks of gpu_block_threads threads in the default stream, with the
    // device addresses of the two records; a launch error is kept for last_error.
    virtual void launch(Gpu_kernel kernel, unsigned blocks, const Cuda_in* in_d, Cuda_out* out_d) = 0;
    virtual int synchronize() = 0;
    // The last error of the runtime, which the call clears.
    virtual int last_error() = 0;
    virtual const char* error_text(int code) = 0;
};

// Throws a Text "CUDA error '<the runtime's text>'\n in file '<file>'\n in line <line>.\n" when
// the code is an error.
void check_gpu(Gpu_runtime& runtime, int code, const char* file, int line);

} // namespace CX

#define CX_GPU_CHECK(runtime, call) ::CX::check_gpu((runtime), (call), __FILE__, __LINE__)
