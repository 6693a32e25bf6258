// Tests of the GPU device manager: what it finds and logs for devices of several capabilities, for
// no device and no driver (also with the real CUDA runtime where the build has it), its buffer
// operations on the processor stand-in, and the CUDA error text of a failing call.
#include "nonbonded/cuda_manager.h"
#include "nonbonded/gpu_stand_in.h"

#ifdef HAVE_CUDA
#include "nonbonded/gpu_cuda_runtime.h"
#endif

#include "testing/log_capture.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"

#include <QString>

namespace CX
{

namespace
{

bool contains(const Text& text, const char* part) { return text.to_QString().contains(part); }

} // namespace

class Cuda_manager_test : public Test
{
public:
    Cuda_manager_test() : Test("correctness") {}

    void run() override
    {
        device_query();
        end_sub_test();
        no_driver_with_the_CUDA_runtime();
        end_sub_test();
        buffers();
        end_sub_test();
        failing_calls();
        end_sub_test();
    }

private:
    // The manager takes a device from compute capability 7.5 on, tells the user once why it does
    // not take an older one, and takes no GPU without a device or a driver.
    void device_query()
    {
        struct Case {
            Stand_in_runtime::Device device;
            bool available;
            bool deactivation_message;
        } cases[] = {
            {{true, 1, 7, 0}, false, true},  {{true, 1, 7, 5}, true, false},  {{true, 2, 8, 6}, true, false},
            {{true, 1, 12, 0}, true, false}, {{true, 0, 7, 5}, false, false}, {{false, 1, 7, 5}, false, false},
        };
        for (const Case& c : cases) {
            Stand_in_runtime runtime(c.device);
            Log_capture log;
            Standard_output_capture output;
            Cuda_manager manager(&runtime);
            CX_CHECK(manager.available == c.available && manager.enabled == c.available);
            // Without a device, one line says so.
            const bool found = c.device.driver && c.device.count > 0;
            CX_CHECK(contains(log.text(), "\nCUDA\nDriver version ") == found &&
                     contains(log.text(), "Runtime version 13000\n") == found);
            CX_CHECK((log.text() == "The GPU engine is not available: no CUDA device was found.\n") == !found);
            CX_CHECK(contains(log.text(), "Compute capability           ") == found);
            CX_CHECK(contains(log.text(), "This program requires at least 7.5") == c.deactivation_message);
            CX_CHECK(contains(output.text(), "GPU acceleration is deactivated") == c.deactivation_message);
            CX_CHECK(runtime.last_error() == gpu_success);
        }
        Log_capture log;
        Stand_in_runtime runtime(Stand_in_runtime::Device{true, 2, 8, 6});
        Cuda_manager manager(&runtime);
        CX_CHECK(contains(log.text(), "Device count 2\nDevice 0\nProcessor stand-in\n"));
        CX_CHECK(contains(log.text(), "Maximum size of each dimension of a block 1024-1024-64 \n"));
        CX_CHECK(contains(log.text(), "Global memory available on device in bytes 4294967296\n\n"));
    }

    // On a machine without a GPU driver the CUDA runtime's device query fails, the manager says
    // once that the GPU engine is not available and the processor keeps the work.
    void no_driver_with_the_CUDA_runtime()
    {
#ifdef HAVE_CUDA
        int count = 0;
        const int code = cuda_runtime().device_count(count);
        cuda_runtime().last_error();
        if (code == gpu_success && count > 0) {
            skip("a GPU is present, so the path without a driver cannot be reached");
            return;
        }
        Log_capture log;
        Standard_output_capture output;
        Cuda_manager manager(&cuda_runtime());
        CX_CHECK(!manager.available && !manager.enabled);
        CX_CHECK(log.text() == "The GPU engine is not available: no CUDA device was found.\n");
        CX_CHECK(!contains(log.text(), "Compute capability"));
        CX_CHECK(output.text().is_blank());
        // A call made anyway fails with the runtime's text, as the system's exception.
        void* memory = nullptr;
        bool thrown = false;
        try {
            CX_GPU_CHECK(cuda_runtime(), cuda_runtime().allocate_device(&memory, 64));
        } catch (const Text& failure) {
            thrown = contains(failure, "CUDA error '") && contains(failure, "in line ");
        }
        CX_CHECK(thrown && memory == nullptr);
        cuda_runtime().last_error();
#else
        Log_capture log;
        Cuda_manager manager(nullptr);
        CX_CHECK(!manager.available &&
                 log.text() == "The GPU engine is not available: this program was built without CUDA.\n");
#endif
    }

