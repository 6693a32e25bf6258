// The GPU device manager.
#include "nonbonded/cuda_manager.h"

#include "core/dbc.h"
#include "core/logger.h"
#include "core/user.h"

#ifdef HAVE_CUDA
#include "nonbonded/gpu_cuda_runtime.h"
#endif

#include <limits>
#include <type_traits>

namespace CX
{

// Null means that instance() returns the process's own manager. The pointer owns nothing: whoever
// made the substitute keeps it alive.
Cuda_manager* Cuda_manager::substitute_ = nullptr;

namespace
{

constexpr std::size_t list_rows = 32;

void log(const Text& record) { Logger::instance() << record; }

// Plain host arrays of the records: made with new[], given back with delete[].
template <typename T>
T* new_plain(std::size_t count)
{
    // The parentheses set the entries to zero. A count of 0 gives null, which delete_plain
    // accepts.
    return count ? new T[count]() : nullptr;
}

template <typename T>
void delete_plain(T*& memory)
{
    // A void pointer cannot be given to delete[], so untyped memory goes back as an array of char
    // and must have been made as one.
    if constexpr (std::is_void_v<T>)
        delete[] static_cast<char*>(memory);
    else
        delete[] memory;
    // Cleared through the reference, so that a second call deletes nothing and a later test for
    // null sees the array as gone.
    memory = nullptr;
}

// A null runtime is how the constructor learns that the program was built without CUDA.
Gpu_runtime* process_runtime()
{
#ifdef HAVE_CUDA
    return &cuda_runtime();
#else
    return nullptr;
#endif
}

} // namespace

Cuda_manager& Cuda_manager::instance()
{
    // Owns no buffer (the interaction sets free theirs), so its teardown at exit does nothing.
    static Cuda_manager process_manager(process_runtime());
    // The process manager is built on the first call even while a substitute is in place, so its
    // device query and log lines appear then too.
    return substitute_ ? *substitute_ : process_manager;
}

// The former substitute is remembered, so these objects can be nested. They must end in the
// reverse order of their making, or an outer one would put back the wrong manager.
Cuda_manager::Substitute::Substitute(Cuda_manager& manager) : previous_(substitute_) { substitute_ = &manager; }

Cuda_manager::Substitute::~Substitute() { substitute_ = previous_; }

Cuda_manager::Cuda_manager(Gpu_runtime* runtime) : runtime_(runtime)
{
    // A machine without a GPU gets one line: the versions of a driver it lacks say nothing.
    if (!runtime_) {
        log("The GPU engine is not available: this program was built without CUDA.\n");
        return;
    }
    int driver = 0, version = 0, count = 0;
    runtime_->driver_version(driver);
    runtime_->runtime_version(version);
    // A failed query and a count of zero are treated alike: the engine stays off and no device is
    // described.
    if (runtime_->device_count(count) != gpu_success || count == 0) {
        runtime_->last_error();
        log("The GPU engine is not available: no CUDA device was found.\n");
        return;
    }
    log("\nCUDA\n");
    log(Text("Driver version ") + Text(driver) + "\n");
    log(Text("Runtime version ") + Text(version) + "\n");
    // Set before describe_device, which may take both back; set afterwards, they would turn a
    // rejected device on again.
    available = enabled = true;
    log(Text("Device count ") + Text(count) + "\n");
    describe_device();
}

void Cuda_manager::describe_device()
{
    int device = 0;
    Gpu_device_properties p;
    // The properties are asked for only once the device index is known. If either call fails, the
    // flags set by the constructor are withdrawn.
    if (runtime_->current_device(device) != gpu_success || runtime_->device_properties(device, p) != gpu_success) {
        runtime_->last_error();
        available = enabled = false;
        log("The GPU engine is not available: the CUDA device cannot be queried.\n");
        return;
    }
    log(Text("Device ") + Text(device) + "\n");
    auto line = [](const Text& label, const Text& value) { log(label + value + "\n"); };
    auto triple = [](const int v[3]) { return Text(v[0]) + "-" + Text(v[1]) + "-" + Text(v[2]) + " "; };
    log(Text(p.name) + "\n");
    line("Compute capability           ", Text(p.major) + "." + Text(p.minor));
    line("Clock frequency in kilohertz ", Text(p.clock_rate));
    line("Number of multiprocessors    ", Text(p.multiprocessors));
    line("Warp size in threads         ", Text(p.warp_size));
    line("Device can map host memory with cudaHostAlloc/cudaHostGetDevicePointer ", Text(p.can_map_host_memory));
    line("Device can possibly execute multiple kernels concurrently ", Text(p.concurrent_kernels));
    line("Device can concurrently copy memory and execute a kernel ", Text(p.copy_overlap));
    line("Device has ECC support enabled ", Text(p.ECC_enabled));
    line("Device is integrated as opposed to discrete ", Text(p.integrated));
    line("Specified whether there is a run time limit on kernels ", Text(p.kernel_time_limit));
    line("Maximum size of each dimension of a grid ", triple(p.max_grid_size));
    line("Maximum 1D texture size ", Text(p.max_texture_1D));
    line("Maximum size of each dimension of a block ", triple(p.max_block_size));
    line("Maximum number of threads per block ", Text(p.max_threads_per_block));
    line("Maximum pitch in bytes allowed by memory copies ", Text(static_cast<unsigned long>(p.max_pitch)));
    line("32-bit registers available per block ", Text(p.registers_per_block));
    line("Shared memory available per block in bytes ", Text(static_cast<unsigned long>(p.shared_memory_per_block)));
    line("Constant memory available on device in bytes ", Text(static_cast<unsigned long>(p.constant_memory)));
    line("Global memory available on device in bytes ", Text(static_cast<unsigned long>(p.global_memory)));
    log("\n");
    // The minor number counts only when the major ones are equal. Were 3.5 required, 4.0 would
    // pass and 3.2 would not.
    if (p.major > required_major || (p.major == required_major && p.minor >= required_minor))
        return;
    // The properties are already in the log by now, so a rejected device can still be identified
    // there.
    available = enabled = false;
    const Text message = Text("Hardware of CUDA compute capability ") + Text(p.major) + "." + Text(p.minor) +
                         " detected.\nThis program requires at least " + Text(required_major) + "." +
                         Text(required_minor) +
                         " CUDA compute capability. Therefore, the GPU acceleration is deactivated. The remaining "
                         "features are working properly.";
    log(message + "\n\n");
    user().info(message);
}

Gpu_runtime& Cuda_manager::runtime()
{
    // This tests for a runtime, not for a usable device: on a machine without a GPU a CUDA build
    // passes it, and callers have to look at the flags.
    CX_REQUIRE(runtime_, "This program was built without CUDA.");
    return *runtime_;
}

void* Cuda_manager::pinned(std::size_t bytes)
{
    // A request for 0 bytes returns null without calling the runtime. Unlike the device buffers,
    // this memory is not cleared here, so the caller fills it before reading it.
    void* memory = nullptr;
    if (bytes)
        CX_GPU_CHECK(runtime(), runtime().allocate_pinned(&memory, bytes));
    return memory;
}

void* Cuda_manager::zeroed_device(std::size_t bytes)
{
    void* memory = nullptr;
    if (!bytes)
        return memory;
    CX_GPU_CHECK(runtime(), runtime().allocate_device(&memory, bytes));
    // If clearing fails, the block is freed before the error is reported, because the caller has
    // not received its address and could not free it.
    if (const int code = runtime().fill_device(memory, 0, bytes); code != gpu_success) {
        runtime().free_device(memory);
        check_gpu(runtime(), code, __FILE__, __LINE__);
    }
    return memory;
}

void* Cuda_manager::zeroed_pitched(std::size_t width, std::size_t rows, int& pitch)
{
    void* memory = nullptr;
    std::size_t chosen = 0;
    // The pitch stays 0 for an empty request or a failure; it gets its value only when the block
    // is ready.
    pitch = 0;
    if (!width || !rows)
        return memory;
    CX_GPU_CHECK(runtime(), runtime().allocate_pitched(&memory, chosen, width, rows));
    // The records keep the pitch as an int, so a larger one counts as lack of memory. The fill
    // covers the padding of the rows too: a width of 100 bytes with a pitch of 512 over 32 rows
    // clears 16384 bytes.
    int code = chosen > static_cast<std::size_t>(std::numeric_limits<int>::max())
                   ? gpu_out_of_memory
                   : runtime().fill_device(memory, 0, chosen * rows);
    if (code != gpu_success) {
        runtime().free_device(memory);
        check_gpu(runtime(), code, __FILE__, __LINE__);
    }
    pitch = static_cast<int>(chosen);
    return memory;
}

void Cuda_manager::create_records(Cuda_in& in, Cuda_out& out)
{
    in.marker = 123.0f;
    out.sentinel = 456.0f;
    in.inverse_coulomb = 0.0030115601f;
    // The device records start as zeros. The values above are set in the host records, and nothing
    // here copies them over.
    in.self_d = static_cast<Cuda_in*>(zeroed_device(sizeof(Cuda_in)));
    in.out_d = static_cast<Cuda_out*>(zeroed_device(sizeof(Cuda_out)));
}

void Cuda_manager::destroy_records(Cuda_in& in, Cuda_out&)
{
    // This frees the pair table and the reserved buffers only. The lists go through release_lists
    // and the atom buffers through free_atoms_and_forces, and both need the pointers held in this
    // record.
    free_lists(in);
    free_device(in.self_d);
    free_device(in.out_d);
}

void Cuda_manager::allocate_atoms(Cuda_in& in, Cuda_out&)
{
    // Sized by capacity and not by n, so the number of atoms can change up to the capacity without
    // a new allocation.
    const std::size_t bytes = static_cast<std::size_t>(in.capacity) * sizeof(Atom_d);
    // A buffer that exists is kept as it is, so a larger capacity takes effect only after the old
    // buffers are freed and their pointers are null.
    if (!in.atoms_h)
        in.atoms_h = static_cast<Atom_d*>(pinned(bytes));
    if (!in.atoms_d)
        in.atoms_d = static_cast<Atom_d*>(zeroed_device(bytes));
}

void Cuda_manager::allocate_forces(Cuda_in& in, Cuda_out&)
{
    const std::size_t bytes = static_cast<std::size_t>(in.capacity) * sizeof(Force_d);
    if (!in.forces_h)
        in.forces_h = static_cast<Force_d*>(pinned(bytes));
    if (!in.forces_d)
        in.forces_d = static_cast<Force_d*>(zeroed_device(bytes));
    // One row for each force part, each wide enough for capacity forces. The pitch is written
    // together with the allocation and must be used to step from row to row.
    if (!in.force_parts_d)
        in.force_parts_d = static_cast<Force_d*>(zeroed_pitched(bytes, in.force_part_rows, in.force_parts_pitch));
}

void Cuda_manager::free_atoms_and_forces(Cuda_in& in)
{
    free_pinned(in.atoms_h);
    free_pinned(in.forces_h);
    free_device(in.atoms_d);
    free_device(in.forces_d);
    free_device(in.force_parts_d);
    // The pitch described the freed block; the next allocation sets it anew.
    in.force_parts_pitch = 0;
}

void Cuda_manager::allocate_pair_table(Cuda_in& in)
{
    // One entry for every ordered pair of atom places, so memory grows with the square: a capacity
    // of 1000 takes a million entries. The factors are widened first, since the product may not
    // fit an int.
    const std::size_t entries = static_cast<std::size_t>(in.capacity) * static_cast<std::size_t>(in.capacity);
    // The table is indexed with 32-bit entry counts and byte sizes.
    if (entries * sizeof(Pair_entry_d) > std::numeric_limits<unsigned>::max())
        check_gpu(runtime(), gpu_out_of_memory, __FILE__, __LINE__);
    in.pair_table_size_h = in.pair_table_size_d = static_cast<int>(entries);
    // The old tables go before the new ones are made, so the function can be called again for
    // another capacity. Their contents are lost: the host table has to be filled and then sent by
    // upload_pair_table.
    delete_plain(in.pair_table_h);
    in.pair_table_h = new_plain<Pair_entry_d>(entries);
    free_device(in.pair_table_d);
    in.pair_table_d = static_cast<Pair_entry_d*>(zeroed_device(entries * sizeof(Pair_entry_d)));
}

void Cuda_manager::upload_pair_table(Cuda_in& in)
{
    const std::size_t bytes = static_cast<std::size_t>(in.pair_table_size_d) * sizeof(Pair_entry_d);
    if (bytes)
        CX_GPU_CHECK(runtime(), runtime().copy(in.pair_table_d, in.pair_table_h, bytes, Gpu_copy::host_to_device));
}

void Cuda_manager::allocate_pair_lists(Cuda_in& in)
{
    // Each atom has a column here and its partners run down the rows, so one row holds one partner
    // place of all the listed atoms. Earlier pointers are overwritten without being freed, so
    // release_lists must come first when lists exist.
    const std::size_t listed = in.listed_atoms, waters = in.waters;
    in.list_atoms_h = static_cast<int*>(pinned(listed * sizeof(int)));
    in.pair_list_h = new_plain<Pair_entry_d>(in.pair_list_rows * listed);
    // The host rows are packed without gaps, while the runtime chooses the device pitch. The two
    // may differ, so both are kept for the upload.
    in.pair_list_pitch_h = static_cast<int>(listed * sizeof(Pair_entry_d));
    in.pair_list_d = static_cast<Pair_entry_d*>(
        zeroed_pitched(listed * sizeof(Pair_entry_d), in.pair_list_rows, in.pair_list_pitch_d));
    in.water_atoms_h = static_cast<int*>(pinned(waters * sizeof(int)));
    in.water_list_h = new_plain<int>(in.water_list_rows * waters);
    in.water_list_pitch_h = static_cast<int>(waters * sizeof(int));
    in.water_list_d =
        static_cast<int*>(zeroed_pitched(waters * sizeof(int), in.water_list_rows, in.water_list_pitch_d));
}

void Cuda_manager::allocate_pair_lists_by_atom(Cuda_in& in)
{
    // The layout is turned round from allocate_pair_lists: each atom has a row with its partners
    // side by side, so a range of atoms can be uploaded alone. The water list is not allocated
    // here.
    const std::size_t listed = in.listed_atoms, row_bytes = in.pair_list_rows * sizeof(Pair_entry_d);
    in.list_atoms_h = static_cast<int*>(pinned(listed * sizeof(int)));
    in.pair_list_h = new_plain<Pair_entry_d>(in.pair_list_rows * listed);
    in.pair_list_pitch_h = static_cast<int>(row_bytes);
    in.pair_list_d = static_cast<Pair_entry_d*>(zeroed_pitched(row_bytes, listed, in.pair_list_pitch_d));
}

namespace
{

// Rows [first, first + rows) of a 2-D list, host to device; nothing for an empty range.
void upload_rows(Gpu_runtime& runtime, void* device, int device_pitch, const void* host, int host_pitch,
                 std::size_t width, int first, int rows)
{
    if (first < 0 || rows <= 0 || width == 0)
        return;
    // Each side steps by its own pitch: with 800 bytes on the host and 1024 on the device, row 2
    // is read at byte 1600 and written at byte 2048.
    const char* from = static_cast<const char*>(host) + static_cast<std::size_t>(first) * host_pitch;
    char* to = static_cast<char*>(device) + static_cast<std::size_t>(first) * device_pitch;
    CX_GPU_CHECK(runtime, runtime.copy_2d(to, device_pitch, from, host_pitch, width, rows, Gpu_copy::host_to_device));
}

} // namespace

void Cuda_manager::upload_pair_lists(int first_row, Cuda_in& in)
{
    // Sends everything from first_row to the last row. A first_row of 0 sends the whole list, and
    // one equal to the row count sends nothing.
    upload_rows(runtime(), in.pair_list_d, in.pair_list_pitch_d, in.pair_list_h, in.pair_list_pitch_h,
                in.listed_atoms * sizeof(Pair_entry_d), first_row, in.pair_list_rows - first_row);
}

void Cuda_manager::upload_pair_lists_by_atom(int first_row, int rows, Cuda_in& in)
{
    // Cut to the rows that exist: with 100 listed atoms, 32 rows from row 90 become 10, and from
    // row 100 none are left to send.
    rows = std::min(rows, static_cast<int>(in.listed_atoms) - first_row);
    upload_rows(runtime(), in.pair_list_d, in.pair_list_pitch_d, in.pair_list_h, in.pair_list_pitch_h,
                in.pair_list_rows * sizeof(Pair_entry_d), first_row, rows);
}

void Cuda_manager::upload_water_list(int first_row, Cuda_in& in)
{
    upload_rows(runtime(), in.water_list_d, in.water_list_pitch_d, in.water_list_h, in.water_list_pitch_h,
                in.waters * sizeof(int), first_row, in.water_list_rows - first_row);
}

void Cuda_manager::upload_list_atoms(Cuda_in& in)
{
    // The device array is made anew at each call and the old pointer overwritten, so this is
    // called once per set of lists, after the host arrays are filled. A count of 0 leaves the
    // pointer null.
    auto upload = [this](int*& device, const int* host, std::size_t count) {
        device = static_cast<int*>(zeroed_device(count * sizeof(int)));
        if (count)
            CX_GPU_CHECK(runtime(), runtime().copy(device, host, count * sizeof(int), Gpu_copy::host_to_device));
    };
    upload(in.list_atoms_d, in.list_atoms_h, in.listed_atoms);
    upload(in.water_atoms_d, in.water_atoms_h, in.waters);
}

void Cuda_manager::release_lists(Cuda_in& in)
{
    // Each array goes back the way it was made: the lists came from new[], the atom numbers from
    // pinned memory. The pair table is left alone, so lists can be rebuilt without filling it
    // again.
    delete_plain(in.pair_list_h);
    delete_plain(in.water_list_h);
    free_pinned(in.list_atoms_h);
    free_pinned(in.water_atoms_h);
    free_device(in.list_atoms_d);
    free_device(in.water_atoms_d);
    free_device(in.pair_list_d);
    free_device(in.water_list_d);
}

void Cuda_manager::free_lists(Cuda_in& in)
{
    // The table sizes in the record keep their values, so allocate_pair_table has to run again
    // before the next upload_pair_table.
    free_device(in.pair_table_d);
    delete_plain(in.pair_table_h);
    delete_plain(in.reserved_16);
    free_device(in.reserved_20);
}

void Cuda_manager::upload_atoms(Cuda_in& in, Cuda_out&)
{
    if (in.n == 0)
        return;
    CX_GPU_CHECK(runtime(), runtime().copy(in.atoms_d, in.atoms_h, in.n * sizeof(Atom_d), Gpu_copy::host_to_device));
    // The device forces are replaced by the host's, so whatever forces_h still holds goes up with
    // them.
    CX_GPU_CHECK(runtime(), runtime().copy(in.forces_d, in.forces_h, in.n * sizeof(Force_d), Gpu_copy::host_to_device));
}

void Cuda_manager::download_forces(Cuda_in& in, Cuda_out&)
{
    if (in.n == 0)
        return;
    // Overwrites the first n host forces and does not add to them. Places from n up to the
    // capacity keep their old values.
    CX_GPU_CHECK(runtime(), runtime().copy(in.forces_h, in.forces_d, in.n * sizeof(Force_d), Gpu_copy::device_to_host));
}

} // namespace CX
