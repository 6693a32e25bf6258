// Reading a PDB file of 100,000 atoms (a box of water): the reader alone, and a whole load
// with bond and molecule detection, each with its heap allocations per atom.
// Usage: read_pdb_bench [atom count]
#include "bench_start.h"
#include "core/configuration.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "formats/pdb_file.h"
#include "formats/storable.h"
#include "model/builder.h"
#include "model/model.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

namespace
{

// Grows for the whole life of the program and from whichever thread allocates, hence atomic; main
// copies it before each timed part and prints the difference.
std::atomic<long> allocations{0};

} // namespace

// Every allocation through new is counted.
void* operator new(std::size_t size)
{
    ++allocations;
    // malloc may return null for a size of zero, which would be taken here for a failure, while
    // new must give a non-null pointer; so zero asks for one byte.
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

// Memory from the operator new above comes from malloc, so both forms of delete must hand it to
// free.
void operator delete(void* memory) noexcept { std::free(memory); }

void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace
{

using namespace CX;

// Waters on a cubic grid of 3.1 Å, 9999 residues per chain as PDB numbers allow.
Text write_water_box(int atom_count)
{
    const Text path = tests_rubbish_folder() + "water_box.pdb";
    std::FILE* file = std::fopen(path.c_str(), "w");
    // The least cube that holds the waters: 100000 atoms give 33333 waters (99999 atoms written)
    // and a side of 33.
    const int waters = atom_count / 3, side = int(std::ceil(std::cbrt(double(waters))));
    // Offsets in the order of the names below; each H lies about 0.96 Å from its O.
    const double h[3][3] = {{0, 0, 0.1173}, {0.7572, 0, -0.4692}, {-0.7572, 0, -0.4692}};
    const char* names[3] = {" OW ", " HW1", " HW2"};
    const char* elements[3] = {"O", "H", "H"};
    for (int w = 0, serial = 1; w < waters; ++w) {
        // x runs fastest, then y, then z: with a side of 33, water 1100 stands at (34.1, 0, 3.1).
        const double x = 3.1 * (w % side), y = 3.1 * (w / side % side), z = 3.1 * (w / side / side);
        // Serials wrap at 100000 to stay within five columns. Water 9999 starts chain B at residue
        // 1, and the letters repeat after 26 chains.
        for (int k = 0; k < 3; ++k, ++serial)
            std::fprintf(file, "ATOM  %5d %4s HOH %c%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n", serial % 100000,
                         names[k], 'A' + w / 9999 % 26, w % 9999 + 1, x + h[k][0], y + h[k][1], z + h[k][2],
                         elements[k]);
    }
    // Closing flushes the buffered lines, which the reader needs to find the whole file.
    std::fclose(file);
    return path;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const int atoms = argc > 1 ? std::atoi(argv[1]) : 100000;
    char program[] = "read_pdb_bench", mode[] = "-cs";
    char* arguments[] = {program, mode, nullptr};
    start_up_to_formats();
    Configurations configurations(2, arguments);
    const Text path = write_water_box(atoms);

    auto start = std::chrono::steady_clock::now();
    long counted = allocations;
    Own<Model> scratch(prototype<Model>().clone());
    Own<Model_file> reader(find_file_type("Protein Data Bank").create(scratch()));
    reader().set_builder(new Default_builder);
    reader().read(path);
    std::printf("read %d atoms: %.3f s, %.1f allocations per atom\n", scratch().atom_count(), seconds_since(start),
                double(allocations - counted) / atoms);

    // The first model and its reader live on until main ends, so freeing them is not in this
    // figure.
    start = std::chrono::steady_clock::now();
    counted = allocations;
    Own<Model> model(prototype<Model>().clone());
    Storable(model()).reopen(path, "auto detect");
    std::printf("load with %d bonds and %d molecules found: %.3f s, %.1f allocations per atom\n", model().bond_count(),
                model().molecule_count(), seconds_since(start), double(allocations - counted) / atoms);
    destroy_prototype_repository();
    return 0;
}
