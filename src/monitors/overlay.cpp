#include "monitors/overlay.h"

#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "monitors/superposition.h"

#include <memory>
#include <vector>

namespace CX
{

namespace
{

constexpr double pair_distance_squared = 0.45 * 0.45;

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
    const std::size_t n = std::min(pairing.reference.size(), pairing.matched.size());
    pairing.reference.resize(n);
    pairing.matched.resize(n);
    return pairing;
}

struct Matrix_release {
    void operator()(double** matrix) const { matrix_release(matrix); }
};
using Matrix = std::unique_ptr<double*, Matrix_release>;

Matrix coordinates(const std::vector<Atom*>& atoms)
{
    Matrix matrix(MatInit(3, int(atoms.size())));
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        matrix.get()[0][k] = atoms[k]->x();
        matrix.get()[1][k] = atoms[k]->y();
        matrix.get()[2][k] = atoms[k]->z();
    }
    return matrix;
}

} // namespace

bool overlay_selection(Model& model, const Overlay_options& options, bool apply, double& rmsd)
{
    Pairing pairing = options.detect ? by_proximity(model, options) : Pairing();
    if (pairing.reference.empty())
        pairing = by_order(model, options);
    const int n = int(pairing.reference.size());
    if (n == 0)
        return false;
    Matrix reference = coordinates(pairing.reference);
    Matrix moving = coordinates(pairing.matched);
    double rotation[9];
    double c1[3], c2[3];
    rmsd = qcp_superpose(reference.get(), moving.get(), n, rotation, nullptr, &c1[0], &c1[1], &c1[2], &c2[0], &c2[1],
                         &c2[2]);
    if (!apply)
        return true;
    for (Atom* atom : pairing.moving) {
        const double p[3] = {atom->x() - c2[0], atom->y() - c2[1], atom->z() - c2[2]};
        double turned[3];
        for (int row = 0; row < 3; ++row)
            turned[row] = rotation[3 * row] * p[0] + rotation[3 * row + 1] * p[1] + rotation[3 * row + 2] * p[2];
        atom->set_x(turned[0] + c1[0]);
        atom->set_y(turned[1] + c1[1]);
        atom->set_z(turned[2] + c1[2]);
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
    return overlay_selection(model, options, false, rmsd);
}

} // namespace CX
