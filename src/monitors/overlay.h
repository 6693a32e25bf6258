// Superposing the selected atoms of a model on the unselected ones: atoms are paired by
// proximity (within 0.45 Å) or by order, the pairs are fitted by the quaternion characteristic
// polynomial (see superposition.h), and the fit moves every selected atom. Distances in ångström.
#pragma once

namespace CX
{

class Model;

struct Overlay_options {
    // Pair by proximity first; by order when no selected atom lies near an unselected one.
    bool detect = true;
    // With false hydrogens take no part in the pairs (they still move).
    bool hydrogen = true;
    // With true only backbone atoms take part in the pairs.
    bool backbone = false;
};

// The least RMSD over the pairs, and with apply the selected atoms moved by the fit; false (and
// nothing moved) when no pair can be formed.
bool overlay_selection(Model& model, const Overlay_options& options, bool apply, double& rmsd);

// "Overlay": with detection, iterations fits each pairing anew after the last move, then the
// RMSD of the final pairing; without it, one fit by order. False when no pair formed.
bool overlay_iteratively(Model& model, const Overlay_options& options, int iterations, double& rmsd);

} // namespace CX
