// A PDB file as a chemist brings it, made ready to run as the command-line protocol run makes it:
// read (bonds and molecules found), typed by the residue templates, completed with hydrogens and
// given the force field. Times the least of several repeats; with an output prefix it also writes
// the typed model (<prefix>.cxm) and its energy terms and forces without cut-off
// (<prefix>_terms.txt: kcal/mol; <prefix>_forces.txt: kcal/mol/Å per atom) for
// tools/forcefield/openmm_check.py.
// Usage: pdb_preparation_bench <file.pdb> [repeats] [output prefix] [force field]
#include "bench_start.h"
#include "core/configuration.h"
#include "core/prototype_repository.h"
#include "forcefield/atom_matching.h"
#include "formats/storable.h"
#include "interactions/conventional_interactions.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "runs/program_kit_parts.h"
#include "runs/runs_start.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{

using namespace CX;

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::unique_ptr<Model> prepared(const Text& file, const Text& force_field)
{
    std::unique_ptr<Model> model(prototype<Model>().clone());
    model->kit().set_force_field(force_field);
    if (!Storable(*model).reopen(file, "auto detect"))
        throw Text("Can not read ") + file + ".";
    Atom_matching::prepare_for_run(*model, file);
    return model;
}

// The terms of the model as written: the file's rounded positions are those the peer reads.
void write_terms(Model& typed, const Text& prefix)
{
    if (!Storable(typed).save_as(prefix + ".cxm", "auto detect", nullptr, false))
        throw Text("Can not write ") + prefix + ".cxm.";
    std::unique_ptr<Model> written(prototype<Model>().clone());
    if (!Storable(*written).reopen(prefix + ".cxm", "auto detect"))
        throw Text("Can not read ") + prefix + ".cxm back.";
    Model& model = *written;
    Conventional_interactions set(&model);
    set.potential();
    std::FILE* terms = std::fopen((prefix + "_terms.txt").c_str(), "w");
    std::fprintf(terms,
                 "bond %.12g\nangle %.12g\nimproper %.12g\ntorsion %.12g\nVan_der_Waals %.12g\n"
                 "electrostatic %.12g\n",
                 set.bond_stretching_energy(), set.angle_bending_energy(), set.improper_torsional_energy(),
                 set.torsional_energy(), set.Van_der_Waals_energy(), set.electrostatic_energy());
    std::fclose(terms);
    set.zero_forces();
    set.add_force();
    std::FILE* forces = std::fopen((prefix + "_forces.txt").c_str(), "w");
    for (int i = 0; i < model.atom_count(); ++i) {
        const auto& f = model.atom(i).kit().force();
        std::fprintf(forces, "%.12g %.12g %.12g\n", f.x(), f.y(), f.z());
    }
    std::fclose(forces);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "Usage: pdb_preparation_bench <file.pdb> [repeats] [output prefix] [force field]\n");
        return 2;
    }
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
    const Text force_field = argc > 4 ? argv[4] : "AMBER94";
    char program[] = "pdb_preparation_bench", mode[] = "-cs";
    char* arguments[] = {program, mode, nullptr};
    start_up_to_runs();
    Configurations configurations(2, arguments);
    Kit_parts_factory_scope parts(new Program_kit_parts_factory);
    try {
        Atom_matching::fill_tables();
        double least = 1e300;
        std::unique_ptr<Model> model;
        for (int r = 0; r < repeats; ++r) {
            const auto start = std::chrono::steady_clock::now();
            model = prepared(argv[1], force_field);
            least = std::min(least, seconds_since(start));
        }
        std::printf("%s: %d atoms read, typed and given %s in %.3f s (least of %d)\n", argv[1], model->atom_count(),
                    force_field.c_str(), least, repeats);
        if (argc > 3)
            write_terms(*model, argv[3]);
    } catch (const Text& text) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return 1;
    }
    destroy_prototype_repository();
    return 0;
}
