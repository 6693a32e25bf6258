// The solvation interaction set: life cycle, the Born set-up, the gathering of positions and
// charges for the walks, and the dispatch between the processor, generalized-Born and GPU paths.
#include "interactions/main_interactions.h"

#include "core/profiler.h"
#include "core/thread_team.h"
#include "core/user.h"
#include "forcefield/force_field.h"
#include "forcefield/micro_object_type.h"
#include "interactions/force_field_parts.h"
#include "interactions/lock.h"
#include "model/atom.h"
#include "model/element.h"
#include "nonbonded/water/switched_water.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace CX
{

namespace
{

// σ/Rmin = 2^(−1/6): the intrinsic radius from the force field's van der Waals radius.
constexpr double sigma_of_minimum = 0.8908987181403393;

int atomic_number(const Element& element)
{
    for (int Z = 0; Z < Element::row_count; ++Z)
        if (element == Z)
            return Z;
    return 0;
}

Common_interactions* solvation_interactions(Model* model) { return new Solvation_interactions(model); }

// Whether no two of the positions lie the cut-off (Å) or farther apart.
bool within_cutoff(std::span<const Site> positions, double cutoff)
{
    if (positions.empty())
        return true;
    Site low = positions[0], high = positions[0];
    for (const Site& x : positions)
        for (int c = 0; c < 3; ++c)
            low[c] = std::min(low[c], x[c]), high[c] = std::max(high[c], x[c]);
    return std::hypot(high[0] - low[0], high[1] - low[1], high[2] - low[2]) < cutoff;
}

// Whether records o to o + 2 are a three-site water: an oxygen of type OW, then two of type HW. A
// water oxygen whose next two records are not its hydrogens is an ordinary atom.
bool water_at(const std::vector<Atom_record>& records, int o, int OW, int HW)
{
    return records[o].type == OW && records[o + 1].type == HW && records[o + 2].type == HW;
}

} // namespace

void use_solvation_interactions() { set_main_interaction_factory(solvation_interactions); }

Solvation_interactions::Solvation_interactions(Model* model)
    : List_interactions(model), generalized_Born_(solvation_settings)
{
}

Solvation_interactions::~Solvation_interactions() = default;

bool Solvation_interactions::generalized_Born_active() const
{
    const Solvation_settings& s = solvation_settings;
    return s.solvation_on && !s.Sheffield_model;
}

bool Solvation_interactions::method_excludes_neighbours() const
{
    const int method = solvation_settings.Born_radii_method;
    return method == 0 || method == 4;
}

void Solvation_interactions::start()
{
    // The device is chosen once per run: switching it mid-run would leave buffers missing or
    // behind.
    if (start_depth == 0)
        gpu_.begin_run();
    List_interactions::start();
    if (start_depth != 1)
        return;
    Lock<Solvation_interactions> hold(this);
    prepare_solvation();
    if (gpu_.in_use())
        gpu_.allocate_atoms_and_forces(atom_count(), static_cast<int>(records.size()));
}

void Solvation_interactions::finish()
{
    List_interactions::finish();
    if (start_depth == 0)
        gpu_.end_run();
}

bool Solvation_interactions::water_molecules(std::vector<int>& oxygen_of)
{
    const Micro_object_type& types = Micro_object_type::instance();
    const int OW = types.water_oxygen(), HW = types.water_hydrogen();
    const int n = atom_count(), team = record_threads(n);
    // Two molecules found never share a record, so the threads write apart.
    oxygen_of.assign(n, -1);
    if (OW == 0)
        return false;
    const auto find = [&](bool& any, int o) {
        if (water_at(records, o, OW, HW)) {
            oxygen_of[o] = oxygen_of[o + 1] = oxygen_of[o + 2] = o;
            any = true;
        }
    };
    return fold_indices(n - 2, team, false, find, [](bool& any, bool found) { any = any || found; });
}

void Solvation_interactions::make_pair_table()
{
    List_interactions::make_pair_table();
    if (gpu_.in_use())
        gpu_.set_pair_table(pair_table);
}

void Solvation_interactions::prepare_solvation()
{
    step_count = 0;
    Records_scope scope(*this, records.empty());
    Force_field& ff = force_field();
    const Solvation_settings& settings = solvation_settings;
    const int n = atom_count();
    Born_topology t;
    std::vector<int> types(n);
    std::vector<const Atom*> atoms(n);
    for (int i = 0; i < n; ++i) {
        const Atom_record& r = records[i];
        const Atom& atom = *r.atom;
        atoms[i] = &atom;
        types[i] = r.type;
        t.elements.push_back(atomic_number(atom.element()));
        t.charges.push_back(r.charge);
        double radius;
        if (r.type != 0 || !ff.ad_hoc_parameters)
            radius = t.elements.back() == 1 ? settings.R_H : ff.type_Van_der_Waals[r.type].R * sigma_of_minimum;
        else
            radius = Force_field::generic_radius(Force_field::generic_class(atom)) * sigma_of_minimum;
        t.intrinsic_radii.push_back(radius);
        t.bound.emplace_back();
        for (int k = 0; k < atom.bound_count(); ++k)
            t.bound.back().push_back(record_of(atom.bound(k))->index);
    }
    Force_field* field = &ff;
    t.equilibrium_bond_length = [field, types](int i, int j) {
        double K, r0;
        field->bond_parameters(types[i], types[j], K, r0);
        return r0;
    };
    t.equilibrium_angle = [field, types](int i, int j, int k) {
        double K, theta0;
        field->angle_parameters(types[i], types[j], types[k], K, theta0);
        return theta0;
    };
    // Under generic parameters the bonds that cut the free volumes are as long as the sums of the
    // covalent radii.
    if (ff.ad_hoc_parameters)
        t.free_volume_bond_length = [atoms](int i, int j) {
            auto radius = [](const Element& e) {
                return e.covalent_radius() != 0 ? e.covalent_radius() : e.van_der_Waals_radius();
            };
            return radius(atoms[i]->element()) + radius(atoms[j]->element()) - 0.01;
        };
    else
        t.free_volume_bond_length = t.equilibrium_bond_length;
    t.type_name = [types](int i) { return Text(Micro_object_type::instance().name(types[i])); };
    generalized_Born_.prepare(std::move(t));
}

std::span<const Site> Solvation_interactions::gather_positions()
{
    const int n = atom_count(), team = record_threads(n);
    positions_.resize(n);
    forces_.resize(n);
    for_each_index(n, team, [this](int i) {
        positions_[i] = {records[i].x, records[i].y, records[i].z};
        forces_[i] = {0, 0, 0};
    });
    return positions_;
}

namespace
{

// The largest squared oxygen-hydrogen distance of a run of waters, at the nearest image and
// without images, and their charges where all have the same.
struct Water_sites {
    double reach2 = 0, unimaged2 = 0;
    bool any = false, same_charges = true;
    double charges[3] = {0, 0, 0};

    // One water: its oxygen-hydrogen distances (squared) and charges.
    static Water_sites molecule(double reach2, double unimaged2, const double (&q)[3])
    {
        Water_sites w{.reach2 = reach2, .unimaged2 = unimaged2, .any = true};
        std::copy(q, q + 3, w.charges);
        return w;
    }

    // Takes in the waters of a later run.
    void add(const Water_sites& other)
    {
        if (!other.any)
            return;
        if (!any) {
            *this = other;
            return;
        }
        reach2 = std::max(reach2, other.reach2), unimaged2 = std::max(unimaged2, other.unimaged2);
        same_charges = same_charges && other.same_charges && std::equal(charges, charges + 3, other.charges);
    }
};

} // namespace

// The walks read the records' positions and charges apart from their forces, and the inner walk
// the waters' reach and shared charges: one pass over the records takes them all, rather than a
// pass and a parallel region for each. The reach is that of water_reach: the same molecules, the
// same distances.
void Solvation_interactions::gather_water_sites(bool with_parts, Switched_water_setup* inner, bool inner_forces)
{
    const int n = atom_count(), team = record_threads(n);
    positions_.resize(n);
    forces_.resize(n);
    if (inner_forces)
        inner_forces_.resize(n);
    charges_.resize(n);
    if (with_parts)
        part_numbers_.resize(n);
    const Micro_object_type& types = Micro_object_type::instance();
    const int OW = inner ? types.water_oxygen() : 0, HW = types.water_hydrogen();
    List_geometry g, open;
    g.box = box_edges(g.edge);
    const auto gather = [&](Water_sites& waters, int i) {
        const Atom_record& r = records[i];
        positions_[i] = {r.x, r.y, r.z};
        forces_[i] = {0, 0, 0};
        if (inner_forces)
            inner_forces_[i] = {0, 0, 0};
        charges_[i] = r.charge;
        if (with_parts)
            part_numbers_[i] = r.part_number;
        if (OW != 0 && i < n - 2 && water_at(records, i, OW, HW)) {
            const Atom_record &h1 = records[i + 1], &h2 = records[i + 2];
            waters.add(Water_sites::molecule(std::max(squared_separation(h1, r, g), squared_separation(h2, r, g)),
                                             std::max(squared_separation(h1, r, open), squared_separation(h2, r, open)),
                                             {r.charge, h1.charge, h2.charge}));
        }
    };
    const Water_sites waters =
        fold_indices(n, team, Water_sites{}, gather, [](Water_sites& all, const Water_sites& run) { all.add(run); });
    if (!inner)
        return;
    inner->reach = std::sqrt(waters.reach2), inner->unimaged_reach = std::sqrt(waters.unimaged2);
    inner->same_charges = waters.any && waters.same_charges;
    std::copy(waters.charges, waters.charges + 3, inner->charges);
}

std::span<const Site> Solvation_interactions::gather_Born_positions()
{
    // The Born atoms follow the records: an evaluation without a start, or after atoms were added
    // or removed, makes them anew.
    if (generalized_Born_.atom_count() != atom_count())
        prepare_solvation();
    // The Born sums and the polar pair terms end at the force field's non-bonded cut-off, as the
    // pair terms do; there are no periodic images of the solvent continuum.
    generalized_Born_.set_cutoff(force_field().Rm);
    generalized_Born_.set_threads(record_threads(atom_count()));
    return gather_positions();
}

void Solvation_interactions::add_site_forces(const std::vector<Site>& forces)
{
    const int n = static_cast<int>(forces.size()), team = record_threads(n);
    for_each_index(n, team, [this, &forces](int i) {
        records[i].add_force(pair_slot, {forces[i][0], forces[i][1], forces[i][2]});
    });
}

void Solvation_interactions::add_continuum_forces()
{
    add_site_forces();
    // The continuum has no periodic images: the virial of its forces is the sum of x·F over the
    // sites, each axis apart.
    double W[3] = {0, 0, 0};
    for (std::size_t i = 0; i < forces_.size(); ++i)
        for (int c = 0; c < 3; ++c)
            W[c] += positions_[i][c] * forces_[i][c];
    add_to_virial(W[0] + W[1] + W[2], W[0], W[1], W[2]);
}

void Solvation_interactions::Born_radii() { generalized_Born_.Born_radii(gather_Born_positions()); }

void Solvation_interactions::Born_radii_forces()
{
    const std::span<const Site> x = gather_Born_positions();
    // The device's kernel is that of method 1 with N = 4 over all pairs; the other methods, and
    // sums cut short by the cut-off, stay here.
    if (gpu_.in_use() && Gpu_solvation::computes_Born_radii_forces(solvation_settings) &&
        within_cutoff(x, generalized_Born_.cutoff()))
        gpu_.add_Born_radii_forces(generalized_Born_, x, forces_);
    else
        generalized_Born_.Born_radii_forces(x, forces_);
    add_continuum_forces();
}

void Solvation_interactions::generalized_Born_step()
{
    const std::span<const Site> x = gather_Born_positions();
    if (step_count++ % std::max(1, solvation_settings.Born_radii_period) == 0) {
        generalized_Born_.Born_radii(x);
        generalized_Born_.nonpolar_radius_derivatives();
    }
    generalized_Born_.generalized_Born_pair_forces(x, forces_);
    add_continuum_forces();
    Born_radii_forces();
}

void Solvation_interactions::calc_nonbonded_energy()
{
    List_interactions::calc_nonbonded_energy();
    add_water_energies(waters_of(own_list));
    if (!generalized_Born_active())
        return;
    Born_radii();
    const double nonpolar = generalized_Born_.nonpolar_energy();
    const double polar = generalized_Born_.generalized_Born_energy(positions_);
    solvation_1 += nonpolar;
    solvation_2 += polar;
    E += nonpolar + polar;
}

void Solvation_interactions::calc_nonbonded_force()
{
    if (gpu_.in_use()) {
        add_pair_forces(own_list);
        return;
    }
    // The water pairs' energy counts whether or not the generalized-Born model is on, and so do
    // their forces.
    if (generalized_Born_active()) {
        generalized_Born_step();
        profiler().add_to_full_nonbonded_force();
    }
    List_interactions::calc_nonbonded_force();
    add_water_forces(waters_of(own_list));
}

void Solvation_interactions::add_long_force(Pair_blocks& blocks)
{
    on_records([&] { add_pair_forces(blocks); });
}

void Solvation_interactions::add_pair_forces(Pair_blocks& blocks)
{
    profiler().add_to_other();
    if (generalized_Born_active()) {
        generalized_Born_step();
        profiler().lap_add_long_force();
        List_interactions::add_long_force(blocks);
        add_water_forces(waters_of(blocks));
    } else if (gpu_.in_use()) {
        add_GPU_nonbonded_forces();
    } else {
        List_interactions::add_long_force(blocks);
        add_water_forces(waters_of(blocks));
    }
}

void Solvation_interactions::add_GPU_nonbonded_forces()
{
    if (!list_settings.use_atom_pair_lists)
        return;
    gather_water_sites(true);
    const std::vector<double>& q = charges_;
    const std::vector<int>& parts = part_numbers_;
    gpu_.add_nonbonded_forces(solvation_settings, water_parameters(), positions_, q, parts, forces_);
    add_site_forces();
    const Water_virial virial = gpu_.pair_virial();
    add_to_virial(virial.total, virial.x, virial.y, virial.z);
}

} // namespace CX
