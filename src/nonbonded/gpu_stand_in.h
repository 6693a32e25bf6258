// The processor stand-in of a GPU: the runtime calls served from host memory, kernels run as a
// loop over their blocks and threads. It serves the tests of every GPU path on machines without
// one, with a chosen device (or none, or no driver) and failures injected on request.
#pragma once

#include "nonbonded/gpu_runtime.h"

#include <map>

namespace CX
{

class Stand_in_runtime : public Gpu_runtime
{
public:
    struct Device {
        bool driver = true; // without one, every query fails as on a machine without a GPU driver
        int count = 1;
        int major = 7, minor = 5;
    };

    explicit Stand_in_runtime(Device device);
    Stand_in_runtime() : Stand_in_runtime(Device{}) {}
    Stand_in_runtime(const Stand_in_runtime&) = delete;
    Stand_in_runtime& operator=(const Stand_in_runtime&) = delete;
    ~Stand_in_runtime() override;

    // The call'th memory, copy, launch or synchronise call from now (1: the next) fails with code.
    void fail_call(int call, int code);
    // Pinned and device buffers not freed yet.
    int live_allocations() const { return static_cast<int>(allocations_.size()); }

    int driver_version(int& version) override;
    int runtime_version(int& version) override;
    int device_count(int& count) override;
    int current_device(int& device) override;
    int device_properties(int device, Gpu_device_properties& properties) override;
    int allocate_pinned(void** memory, std::size_t bytes) override;
    int free_pinned(void* memory) override;
    int allocate_device(void** memory, std::size_t bytes) override;
    int allocate_pitched(void** memory, std::size_t& pitch, std::size_t width, std::size_t rows) override;
    int free_device(void* memory) override;
    int fill_device(void* memory, int value, std::size_t bytes) override;
    int copy(void* to, const void* from, std::size_t bytes, Gpu_copy kind) override;
    int copy_2d(void* to, std::size_t to_pitch, const void* from, std::size_t from_pitch, std::size_t width,
                std::size_t rows, Gpu_copy kind) override;
    void launch(Gpu_kernel kernel, unsigned blocks, const Cuda_in* in_d, Cuda_out* out_d) override;
    int synchronize() override;
    int last_error() override;
    const char* error_text(int code) override;

private:
    struct Allocation {
        std::size_t bytes;
        bool device;
    };

    // The code of a call that would succeed: the injected failure, or no driver, or success.
    int outcome();
    int finish(int code);
    int allocate(void** memory, std::size_t bytes, bool device);
    int release(void* memory, bool device);
    // True when [memory, memory + bytes) lies inside one buffer of that kind (device or pinned),
    // or for host memory outside every device buffer.
    bool holds(const void* memory, std::size_t bytes, bool device) const;

    Device device_;
    std::map<const char*, Allocation> allocations_;
    int calls_to_failure_ = 0, failure_code_ = gpu_success;
    int last_error_ = gpu_success;
};

} // namespace CX
