// The flexible SPC water parameters and parameter sets.
#include "interactions/flexible_water.h"

#include "core/dbc.h"
#include "forcefield/force_field.h"
#include "forcefield/micro_object_type.h"
#include "interactions/composite_interaction.h"
#include "interactions/conventional_interactions.h"
#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "model/model_kit.h"

#include <cmath>

namespace CX
{

namespace
{

// A type pair's well depth E (kcal/mol) and minimum distance R (Å).
struct Well {
    // E holds the product of two per-type depths, so the pair's actual depth is its square root,
    // which coefficients() takes.
    double E, R;
};

struct Water_model {
    const char* name;
    double oxygen_charge, hydrogen_charge; // e
    double ReqvHH;
    Well OO, HH;
    // The mixed pair's well, or, when it has none, its coefficients A and B set directly.
    bool mixed_well;
    Well OH;
    Van_der_Waals_pair OH_coefficients;
};

// The products of the two types' well depths and the sums of their half distances: O 0.1553 and
// 1.7766, H 0.01 and 0.2 (Toukan-Rahman); O 0.05 and 1.89, H 0.2 and 1.0 (Nikitin).
const Water_model water_models[] = {
    {"Toukan-Rahman", -0.82, 0.41, 1.633, {0.02411809, 3.5532}, {0.0001, 0.4}, true, {0.001553, 1.9766}, {}},
    {"Nikitin", -0.8476, 0.4238, 1.66, {0.05 * 0.05, 3.78}, {0.2 * 0.2, 2.0}, false, {}, {570, 0}},
};

// The intramolecular potential both sets share.
constexpr Flexible_water_parameters shared_parameters{2.566, 1342.3602, 328.4329, -211.3306, 111.6364, 1.0, 0, 1.3};

// A = √E·R¹² (the r⁻¹² coefficient), B = 2·√E·R⁶ (the r⁻⁶ coefficient).
Van_der_Waals_pair coefficients(const Well& w)
{
    // With E = 0.04 and R = 2, √E is 0.2 and R⁶ is 64, giving A = 819.2 and B = 25.6. At r = 2 the
    // energy is 0.2 - 0.4 = -0.2, that is -√E.
    const double R6 = std::pow(w.R, 6);
    return {std::sqrt(w.E) * R6 * R6, 2 * std::sqrt(w.E) * R6};
}

// Fills one ordered entry in both precisions, so a mixed pair needs a second call with the types
// swapped.
void set_pair(Force_field& ff, int i, int j, const Van_der_Waals_pair& pair)
{
    ff.pair_table[i][j] = pair;
    ff.pair_table_float[i][j] = {static_cast<float>(pair.A), static_cast<float>(pair.B)};
}

const Water_model& water_model(const Text& name)
{
    for (const Water_model& model : water_models)
        if (name == model.name)
            return model;
    CX_FLAW("Unknown water model");
}

} // namespace

const std::vector<Text>& flexible_water_models()
{
    // Built once at the first call, so the returned reference stays valid for later callers.
    static const std::vector<Text> names = [] {
        std::vector<Text> list;
        for (const Water_model& model : water_models)
            list.emplace_back(model.name);
        return list;
    }();
    return names;
}

Text flexible_water_problem(const Flexible_water_parameters& p)
{
    // Written as a negated comparison so that a NaN is refused too; the test of RlimOH works the
    // same way.
    if (!(p.rho > 0))
        return "The Morse steepness ρ must be above 0.";
    if (!(p.RlimOH > p.ReqvOH))
        return "R limOH must be longer than R eqvOH (" + Text(p.ReqvOH) + " Å).";
    return "";
}

Conventional_interactions& water_interaction(Model& model)
{
    auto* interaction = dynamic_cast<Conventional_interactions*>(model.kit().interaction().main());
    // The cast also gives null when the main interaction is of another class.
    if (interaction == nullptr)
        throw Text("The model ") + model.kit().file_name() + " has no interaction set that holds a water model.";
    return *interaction;
}

Flexible_water_parameters flexible_water_parameters(const Conventional_interactions& w)
{
    // The order must follow the fields of Flexible_water_parameters. half_b is left out because it
    // is derived from b.
    return {w.rho, w.a, w.b, w.c, w.d, w.ReqvOH, w.ReqvHH, w.RlimOH};
}

void set_flexible_water_parameters(Conventional_interactions& w, const Flexible_water_parameters& p)
{
    // The check comes before the first assignment, so refused parameters leave the interaction as
    // it was.
    const Text problem = flexible_water_problem(p);
    if (problem.size() > 0)
        throw problem;
    w.rho = p.rho;
    w.a = p.a;
    w.b = p.b;
    w.half_b = 0.5 * p.b;
    w.c = p.c;
    w.d = p.d;
    w.ReqvOH = p.ReqvOH;
    w.ReqvHH = p.ReqvHH;
    w.RlimOH = p.RlimOH;
    // Both updates derive values from the parameters, so they must come after the assignments
    // above.
    w.update_water_well_depth();
    w.update_water_limit_factor();
    w.typed_waters_keep_force_field = false;
}

void apply_flexible_water_model(Model& model, const Text& name)
{
    // The lookups that can fail, for the set, the interaction and the two types, come before the
    // first change to the model.
    const Water_model& set = water_model(name);
    Conventional_interactions& interaction = water_interaction(model);
    const int OW = water_oxygen_type(), HW = water_hydrogen_type();
    if (OW == Micro_object_type::unknown || HW == Micro_object_type::unknown)
        throw Text("The atom types have no water types OW and HW: the water model ") + name + " was not applied.";
    Flexible_water_parameters p = shared_parameters;
    // The shared set carries 0 here, because the H-H reference length is the one potential
    // parameter that differs between the sets.
    p.ReqvHH = set.ReqvHH;
    set_flexible_water_parameters(interaction, p);
    for (int i = 0; i < model.atom_count(); ++i) {
        Atom& atom = model.atom(i);
        if (atom.kit().mm_type_index() == OW)
            atom.set_charge(set.oxygen_charge);
        else if (atom.kit().mm_type_index() == HW)
            atom.set_charge(set.hydrogen_charge);
    }
    Force_field& ff = model.kit().force_field();
    set_pair(ff, OW, OW, coefficients(set.OO));
    set_pair(ff, HW, HW, coefficients(set.HH));
    // Nikitin's mixed pair has A = 570 and B = 0, pure repulsion, which no well depth and distance
    // could express.
    const Van_der_Waals_pair mixed = set.mixed_well ? coefficients(set.OH) : set.OH_coefficients;
    set_pair(ff, OW, HW, mixed);
    set_pair(ff, HW, OW, mixed);
}

} // namespace CX
