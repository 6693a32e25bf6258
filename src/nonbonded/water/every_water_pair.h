// The water terms of every molecule pair walked without storing the pairs, for boxes whose stored
// water lists would not fit: memory linear in the molecules, time in their square.
#pragma once

#include "nonbonded/water/water_pairs.h"

namespace CX
{

// The energies, forces and virial of water_water_terms over every pair of the blocks' oxygens, each
// oxygen with those of all later blocks (the blocks' own partners are not read), added as that
// walk adds them. The partners are laid out a run of blocks at a time, into scratch, and walked
// without kept partners; equal to the walk of the stored pairs to rounding.
void every_water_pair_terms(std::span<const Site> positions, const std::vector<double>& charges,
                            const std::vector<int>& parts, const std::vector<Water_block>& oxygens,
                            const Water_parameters& parameters, Water_energy* energy, std::span<Site> forces,
                            Water_virial* virial, int widest_lanes, int threads, std::vector<Water_block>& scratch);

} // namespace CX
