// Test support: small typed molecules built atom by atom in a model.
#pragma once

#include "model/atom_impl.h"
#include "model/atom_kit.h"
#include "model/bond.h"
#include "model/model.h"

#include <initializer_list>
#include <utility>

namespace CX
{

struct Atom_entry {
    const char* element;
    const char* type; // force-field type name
    double x, y, z;   // Å
    double charge;    // e
};

// Appends the atoms (after those present) and single bonds between atoms of
// this call, counted from 0.
inline void add_molecule(Model& model, std::initializer_list<Atom_entry> atoms,
                         std::initializer_list<std::pair<int, int>> bonds)
{
    const int first = model.atom_count();
    for (const Atom_entry& entry : atoms) {
        Atom* atom = new Atom_impl(Element(entry.element));
        atom->set_position_raw(entry.x, entry.y, entry.z);
        atom->set_charge(entry.charge);
        atom->kit().set_mm_type(entry.type);
        model.add_atom(atom);
    }
    for (const auto& [a, b] : bonds)
        model.add_bond(new Default_bond(model.atom(first + a), model.atom(first + b), Order(1)));
}

// N-methylacetamide, slightly off its equilibrium geometry: every bonded term
// and neighbour relation, a planar centre with its improper.
inline void add_methylacetamide(Model& model)
{
    add_molecule(model,
                 {{"C", "CT", 0.0, 0.0, 0.0, -0.3},
                  {"H", "HC", -0.5, 0.9, 0.3, 0.1},
                  {"H", "HC", -0.4, -0.8, 0.5, 0.1},
                  {"H", "HC", -0.3, -0.1, -1.0, 0.1},
                  {"C", "C", 1.52, 0.05, 0.02, 0.6},
                  {"O", "O", 2.1, 1.1, 0.1, -0.55},
                  {"N", "N", 2.2, -1.12, -0.05, -0.4},
                  {"H", "H", 1.7, -1.98, 0.1, 0.27},
                  {"C", "CT", 3.65, -1.2, 0.08, -0.15},
                  {"H", "H1", 4.0, -2.2, -0.2, 0.08},
                  {"H", "H1", 4.1, -0.5, -0.6, 0.08},
                  {"H", "H1", 4.0, -1.0, 1.1, 0.08}},
                 {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {4, 5}, {4, 6}, {6, 7}, {6, 8}, {8, 9}, {8, 10}, {8, 11}});
}

// Two waters, the second with one O-H bond beyond the Morse range of the water
// model.
inline void add_waters(Model& model)
{
    add_molecule(
        model,
        {{"O", "OW", 0.0, 4.0, 0.0, -0.834}, {"H", "HW", 0.96, 4.1, 0.1, 0.417}, {"H", "HW", -0.3, 5.2, 0.2, 0.417}},
        {{0, 1}, {0, 2}});
    add_molecule(
        model,
        {{"O", "OW", 3.0, 4.5, 0.0, -0.834}, {"H", "HW", 4.36, 4.5, 0.0, 0.417}, {"H", "HW", 2.7, 5.45, 0.2, 0.417}},
        {{0, 1}, {0, 2}});
}

} // namespace CX
