/*
 * Derives force-field types from the bond graph alone. type_by_bonds walks the atoms, asks
 * bonded_atom_class for a class name and stores the matching type and mass in the atom's kit. The
 * class is chosen by element first, then by neighbour counts and bond orders. Hydrogens must
 * already be in place, because a carbon lacking them has too few neighbours and gets another class
 * or none. A null class leaves the atom as it was.
 */
#include "forcefield/bonded_typing.h"

#include "core/text.h"
#include "forcefield/force_field.h"
#include "forcefield/micro_object_type.h"
#include "model/atom_kit.h"
#include "model/bond.h"
#include "model/model.h"
#include "model/model_kit.h"

namespace CX
{

namespace
{

// Codes to compare with order().value(), not bond weights: aromatic is 0 here, though it counts
// 1.5 in a valence sum.
constexpr int aromatic = 0, double_bond = 2, triple_bond = 3;

bool has_bond(const Atom& atom, int order)
{
    for (int i = 0; i < atom.bound_count(); ++i)
        if (atom.bond(i).order().value() == order)
            return true;
    return false;
}

// Neighbours of the element; of any element for 0.
int neighbours(const Atom& atom, int element)
{
    int count = 0;
    for (int i = 0; i < atom.bound_count(); ++i)
        count += element == 0 || atom.bound(i).element() == element;
    return count;
}

bool double_bonded_to(const Atom& atom, int element)
{
    for (int i = 0; i < atom.bound_count(); ++i)
        if (atom.bond(i).order().value() == double_bond && atom.bound(i).element() == element)
            return true;
    return false;
}

bool is_carbonyl_carbon(const Atom& atom)
{
    return atom.element() == 6 && (double_bonded_to(atom, 8) || double_bonded_to(atom, 16));
}

const char* carbon_class(const Atom& c)
{
    switch (c.bound_count()) {
    case 4:
        return "CT";
    case 3:
        // The aromatic test comes first, so a ring carbon stays CA even with a double bond to an
        // oxygen outside the ring. CM takes whatever remains.
        return has_bond(c, aromatic) ? "CA" : is_carbonyl_carbon(c) ? "C" : "CM";
    case 2:
        return has_bond(c, triple_bond) ? "CZ" : "CM";
    default:
        return nullptr;
    }
}

const char* hydrogen_class(const Atom& h)
{
    if (h.bound_count() != 1)
        return nullptr;
    const Atom& parent = h.bound(0);
    if (parent.element() == 6) {
        // Tested before the N and O neighbours, so the hydrogens of formaldehyde are HA and not
        // H1.
        if (parent.bound_count() < 4)
            return "HA";
        // In ethanol the CH2 carbon has an oxygen neighbour and its hydrogens become H1, while
        // those of the CH3 carbon become HC.
        return neighbours(parent, 7) + neighbours(parent, 8) > 0 ? "H1" : "HC";
    }
    if (parent.element() == 8)
        return parent.bound_count() == 2 && neighbours(parent, 1) == 2 ? "HW" : "HO";
    // Amide and amine hydrogens alike.
    if (parent.element() == 7)
        return "H";
    if (parent.element() == 16)
        return "HS";
    return nullptr;
}

const char* oxygen_class(const Atom& o)
{
    if (o.bound_count() == 1)
        return "O";
    if (o.bound_count() != 2)
        return nullptr;
    const int hydrogens = neighbours(o, 1);
    return hydrogens == 2 ? "OW" : hydrogens == 1 ? "OH" : "OS";
}

const char* nitrogen_class(const Atom& n)
{
    if (n.bound_count() == 1)
        return has_bond(n, triple_bond) ? "NZ" : nullptr;
    if (n.bound_count() == 2)
        return "NB";
    if (n.bound_count() == 3) {
        if (has_bond(n, aromatic))
            return "NA";
        // The amide test looks one bond further, at the neighbours' own double bonds. A nitrogen
        // with four neighbours skips this block and ends as N3.
        for (int i = 0; i < n.bound_count(); ++i)
            if (is_carbonyl_carbon(n.bound(i)))
                return "N";
    }
    return n.bound_count() >= 3 ? "N3" : nullptr;
}

} // namespace

const char* bonded_atom_class(const Atom& atom)
{
    if (atom.element() == 1)
        return hydrogen_class(atom);
    if (atom.element() == 6)
        return carbon_class(atom);
    if (atom.element() == 7)
        return nitrogen_class(atom);
    if (atom.element() == 8)
        return oxygen_class(atom);
    if (atom.element() == 16)
        return atom.bound_count() == 0 ? nullptr : neighbours(atom, 1) > 0 ? "SH" : "S";
    // These elements use their symbol as the class name, whatever their bonds.
    for (const char* symbol : {"P", "F", "Cl", "Br", "I"})
        if (Text(atom.element().symbol()) == symbol)
            return symbol;
    return nullptr;
}

int type_by_bonds(Model& model)
{
    if (!model.kit().has_parts())
        return 0;
    const Force_field& ff = model.kit().force_field();
    // The wildcard's radius marks a type without parameters of its own; usable compares against
    // it.
    const double generic_R = ff.type_Van_der_Waals[Micro_object_type::wildcard].R;
    const Micro_object_type& types = Micro_object_type::instance();
    // A class with parameters in the force field; OPLS-AA has no H1 and takes HC for it.
    const auto usable = [&](const char* name) {
        const int type = types.index(name);
        if (type != 0 && ff.type_Van_der_Waals[type].R != generic_R)
            return type;
        // A null class also gets here, so it is tested before a Text is built from it.
        return name != nullptr && Text(name) == "H1" ? types.index("HC") : 0;
    };
    int typed = 0;
    for (int i = 0; i < model.atom_count(); ++i) {
        Atom& atom = model.atom(i);
        Atom_kit& kit = atom.kit();
        // Types assigned earlier are kept, and a repeated call counts only newly typed atoms.
        if (kit.has_fine_type() || kit.mm_type_index() != 0)
            continue;
        const int type = usable(bonded_atom_class(atom));
        if (type == 0)
            continue;
        kit.set_mm_type(types.name(type));
        kit.set_mass(types.value(type));
        ++typed;
    }
    return typed;
}

} // namespace CX
