// The force field's construction and its parameter lookups.
#include "forcefield/force_field.h"

#include "core/dbc.h"
#include "core/paths.h"
#include "core/user.h"
#include "forcefield/fine_type.h"
#include "forcefield/force_field_errors.h"
#include "forcefield/micro_object_type.h"
#include "forcefield/parameter_file.h"
#include "model/atom.h"
#include "model/atom_kit.h"

#include <QFile>
#include <QString>

namespace CX
{

namespace
{

// Read when a Force_field is constructed. Changing it later leaves existing force fields as they
// are, since each has its own ad_hoc_parameters.
bool ad_hoc_by_default = true;

const char* type_name(int type) { return Micro_object_type::instance().name(type); }

// Guards the index into the square tables, whose side is max_types = 400: type 400 is already
// refused. The wildcard has no row of its own there.
bool is_specific_type(int type) { return type > Micro_object_type::wildcard && type < Force_field::max_types; }

// x ≈ y: equal, or either is the wildcard.
bool fits(int x, int y) { return x == y || x == Micro_object_type::wildcard || y == Micro_object_type::wildcard; }

} // namespace

bool default_ad_hoc_parameters() { return ad_hoc_by_default; }

void set_default_ad_hoc_parameters(bool on) { ad_hoc_by_default = on; }

Force_field::Force_field()
{
    Force_field_errors::start_run();
    const Text path = force_field_folder() + "default.ff";
    QFile file(path.to_QString());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        CX_FLAW("Can not open file " + path);
    const QList<QByteArray> names = words_of(file.readAll());
    // The definitions go into the same object in file order, so a setting named in a later one
    // replaces that of an earlier one.
    for (const QByteArray& each : names)
        read_definition(Text(each.constData()));
}

Force_field::Force_field(const Text& name)
{
    Force_field_errors::start_run();
    read_definition(name);
}

void Force_field::reset_problems(bool report)
{
    report_problems = report;
    problem_count = 0;
}

// The user sees one warning until reset_problems(true) arms it again, while the error log gets
// each failure. With ad hoc parameters on, both are skipped and the failure is just counted.
void Force_field::fail(const Text& text)
{
    if (!ad_hoc_parameters) {
        if (report_problems) {
            user().warning(text);
            report_problems = false;
        }
        Force_field_errors::append(text);
    }
    ++problem_count;
    found = false;
}

void Force_field::bond_parameters(int type1, int type2, double& K, double& r0)
{
    // Cleared before the lookup, so a failure leaves zeros rather than the values of the caller's
    // previous bond.
    K = r0 = 0.0;
    if (const Bond_parameters* bond = stored_bond(type1, type2)) {
        K = bond->K;
        r0 = bond->r0;
        found = true;
        return;
    }
    // The two messages tell apart a type that cannot index the table and a valid pair whose cell
    // holds K = 0.
    if (!is_specific_type(type1) || !is_specific_type(type2))
        fail(Text("No such bond parameter:  ") + type_name(type1) + " " + type_name(type2));
    else
        fail(Text("Zero bond parameter:  ") + type_name(type1) + " " + type_name(type2));
}

const Bond_parameters* Force_field::stored_bond(int type1, int type2) const
{
    if (!is_specific_type(type1) || !is_specific_type(type2))
        return nullptr;
    const Bond_parameters& bond = bond_table[type1][type2];
    // Cells start with K = 0, so a zero force constant marks a pair for which no bond was read.
    return bond.K == 0.0 ? nullptr : &bond;
}

void Force_field::angle_parameters(int type1, int type2, int type3, double& K, double& theta0)
{
    K = theta0 = 0.0;
    const Angle_parameters* angle = angle_table.find({type1, type2, type3});
    if (!angle) {
        fail(Text("No such angle parameter:  ") + type_name(type1) + " " + type_name(type2) + " " + type_name(type3));
        return;
    }
    K = angle->K;
    theta0 = angle->theta0;
    found = true;
}

const std::vector<Torsion_term>* Force_field::torsion_parameters(int type1, int type2, int type3, int type4)
{
    // The exact four types are tried before the record with wildcards at both ends, so a specific
    // torsion takes precedence over a general one. Success shows in the returned pointer; found is
    // not set here.
    if (const auto* terms = torsion_table.find({type1, type2, type3, type4}))
        return terms;
    const int any = Micro_object_type::wildcard;
    if (const auto* terms = torsion_table.find({any, type2, type3, any}))
        return terms;
    fail(Text("No such torsion parameter:  ") + type_name(type1) + " " + type_name(type2) + " " + type_name(type3) +
         " " + type_name(type4));
    return nullptr;
}

const Improper_parameters* Force_field::improper_parameters(int a, int b, int c, int d, int& position1, int& position2,
                                                            int& position4) const
{
    // The record slots (1, 2 or 4) that the query's outer types a, b, d try, in order.
    static const int orders[6][3] = {{1, 2, 4}, {1, 4, 2}, {2, 1, 4}, {2, 4, 1}, {4, 2, 1}, {4, 1, 2}};
    const Improper_parameters* result = nullptr;
    // The loop runs through the whole list, so a later record that fits replaces an earlier one.
    // Within a record the first fitting order wins. With outer types 5, wildcard, 7 in slots 1, 2,
    // 4, the query 7, 5, 9 fails the first five orders and fits the last, giving positions 4, 1,
    // 2. The positions are not written when no record fits.
    for (const Improper_parameters& record : improper_list) {
        if (record.type3 != c)
            continue;
        const auto slot = [&record](int position) {
            return position == 1 ? record.type1 : position == 2 ? record.type2 : record.type4;
        };
        for (const auto& order : orders) {
            if (fits(a, slot(order[0])) && fits(b, slot(order[1])) && fits(d, slot(order[2]))) {
                position1 = order[0];
                position2 = order[1];
                position4 = order[2];
                result = &record;
                break;
            }
        }
    }
    return result;
}

bool Force_field::library_impropers(const Atom& centre, Library_impropers& found) const
{
    // Cleared before the early returns, so the caller finds no impropers left from another centre.
    found.count = 0;
    if (improper_atoms.empty() || !centre.kit().has_fine_type())
        return false;
    const auto entry = improper_atoms.find(centre.kit().fine_type());
    if (entry == improper_atoms.end())
        return false;
    const int bound = centre.bound_count();
    const char* names[4] = {};
    // At most four bound atoms are considered. A neighbour without a fine type or a "Name" mapping
    // keeps a null name and matches no slot.
    for (int i = 0; i < bound && i < 4; ++i)
        if (centre.bound(i).kit().has_fine_type())
            names[i] = Fine_type::name_in(centre.bound(i).kit().fine_type(), "Name", nullptr);
    for (const std::array<Text, 3>& improper : entry->second) {
        // -1 marks a slot whose atom is not bound to the centre. With neighbours CA, N, O in bond
        // order, the improper N, CA, O gives the places 1, 0, 2.
        std::array<int, 3> place{-1, -1, -1};
        for (int s = 0; s < 3; ++s)
            for (int i = 0; i < bound && i < 4; ++i)
                if (names[i] != nullptr && improper[s] == names[i])
                    place[s] = i;
        // An improper counts only when all three outer atoms were found, and those beyond the
        // capacity of outer are dropped.
        if (place[0] >= 0 && place[1] >= 0 && place[2] >= 0 && found.count < int(found.outer.size()))
            found.outer[found.count++] = place;
    }
    // True even with a count of 0: the library knows this centre, and the caller must not order
    // the atoms by type instead.
    return true;
}

} // namespace CX
