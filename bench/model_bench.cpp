// Times the whole-model operations on models of water molecules and on one molecule of
// ten-atom residues (as a large protein or DNA strand), from 25,000 to 200,000
// atoms: creation, bond and molecule detection, copying, merging, erasing and destruction. Each
// should grow linearly with the atom count.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/prototype_repository.h"
#include "core/registrations.h"
#include "model/atom_impl.h"
#include "model/bond_detector.h"
#include "model/cleaner.h"
#include "model/model.h"
#include "model/model_start.h"
#include "model/residue.h"

namespace CX
{
namespace
{

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Waters on a cubic lattice of 3.1 Å: O at the lattice point, the hydrogens 0.96 Å away at
// 104.5° to each other.
void add_waters(Model& model, int atoms)
{
    const int per_side = int(std::ceil(std::cbrt(atoms / 3.0)));
    const double spacing = 3.1;
    const double angle = 104.5 * 3.141592653589793 / 180;
    int made = 0;
    for (int i = 0; i < per_side && made < atoms; ++i)
        for (int j = 0; j < per_side && made < atoms; ++j)
            for (int k = 0; k < per_side && made < atoms; ++k) {
                const double x = i * spacing, y = j * spacing, z = k * spacing;
                const double place[3][3] = {
                    {x, y, z}, {x + 0.96, y, z}, {x + 0.96 * std::cos(angle), y + 0.96 * std::sin(angle), z}};
                const char* symbols[3] = {"O", "H", "H"};
                for (int a = 0; a < 3; ++a, ++made) {
                    Atom* atom = new Atom_impl(Element(symbols[a]));
                    atom->set_position_raw(place[a][0], place[a][1], place[a][2]);
                    model.add_atom(atom);
                }
            }
}

// Carbons on a cubic lattice of 1.5 Å, so that bond detection joins them all into one molecule;
// every ten atoms in a row make a residue.
void add_chain(Model& model, int atoms)
{
    const int per_side = int(std::ceil(std::cbrt(double(atoms))));
    Residue* residue = nullptr;
    for (int n = 0; n < atoms; ++n) {
        const int i = n % per_side, j = n / per_side % per_side, k = n / (per_side * per_side);
        Atom* atom = new Atom_impl(Element("C"));
        atom->set_position_raw(1.5 * i, 1.5 * j, 1.5 * k);
        model.add_atom(atom);
        if (n % 10 == 0) {
            residue = prototype<Residue>().clone();
            model.add_residue(residue);
        }
        residue->add_atom(*atom);
    }
}

void run(const char* kind, void (*add)(Model&, int), int atoms)
{
    using clock = std::chrono::steady_clock;
    auto start = clock::now();
    auto model = std::make_unique<Model_impl>();
    add(*model, atoms);
    const double create = seconds_since(start);

    start = clock::now();
    Bond_detector(*model).detect();
    const double bonds = seconds_since(start);

    start = clock::now();
    model->detect_molecules();
    const double molecules = seconds_since(start);

    start = clock::now();
    std::unique_ptr<Model> copy(model->clone());
    const double clone = seconds_since(start);

    start = clock::now();
    model->add(*copy);
    const double merge = seconds_since(start);

    start = clock::now();
    {
        Cleaner cleaner(*model);
        for (int i = 0; i < model->molecule_count(); i += 10)
            cleaner.molecules.add(&model->molecule(i));
    }
    const double erase = seconds_since(start);

    const int total = model->atom_count();
    const int bond_count = model->bond_count();
    start = clock::now();
    model.reset();
    copy.reset();
    const double destroy = seconds_since(start);

    std::printf("%-6s %8d %8d %8d %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f\n", kind, atoms, total, bond_count, create,
                bonds, molecules, clone, merge, erase, destroy);
}

} // namespace
} // namespace CX

// Usage: model_bench [atom counts ...] (25,000 to 200,000 when none are given).
int main(int argc, char** argv)
{
    std::vector<int> sizes;
    for (int a = 1; a < argc; ++a)
        sizes.push_back(std::atoi(argv[a]));
    if (sizes.empty())
        sizes = {25000, 50000, 100000, 200000};
    CX::start_core();
    CX::start_model();
    CX::core_prototype_registrations().run();
    std::printf("%-6s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s\n", "model", "atoms", "merged", "bonds", "create",
                "bond det", "mol det", "copy", "merge", "erase", "destroy");
    std::printf("%-6s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s\n", "", "", "", "", "s", "s", "s", "s", "s", "s", "s");
    for (int atoms : sizes)
        CX::run("water", CX::add_waters, atoms);
    for (int atoms : sizes)
        CX::run("chain", CX::add_chain, atoms);
    CX::destroy_prototype_repository();
    return 0;
}
