// The processor stand-in of a GPU.
#include "nonbonded/gpu_stand_in.h"

#include <cstring>
#include <iterator>
#include <new>

namespace CX
{

namespace
{

constexpr std::size_t alignment = 256; // also the pitch granule of 2-D buffers
constexpr int invalid_configuration = 9;

// Rounds up to the next multiple of 256: 1 and 256 both give 256, 257 gives 512, and 0 stays 0.
std::size_t rounded_up(std::size_t bytes) { return (bytes + alignment - 1) / alignment * alignment; }

} // namespace

Stand_in_runtime::Stand_in_runtime(Device device) : device_(device) {}

// Frees the buffers that the user of the runtime never freed. The alignment passed to delete has
// to be the one that allocate passed to new.
Stand_in_runtime::~Stand_in_runtime()
{
    for (const auto& [memory, allocation] : allocations_)
        ::operator delete(const_cast<char*>(memory), std::align_val_t(alignment));
}

void Stand_in_runtime::fail_call(int call, int code)
{
    calls_to_failure_ = call;
    failure_code_ = code;
}

int Stand_in_runtime::outcome()
{
    // After fail_call(2, code) the first call takes the counter from 2 to 1 and goes on, the
    // second takes it to 0 and returns code. At 0 the counter is off, so one request gives one
    // failure. Each runtime call must come here just once, or the count of calls would drift.
    if (calls_to_failure_ > 0 && --calls_to_failure_ == 0)
        return failure_code_;
    return device_.driver ? gpu_success : gpu_insufficient_driver;
}

int Stand_in_runtime::finish(int code)
{
    // Only errors are kept: a later success does not wipe an earlier error, while a later error
    // replaces it.
    if (code != gpu_success)
        last_error_ = code;
    return code;
}

int Stand_in_runtime::driver_version(int& version)
{
    // A missing driver shows as version 0 with a success code, not as an error. The queries do not
    // pass through outcome, so they use up no count of fail_call.
    version = device_.driver ? 13000 : 0;
    return gpu_success;
}

int Stand_in_runtime::runtime_version(int& version)
{
    version = 13000;
    return gpu_success;
}

int Stand_in_runtime::device_count(int& count)
{
    // Set before the checks, so that a caller who ignores the error still reads 0 devices.
    count = 0;
    if (!device_.driver)
        return finish(gpu_insufficient_driver);
    if (device_.count == 0)
        return finish(gpu_no_device);
    count = device_.count;
    return gpu_success;
}

int Stand_in_runtime::current_device(int& device)
{
    device = 0;
    return finish(device_.driver && device_.count > 0 ? gpu_success : gpu_no_device);
}

int Stand_in_runtime::device_properties(int device, Gpu_device_properties& p)
{
    if (!device_.driver || device < 0 || device >= device_.count)
        return finish(gpu_invalid_value);
    // The reset zeroes the fields that are not set below, such as the flags and the kernel time
    // limit.
    p = Gpu_device_properties{};
    std::strcpy(p.name, "Processor stand-in");
    p.major = device_.major, p.minor = device_.minor;
    p.clock_rate = 1000000;
    p.multiprocessors = 1, p.warp_size = gpu_block_threads;
    p.max_grid_size[0] = 2147483647, p.max_grid_size[1] = p.max_grid_size[2] = 65535;
    p.max_texture_1D = 131072;
    p.max_block_size[0] = p.max_block_size[1] = 1024, p.max_block_size[2] = 64;
    p.max_threads_per_block = 1024;
    p.max_pitch = 2147483647;
    p.registers_per_block = 65536;
    p.shared_memory_per_block = 49152, p.constant_memory = 65536, p.global_memory = std::size_t(1) << 32;
    return gpu_success;
}

int Stand_in_runtime::allocate(void** memory, std::size_t bytes, bool device)
{
    *memory = nullptr;
    if (const int code = outcome(); code != gpu_success)
        return finish(code);
    // An empty request succeeds with a null address and no entry in the map; release accepts that
    // null in turn.
    if (bytes == 0)
        return gpu_success;
    // The nothrow form turns exhausted memory into an error code, as callers expect from a runtime
    // call, instead of an exception.
    char* block = static_cast<char*>(::operator new(rounded_up(bytes), std::align_val_t(alignment), std::nothrow));
    if (!block)
        return finish(gpu_out_of_memory);
    // The requested size is recorded, not the rounded one, so holds refuses device access to the
    // padding.
    allocations_[block] = Allocation{bytes, device};
    *memory = block;
    return gpu_success;
}

int Stand_in_runtime::release(void* memory, bool device)
{
    // Comes before the null test, so freeing null also counts for fail_call. After an injected
    // failure the buffer stays allocated and listed.
    if (const int code = outcome(); code != gpu_success)
        return finish(code);
    if (!memory)
        return gpu_success;
    const auto found = allocations_.find(static_cast<const char*>(memory));
    // Only the exact start address of a buffer of the same kind can be freed; a pinned buffer
    // given to free_device is refused and stays live.
    if (found == allocations_.end() || found->second.device != device)
        return finish(gpu_invalid_value);
    allocations_.erase(found);
    ::operator delete(memory, std::align_val_t(alignment));
    return gpu_success;
}

bool Stand_in_runtime::holds(const void* memory, std::size_t bytes, bool device) const
{
    const char* start = static_cast<const char*>(memory);
    // The first buffer that starts beyond the address; since buffers do not overlap, only the one
    // before it can contain the address. In a buffer of 100 bytes, a range of 60 bytes from offset
    // 40 passes and one of 61 fails.
    const auto after = allocations_.upper_bound(start);
    if (after != allocations_.begin()) {
        const auto& [first, allocation] = *std::prev(after);
        if (start < first + allocation.bytes)
            return allocation.device == device && start + bytes <= first + allocation.bytes;
    }
    // Outside every buffer: plain host memory.
    return !device;
}

int Stand_in_runtime::allocate_pinned(void** memory, std::size_t bytes) { return allocate(memory, bytes, false); }

int Stand_in_runtime::free_pinned(void* memory) { return release(memory, false); }

int Stand_in_runtime::allocate_device(void** memory, std::size_t bytes) { return allocate(memory, bytes, true); }

int Stand_in_runtime::allocate_pitched(void** memory, std::size_t& pitch, std::size_t width, std::size_t rows)
{
    // A width of 100 bytes gives a pitch of 256, so 3 rows take 768 bytes. The pitch is set even
    // when the allocation then fails.
    pitch = rounded_up(width);
    return allocate(memory, pitch * rows, true);
}

int Stand_in_runtime::free_device(void* memory) { return release(memory, true); }

int Stand_in_runtime::fill_device(void* memory, int value, std::size_t bytes)
{
    if (const int code = outcome(); code != gpu_success)
        return finish(code);
    // Tested before holds, because an empty buffer has a null address, which holds would refuse as
    // device memory.
    if (bytes == 0)
        return gpu_success;
    if (!holds(memory, bytes, true))
        return finish(gpu_invalid_value);
    std::memset(memory, value, bytes);
    return gpu_success;
}

int Stand_in_runtime::copy(void* to, const void* from, std::size_t bytes, Gpu_copy kind)
{
    // One row whose pitches equal its width. The call is counted in copy_2d, so it must not ask
    // outcome here as well.
    return copy_2d(to, bytes, from, bytes, bytes, 1, kind);
}

int Stand_in_runtime::copy_2d(void* to, std::size_t to_pitch, const void* from, std::size_t from_pitch,
                              std::size_t width, std::size_t rows, Gpu_copy kind)
{
    if (const int code = outcome(); code != gpu_success)
        return finish(code);
    if (width == 0 || rows == 0)
        return gpu_success;
    const bool to_device = kind == Gpu_copy::host_to_device;
    // The last row needs only its width, not a full pitch: 3 rows of 100 bytes at pitch 256 span
    // 2·256 + 100 = 612 bytes. A width above a pitch would make rows overlap. The two ends must be
    // of opposite kinds, which is why the source is checked with the flag negated.
    if (width > to_pitch || width > from_pitch || !holds(to, (rows - 1) * to_pitch + width, to_device) ||
        !holds(from, (rows - 1) * from_pitch + width, !to_device))
        return finish(gpu_invalid_value);
    for (std::size_t r = 0; r < rows; ++r)
        std::memcpy(static_cast<char*>(to) + r * to_pitch, static_cast<const char*>(from) + r * from_pitch, width);
    return gpu_success;
}

void Stand_in_runtime::launch(Gpu_kernel kernel, unsigned blocks, const Cuda_in* in_d, Cuda_out* out_d)
{
    // A launch returns nothing, so its errors reach the caller only through last_error.
    if (const int code = outcome(); code != gpu_success) {
        finish(code);
        return;
    }
    if (blocks == 0) {
        finish(invalid_configuration);
        return;
    }
    // The kernels get the two records by reference, so both addresses must lie in device buffers
    // large enough for a whole record before they are dereferenced.
    if (!holds(in_d, sizeof(Cuda_in), true) || !holds(out_d, sizeof(Cuda_out), true)) {
        finish(gpu_invalid_value);
        return;
    }
    // Threads that share atoms add to them atomically on a device, so one order is as good as
    // another.
    for (unsigned block = 0; block < blocks; ++block)
        for (unsigned thread = 0; thread < gpu_block_threads; ++thread)
            run_gpu_kernel(kernel, Grid_place{block, thread, blocks}, *in_d, *out_d);
}

// The kernels have run to their end when launch returns, so there is nothing to wait for. An error
// of an earlier launch is not reported here; it stays for last_error.
int Stand_in_runtime::synchronize() { return finish(outcome()); }

int Stand_in_runtime::last_error()
{
    const int code = last_error_;
    last_error_ = gpu_success;
    return code;
}

const char* Stand_in_runtime::error_text(int code)
{
    switch (code) {
    case gpu_success:
        return "no error";
    case gpu_invalid_value:
        return "invalid argument";
    case gpu_out_of_memory:
        return "out of memory";
    case invalid_configuration:
        return "invalid configuration argument";
    case gpu_insufficient_driver:
        return "CUDA driver version is insufficient for CUDA runtime version";
    case gpu_no_device:
        return "no CUDA-capable device is detected";
    default:
        return "unknown error";
    }
}

} // namespace CX