    // Record markers; atom and force buffers made once; the pair table made anew each time; the
    // lists uploaded with the device's own pitch; everything given back.
    void buffers()
    {
        Stand_in_runtime runtime;
        Log_capture log;
        Cuda_manager manager(&runtime);
        Cuda_in in{};
        Cuda_out out{};
        in.force_part_rows = 89;
        manager.create_records(in, out);
        CX_CHECK(in.marker == 123.0f && out.sentinel == 456.0f && in.inverse_coulomb == 0.0030115601f);
        CX_CHECK(in.self_d && in.out_d && runtime.live_allocations() == 2);

        in.capacity = 10;
        manager.allocate_atoms(in, out);
        manager.allocate_forces(in, out);
        const Atom_d* atoms = in.atoms_d;
        const Force_d* parts = in.force_parts_d;
        CX_CHECK(in.force_parts_pitch >= 10 * 16 && in.force_parts_pitch % 16 == 0);
        in.capacity = 20;
        manager.allocate_atoms(in, out);
        manager.allocate_forces(in, out);
        CX_CHECK(in.atoms_d == atoms && in.force_parts_d == parts && runtime.live_allocations() == 2 + 5);

        manager.allocate_pair_table(in);
        CX_CHECK(in.pair_table_size_h == 400 && in.pair_table_size_d == 400 && in.pair_table_d);
        in.pair_table_h[399].A = 2.5f;
        manager.upload_pair_table(in);
        CX_CHECK(in.pair_table_d[399].A == 2.5f);
        manager.allocate_pair_table(in);
        CX_CHECK(in.pair_table_d[399].A == 0.0f && in.pair_table_h[399].A == 0.0f);

        in.listed_atoms = 3, in.waters = 2, in.pair_list_rows = 32, in.water_list_rows = 32;
        manager.allocate_pair_lists(in);
        CX_CHECK(in.pair_list_pitch_h == 3 * 16 && in.pair_list_pitch_d >= 3 * 16 && in.water_list_pitch_h == 2 * 4);
        in.pair_list_h[31 * 3 + 2] = Pair_entry_d{7, 1.0f, 2.0f, 0};
        in.water_list_h[5 * 2 + 1] = 9;
        in.list_atoms_h[2] = 4, in.water_atoms_h[1] = 6;
        manager.upload_pair_lists(0, in);
        manager.upload_water_list(0, in);
        manager.upload_list_atoms(in);
        const Pair_entry_d& cell = gpu::row_of(in.pair_list_d, in.pair_list_pitch_d, 31)[2];
        CX_CHECK(cell.partner == 7 && cell.A == 1.0f && cell.B == 2.0f);
        CX_CHECK(gpu::row_of(in.water_list_d, in.water_list_pitch_d, 5)[1] == 9);
        CX_CHECK(in.list_atoms_d[2] == 4 && in.water_atoms_d[1] == 6);
        // Uploading from a later row keeps the rows before it.
        in.pair_list_h[0].partner = 11, in.pair_list_h[31 * 3].partner = 12;
        manager.upload_pair_lists(31, in);
        CX_CHECK(in.pair_list_d[0].partner == 0 &&
                 gpu::row_of(in.pair_list_d, in.pair_list_pitch_d, 31)[0].partner == 12);

        manager.release_lists(in);
        manager.free_atoms_and_forces(in);
        manager.destroy_records(in, out);
        CX_CHECK(runtime.live_allocations() == 0 && !in.pair_table_h && !in.self_d && !in.atoms_h);

        // Row layout: one row of 32 entries per block.
        in.listed_atoms = 2, in.pair_list_rows = 32;
        manager.allocate_pair_lists_by_atom(in);
        in.pair_list_h[32 + 5].partner = 3;
        manager.upload_pair_lists_by_atom(0, 2, in);
        CX_CHECK(gpu::row_of(in.pair_list_d, in.pair_list_pitch_d, 1)[5].partner == 3);
        manager.release_lists(in);
        CX_CHECK(runtime.live_allocations() == 0);
    }

    // A failing call throws the CUDA error text naming the runtime's reason, the file and the
    // line; what was allocated before stays in the record.
    void failing_calls()
    {
        Stand_in_runtime runtime;
        Log_capture log;
        Cuda_manager manager(&runtime);
        Cuda_in in{};
        Cuda_out out{};
        in.capacity = 8, in.force_part_rows = 89;
        runtime.fail_call(2, gpu_out_of_memory);
        Text message;
        try {
            manager.allocate_atoms(in, out);
        } catch (const Text& failure) {
            message = failure;
        }
        CX_CHECK(starts_with(message, "CUDA error 'out of memory'\n in file '"));
        CX_CHECK(contains(message, "cuda_manager.cpp'\n in line "));
        CX_CHECK(in.atoms_h && !in.atoms_d);
        // The device refuses a host address as a device buffer.
        int host = 0;
        CX_CHECK(runtime.copy(&host, &host, sizeof host, Gpu_copy::host_to_device) == gpu_invalid_value);
        CX_CHECK(runtime.last_error() == gpu_invalid_value && runtime.last_error() == gpu_success);
        manager.free_atoms_and_forces(in);
        CX_CHECK(runtime.live_allocations() == 0);
    }

    static bool starts_with(const Text& text, const char* start) { return text.to_QString().startsWith(start); }
};

static Cuda_manager_test cuda_manager_test;

} // namespace CX
