// The one object that knows whether a GPU can take the force kernels: it asks the runtime once,
// logs the device, and owns every allocation, copy and release of the buffers that the GPU
// records (Cuda_in, Cuda_out) point to.
#pragma once

#include "nonbonded/gpu_runtime.h"

namespace CX
{

class Cuda_manager
{
public:
    // The process-wide manager over the CUDA runtime (in a build without CUDA, over none), made on
    // first use; or the one a Substitute puts in its place.
    static Cuda_manager& instance();

    // Queries the runtime and logs what it finds; null stands for a build without CUDA.
    explicit Cuda_manager(Gpu_runtime* runtime);
    Cuda_manager(const Cuda_manager&) = delete;
    Cuda_manager& operator=(const Cuda_manager&) = delete;

    // While one lives, instance() is the manager given (tests run the GPU paths on a stand-in).
    class Substitute
    {
    public:
        explicit Substitute(Cuda_manager& manager);
        Substitute(const Substitute&) = delete;
        Substitute& operator=(const Substitute&) = delete;
        ~Substitute();

    private:
        Cuda_manager* previous_;
    };

    // Kernels are built for this compute capability and newer.
    static constexpr int required_major = 7, required_minor = 5;

    Gpu_runtime& runtime();

    // A device of the required capability was found.
    bool available = false;
    // GPU acceleration is switched on; starts equal to available.
    bool enabled = false;

    // The device copies of both records and the markers of the host copies.
    void create_records(Cuda_in& in, Cuda_out& out);
    void destroy_records(Cuda_in& in, Cuda_out& out);
    // Atom and force buffers of capacity records; kept when already there.
    void allocate_atoms(Cuda_in& in, Cuda_out& out);
    void allocate_forces(Cuda_in& in, Cuda_out& out);
    void free_atoms_and_forces(Cuda_in& in);
    // The capacity × capacity pair table, made anew on both sides.
    void allocate_pair_table(Cuda_in& in);
    void upload_pair_table(Cuda_in& in);
    // Pair lists with one column per listed block and the water list likewise.
    void allocate_pair_lists(Cuda_in& in);
    // Pair lists with one row per listed block; no water list.
    void allocate_pair_lists_by_atom(Cuda_in& in);
    // Rows from first_row on.
    void upload_pair_lists(int first_row, Cuda_in& in);
    void upload_pair_lists_by_atom(int first_row, int rows, Cuda_in& in);
    void upload_water_list(int first_row, Cuda_in& in);
    void upload_list_atoms(Cuda_in& in);
    // The 2-D lists and the atom-index arrays on both sides.
    void release_lists(Cuda_in& in);
    void free_lists(Cuda_in& in);
    void upload_atoms(Cuda_in& in, Cuda_out& out);
    void download_forces(Cuda_in& in, Cuda_out& out);

    // Release one buffer and clear its pointer.
    template <typename T>
    void free_pinned(T*& memory);
    template <typename T>
    void free_device(T*& memory);

private:
    void describe_device();
    void* pinned(std::size_t bytes);
    void* zeroed_device(std::size_t bytes);
    void* zeroed_pitched(std::size_t width, std::size_t rows, int& pitch);
    void release_plain(void*& memory);

    Gpu_runtime* runtime_;
    static Cuda_manager* substitute_;
};

template <typename T>
void Cuda_manager::free_pinned(T*& memory)
{
    CX_GPU_CHECK(runtime(), runtime().free_pinned(memory));
    memory = nullptr;
}

template <typename T>
void Cuda_manager::free_device(T*& memory)
{
    CX_GPU_CHECK(runtime(), runtime().free_device(memory));
    memory = nullptr;
}

} // namespace CX
