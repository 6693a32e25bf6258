// Molecule_centres: a model's atoms grouped by molecule with their masses, for the pressure of the
// molecules' mass centres: the virial less the part internal to each molecule, and the kinetic
// energy of the centres (G. Ciccotti, J.-P. Ryckaert, Comput. Phys. Rep. 4, 345 (1986)).
// Lengths in Å, forces in kcal/(mol·Å), masses in amu, energies in kcal/mol.
#pragma once

#include "core/thread_team.h"
#include "core/triple.h"

#include <vector>

namespace CX
{

class Model;

class Molecule_centres
{
public:
    // Each molecule is a group, and each atom outside any molecule a group of its own. A molecule
    // is taken whole as its atoms' positions stand: no periodic image is sought, as the barostats
    // move molecules by the centres of those positions. Rebuild after atoms, molecules or masses
    // change.
    explicit Molecule_centres(Model& model);

    // Σ_i (r_i − R_M(i))·F_i over the atoms, with R_M(i) the mass centre of atom i's group
    // (kcal/mol): the part of the virial Σ_i r_i·F_i internal to the molecules. position(i) and
    // force(i) give atom i's Triple, atoms in model order; they are called on up to `threads`
    // threads. The sum is the same on any number of threads.
    template <class Position, class Force>
    double internal_virial(Position position, Force force, int threads = 1) const;

private:
    // The sum over group g.
    template <class Position, class Force>
    double group_virial(int g, Position& position, Force& force) const;

    // Atom indices grouped: group g holds order_[start_[g]] up to order_[start_[g + 1]].
    std::vector<int> order_;
    std::vector<int> start_;
    // By atom index.
    std::vector<double> mass_;
};

template <class Position, class Force>
double Molecule_centres::group_virial(int g, Position& position, Force& force) const
{
    const int first = start_[g], end = start_[g + 1];
    if (end - first < 2)
        return 0;
    double mass = 0;
    Triple centre;
    for (int k = first; k < end; ++k) {
        const int i = order_[k];
        mass += mass_[i];
        centre += mass_[i] * position(i);
    }
    if (mass > 0) {
        centre = (1 / mass) * centre;
    } else {
        // A group without mass is taken about its plain mean.
        centre = {};
        for (int k = first; k < end; ++k)
            centre += position(order_[k]);
        centre = (1.0 / (end - first)) * centre;
    }
    double sum = 0;
    for (int k = first; k < end; ++k) {
        const int i = order_[k];
        sum += dot(position(i) - centre, force(i));
    }
    return sum;
}

template <class Position, class Force>
double Molecule_centres::internal_virial(Position position, Force force, int threads) const
{
    // Summed in a fixed number of stretches of groups, whatever the threads.
    constexpr int stretches = 64;
    const int groups = static_cast<int>(start_.size()) - 1;
    double sums[stretches] = {};
    for_each_index(stretches, threads, [&](int s) {
        double stretch = 0;
        for (int g = groups * s / stretches; g < groups * (s + 1) / stretches; ++g)
            stretch += group_virial(g, position, force);
        sums[s] = stretch;
    });
    double sum = 0;
    for (double part : sums)
        sum += part;
    return sum;
}

} // namespace CX
