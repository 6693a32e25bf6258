// How the building panels reach the window: the openers of their menu entries and the graphic
// mode's services that show them (the matching panel after PDB reads, the add-model panel).
#pragma once

namespace CX
{

// Brings the matching panel forward with the theme "Match pdb" after every PDB read; the
// graphic mode's registration, which tests call too.
void show_matching_after_pdb_reads();

} // namespace CX
