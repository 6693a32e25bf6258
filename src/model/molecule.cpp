/*
 * Keeps a molecule as an ordered list of atom pointers it does not own, while each atom's kit
 * points back at its molecule. Adding and removing an atom write both sides, so the molecule of an
 * atom is found from its kit without a search. Mass, charge, formula and rigid moves are loops
 * over that list. The residue list is separate: it holds what the last collect_residues found,
 * less the erased ones taken out since, and clear_names reaches only those residues.
 */
#include "model/molecule.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <unordered_set>

#include "core/dbc.h"
#include "core/mersenne_twister.h"
#include "model/atom_kit.h"
#include "model/measure.h"
#include "model/residue.h"

namespace CX
{

Molecule& Molecule::none()
{
    // Built on the first call and the same object ever after, so callers can test for it by
    // address.
    static Molecule_impl placeholder;
    return placeholder;
}

Molecule& Molecule::of(const Atom& atom)
{
    Molecule* molecule = atom.kit().molecule();
    return molecule != nullptr ? *molecule : none();
}

int Molecule_impl::atom_count() const { return int(atoms_.size()); }
const Atom& Molecule_impl::atom(int i) const { return *atoms_.at(i); }
Atom& Molecule_impl::atom(int i) { return *atoms_.at(i); }
int Molecule_impl::residue_count() const { return int(residues_.size()); }
const Residue& Molecule_impl::residue(int i) const { return *residues_.at(i); }
Residue& Molecule_impl::residue(int i) { return *residues_.at(i); }

void Molecule_impl::remove_erased_residues()
{
    std::erase_if(residues_, [](const Residue* r) { return r->is_erased(); });
}

Molecule* Molecule_impl::clone() const { return new Molecule_impl; }

void Molecule_impl::add_atom(Atom& atom)
{
    // The kit answers without a search of the list, and returning here keeps an atom from being
    // listed twice.
    if (atom.kit().molecule() == this)
        return;
    atoms_.push_back(&atom);
    atom.kit().set_molecule(this);
    mm_type_ = 0;
}

void Molecule_impl::remove_atom(Atom& atom)
{
    auto place = std::find(atoms_.begin(), atoms_.end(), &atom);
    // Refused before anything is written, so a failed call leaves list, kit and type as they were.
    if (place == atoms_.end())
        CX_FLAW("No such reference.");
    atoms_.erase(place);
    atom.kit().set_molecule(&Molecule::none());
    mm_type_ = 0;
}

void Molecule_impl::remove_erased_atoms()
{
    std::erase_if(atoms_, [](const Atom* a) { return a->is_erased(); });
}

double Molecule_impl::mass(const Atom_settings& settings) const
{
    double m = 0;
    for (const Atom* a : atoms_)
        m += a->mass(settings);
    return m;
}

double Molecule_impl::charge(const Atom_settings& settings) const
{
    double q = 0;
    for (const Atom* a : atoms_)
        q += a->charge(settings);
    return q;
}

Text Molecule_impl::molecular_formula(bool html) const
{
    // std::string orders by unsigned bytes, so "C" < "Cl" < "H".
    std::map<std::string, int> counts;
    for (const Atom* a : atoms_)
        ++counts[a->element().symbol()];
    Text formula;
    // Two O, one Cl and one C come out of the map as C, Cl, O and give "CClO2".
    for (const auto& [symbol, count] : counts) {
        formula += Text(symbol.c_str());
        if (count < 2)
            continue;
        formula += html ? Text("<sub>") + Text(count) + Text("</sub>") : Text(count);
    }
    return formula;
}

void Molecule_impl::collect_residues()
{
    residues_.clear();
    // A chain of many residues in one molecule: a set keeps the collection linear in atoms.
    std::unordered_set<const Residue*> seen;
    for (Atom* a : atoms_) {
        Residue* r = &Residue::of(*a);
        // Atoms outside any residue share one placeholder, which would otherwise be listed as a
        // residue.
        if (r == &Residue::none())
            continue;
        // The set only tells whether a residue is new; the vector keeps the order.
        if (seen.insert(r).second)
            residues_.push_back(r);
    }
}

void Molecule_impl::clear_names()
{
    name_ = "";
    for (Residue* r : residues_)
        r->set_local_id("");
}

void Molecule_impl::move(const Vector_3D& v, bool silent)
{
    for (Atom* a : atoms_)
        a->shift(v, silent);
}

void Molecule_impl::rotate(const Vector_3D& axis, const Point_3D& centre, double angle, bool silent)
{
    for (Atom* a : atoms_)
        a->rotate(axis, centre, angle, silent);
}

void Molecule_impl::disorient(const Atom_settings& settings, bool silent)
{
    Mersenne_twister& random = orientation_generator();
    // The largest 32-bit value: a draw of 0 maps to −1 and one of 4294967295 to 1.
    const double full = 4294967295.0;
    auto draw = [&] { return random.next() / full * 2 - 1; };
    Vector_3D_impl axis;
    double s = 0;
    do {
        // Each component is drawn in turn; the order of the draws is part of the sequence.
        double x = draw();
        double y = draw();
        double z = draw();
        axis = Vector_3D_impl(x, y, z);
        // Only points inside the unit ball are kept, as the corners of the cube would favour
        // diagonal axes: (0.9, 0.9, 0) gives 1.62 and is drawn again. Points within 0.01 of the
        // origin are dropped too, since their direction is poorly defined.
        s = axis.squared_length();
    } while (s > 1 || s < 0.0001);
    Point_3D_impl centre;
    Mass_centre(*this, settings).compute(centre, nullptr, nullptr);
    double angle = random.next() / full * 2 * std::numbers::pi - std::numbers::pi;
    rotate(axis, centre, angle, silent);
}

} // namespace CX
