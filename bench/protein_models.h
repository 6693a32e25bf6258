// The protein benchmarks' models: written by OpenMM's Modeller (protein_systems.py), made into the
// program's native files (the protein typed by the program's residue templates, the waters with
// the water model's types of the test box, Na+ and Cl- with the force field's ion types), and
// stepped on OpenMM's CPU platform from the system the script serialised. Lengths in Å.
#pragma once

#include "child_runs.h"
#include "core/prototype_repository.h"
#include "core/text.h"
#include "forcefield/atom_matching.h"
#include "formats/storable.h"
#include "model/model.h"
#include "openmm_runs.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench
{

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& file)
{
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs protein_systems.py for the names into the folder, unless their files are there already.
inline void make_protein_systems(const fs::path& script, const fs::path& pdb, const fs::path& folder,
                                 const std::vector<std::string>& names)
{
    std::vector<std::string> arguments{"/usr/bin/python3", script.string(), pdb.string(), folder.string()};
    for (const std::string& name : names)
        if (!fs::exists(folder / (name + "_state.xml")))
            arguments.push_back(name);
    if (arguments.size() > 4)
        run_child(arguments, {}, true);
}

// The program's native file of a model written by protein_systems.py: its protein read and typed
// by the program's residue templates, as a protocol run types a PDB file, with the waters and ions
// of <name>_water.txt and the box of <name>_box.txt added when the model has them. The water
// types are those of the test box of the data folder. Needs the program's configuration made.
inline void write_native_model(const fs::path& folder, const std::string& name, const fs::path& data,
                               const fs::path& into)
{
    const fs::path protein_native = folder / (name + "_protein.cxm");
    const fs::path water_box_file = data / "Tests" / "Water_27.cxm",
                   fine_type_file = data / "ForceField" / "FineType.cxm";
    {
        std::unique_ptr<CX::Model> model(CX::prototype<CX::Model>().clone());
        const CX::Text pdb = (folder / (name + "_protein.pdb")).string().c_str();
        if (!model->load(pdb, "auto detect"))
            throw std::runtime_error("cannot read " + std::string(pdb.c_str()));
        CX::Atom_matching::match_pdb(*model);
        CX::save_model(*model, protein_native.string().c_str(), false);
    }
    // The residue templates' fine types, which a console run reads only with the file's tables.
    std::string fine_types = read_file(fine_type_file);
    fine_types = fine_types.substr(fine_types.find("@Table MM_types"));
    fine_types = fine_types.substr(0, fine_types.find("\n\n") + 2);
    std::vector<std::string> water_types;
    {
        std::istringstream box(read_file(water_box_file));
        std::string line;
        while (std::getline(box, line))
            if (line.rfind("water_", 0) == 0)
                water_types.push_back(line);
    }
    std::istringstream protein(read_file(protein_native));
    std::ostringstream atoms, bonds;
    int molecules = 1, added_atoms = 0, added_bonds = 0;
    const fs::path waters = folder / (name + "_water.txt");
    if (fs::exists(waters)) {
        std::istringstream rows(read_file(waters));
        std::string residue;
        while (rows >> residue) {
            const bool water = residue == "HOH";
            const int sites = water ? 3 : 1;
            for (int s = 0; s < sites; ++s) {
                double x, y, z;
                rows >> x >> y >> z;
                const char* element = water ? (s == 0 ? "O" : "H") : residue == "NA" ? "Na" : "Cl";
                const char* type = water ? (s == 0 ? "water_O" : "water_H") : residue == "NA" ? "ion_Na" : "ion_Cl";
                const double q = water ? (s == 0 ? -0.834 : 0.417) : residue == "NA" ? 1.0 : -1.0;
                char text[200];
                std::snprintf(
                    text, sizeof text,
                    "w%-6d %-2s %10.5f %10.5f %10.5f %7.4f %-14s %6d   -  0.0000    -      -        -      -\n",
                    added_atoms + s, element, x, y, z, q, type, molecules);
                atoms << text;
            }
            if (water) {
                bonds << "w" << added_atoms << " w" << added_atoms + 1 << " s - - \n"
                      << "w" << added_atoms << " w" << added_atoms + 2 << " s - - \n";
                added_bonds += 2;
            }
            added_atoms += sites;
            ++molecules;
        }
    }
    std::string box;
    if (fs::exists(folder / (name + "_box.txt")))
        box = "@Box " + read_file(folder / (name + "_box.txt"));
    std::ofstream out(into);
    std::string line;
    bool in_atoms = false, in_bonds = false;
    while (std::getline(protein, line)) {
        if (line.rfind("@Table Atoms", 0) == 0) {
            const int count = std::stoi(line.substr(12));
            out << box << "\n"
                << fine_types
                << "@Table MM_types\nstr       str  str   str  str\nFine_type Name PDB SYBYL AMBER94 OPLS\n";
            for (const std::string& w : water_types)
                out << w << "\n";
            out << "ion_Na NA - NA - Na - Na 1.0000 Na+ 1.0000\nion_Cl CL - CL - Cl - Cl -1.0000 Cl- -1.0000\n\n";
            out << "@Table Atoms  " << count + added_atoms << "\n";
            in_atoms = true;
            continue;
        }
        if (line.rfind("@Table Bonds", 0) == 0) {
            out << "@Table Bonds  " << std::stoi(line.substr(12)) + added_bonds << "\n";
            in_bonds = true;
            continue;
        }
        if (line.empty() && (in_atoms || in_bonds)) {
            out << (in_atoms ? atoms.str() : bonds.str());
            in_atoms = in_bonds = false;
        }
        out << line << "\n";
    }
}

// OpenMM's system <name><suffix>.xml as protein_systems.py serialised it, starting at the positions
// and box of <name>_state.xml.
inline Openmm_system openmm_protein(const fs::path& folder, const std::string& name, const std::string& suffix)
{
    std::ifstream system_file(folder / (name + suffix + ".xml"));
    std::ifstream state_file(folder / (name + "_state.xml"));
    if (!system_file || !state_file)
        throw std::runtime_error("cannot read OpenMM's system " + name + suffix + " in " + folder.string());
    Openmm_system made;
    made.system.reset(OpenMM::XmlSerializer::deserialize<OpenMM::System>(system_file));
    const std::unique_ptr<OpenMM::State> state(OpenMM::XmlSerializer::deserialize<OpenMM::State>(state_file));
    made.start.positions = state->getPositions();
    state->getPeriodicBoxVectors(made.start.box[0], made.start.box[1], made.start.box[2]);
    return made;
}

// Seconds per step of the flexible model on the CPU platform with the threads given, after ten
// steps of warming up: processor time on one thread, the wall clock on more. gb: the system with
// GBSA-OBC.
inline double openmm_protein_seconds_per_step(const fs::path& folder, const std::string& name, bool gb, int steps,
                                              int threads, double step_ps = 0.001)
{
    const Openmm_system protein = openmm_protein(folder, name, gb ? "_gb" : "");
    return openmm_seconds_per_step(*protein.system, protein.start, step_ps, steps, threads);
}

} // namespace bench
