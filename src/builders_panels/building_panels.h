// How the building panels reach the window: the openers of their menu entries and the start-up
// table of the graphic mode's services that show them (the matching panel after PDB reads, the
// add-model panel, the commands that bring panels to front).
#pragma once

namespace CX
{

// Brings the matching panel forward with the theme "Match pdb" after every PDB read; the
// graphic mode's registration, which tests call too.
void show_matching_after_pdb_reads();

// Adds the building panels' steps to the start-up lists; main calls it after start_panels().
void start_builders_panels();

} // namespace CX
