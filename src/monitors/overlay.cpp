/*
 * Fits the selected atoms of a model onto its unselected ones. A pairing is built by proximity or
 * by order, its two position lists go to fit_onto(), and the resulting motion is applied to the
 * whole selection. The iterative form repeats this, because each move can change which atoms lie
 * close enough to pair.
 */
#include "monitors/overlay.h"

#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "monitors/superposition.h"

#include <vector>

namespace CX
{

namespace
{

constexpr double pair_distance_squared = 0.45 * 0.45;

// Entry i of reference is paired with entry i of matched, so both must have equal length when a
// pairing is returned. The moving list is independent of them and may be longer.
struct Pairing {
    std::vector<Atom*> moving; // every selected atom
    std::vector<Atom*> reference;
    std::vector<Atom*> matched; // the moving partners of the reference atoms
};

bool selected(const Atom& atom) { return atom.kit().is_selected(); }

double square(double x) { return x * x; }

bool pairs(const Atom& atom, const Overlay_options& options)
{
    return (options.hydrogen || !(atom.element() == 1)) && (!options.backbone || atom.is_backbone());
}

Pairing by_proximity(Model& model, const Overlay_options& options)
{
    Pairing pairing;
    const int n = model.atom_count();
    for (int j = 0; j < n; ++j) {
        Atom& moving = model.atom(j);
        if (!selected(moving))
            continue;
        pairing.moving.push_back(&moving);
        if (!pairs(moving, options))
            continue;
        // The first eligible atom in model order is taken, not the nearest, and a moving atom
        // without one simply adds no pair.
        for (int i = 0; i < n; ++i) {
            Atom& other = model.atom(i);
            if (i == j || selected(other) || !pairs(other, options) ||
                square(other.position().distance(moving.position())) >= pair_distance_squared)
                continue;
            pairing.reference.push_back(&other);
            pairing.matched.push_back(&moving);
            break;
        }
    }
    return pairing;
}

Pairing by_order(Model& model, const Overlay_options& options)
{
    Pairing pairing;
    for (int i = 0; i < model.atom_count(); ++i) {
        Atom& atom = model.atom(i);
        if (selected(atom))
            pairing.moving.push_back(&atom);
        if (pairs(atom, options))
            (selected(atom) ? pairing.matched : pairing.reference).push_back(&atom);
    }
    // The shorter list decides: with 3 reference and 5 matched atoms, the first 3 of each are
    // paired and the other 2 only move.
    const std::size_t n = std::min(pairing.reference.size(), pairing.matched.size());
    pairing.reference.resize(n);
    pairing.matched.resize(n);
    return pairing;
}

std::vector<Point_3D_impl> positions(const std::vector<Atom*>& atoms)
{
    std::vector<Point_3D_impl> points;
    for (const Atom* atom : atoms)
        points.emplace_back(atom->position());
    return points;
}

} // namespace

bool overlay_selection(Model& model, const Overlay_options& options, bool apply, double& rmsd)
{
    Pairing pairing = options.detect ? by_proximity(model, options) : Pairing();
    // Reached with an empty pairing both when detection is off and when it found nothing close.
    if (pairing.reference.empty())
        pairing = by_order(model, options);
    // Leaves rmsd untouched, so callers must check the result before reading it.
    if (pairing.reference.empty())
        return false;
    const Rigid_fit fit = fit_onto(positions(pairing.reference), positions(pairing.matched));
    rmsd = fit.rmsd;
    if (!apply)
        return true;
    // All selected atoms move, including hydrogens or side atoms that the options kept out of the
    // fit.
    for (Atom* atom : pairing.moving) {
        const Point_3D_impl moved = fit.moved(atom->position());
        atom->set_x(moved.x());
        atom->set_y(moved.y());
        atom->set_z(moved.z());
    }
    return true;
}

bool overlay_iteratively(Model& model, const Overlay_options& options, int iterations, double& rmsd)
{
    if (!options.detect)
        return overlay_selection(model, options, true, rmsd);
    for (int i = 0; i < iterations; ++i)
        if (!overlay_selection(model, options, true, rmsd))
            return false;
    // Pairs once more without moving, so rmsd describes the final positions; with iterations 0
    // this only measures.
    return overlay_selection(model, options, false, rmsd);
}

} // namespace CX
