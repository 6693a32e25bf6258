#include "interactions/conventional_interactions.h"

#include "core/profiler.h"
#include "core/stopwatch.h"
#include "core/tolerances.h"
#include "core/user.h"
#include "forcefield/fine_type.h"
#include "forcefield/force_field.h"
#include "forcefield/micro_object_type.h"
#include "model/atom_kit.h"
#include "model/model.h"
#include "nonbonded/lane_exp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <tuple>

namespace CX
{

namespace
{

// The defaults of the water model are given in kJ; this makes them kcal.
constexpr double kJ_to_kcal = 0.23889154323936934;

const double sqrt_tolerance = std::sqrt(tolerance_double);

bool is_water_oxygen(int type) { return type != 0 && type == water_oxygen_type(); }

double order_factor(const Order& order)
{
    const int v = order.value();
    if (v == 0)
        return 1.5;
    if (v >= 2 && v <= 8)
        return v;
    return 1.0;
}

// Generic covalent radius of an atom (Å): its class's, else its element's.
double generic_bond_radius(const Atom& atom)
{
    const double R = Force_field::generic_radius(Force_field::generic_class(atom));
    return R != 0 ? R : atom.element().covalent_radius();
}

std::array<Triple, 4> positions(Atom_record* const atoms[4])
{
    return {atoms[0]->position(), atoms[1]->position(), atoms[2]->position(), atoms[3]->position()};
}

} // namespace

void term_virial(const Triple* d, const Triple* f, int count, double virial[4])
{
    if (!virial)
        return;
    Triple W;
    for (int n = 0; n < count; ++n) {
        W.x += d[n].x * f[n].x;
        W.y += d[n].y * f[n].y;
        W.z += d[n].z * f[n].z;
    }
    virial[0] = W.x + W.y + W.z;
    virial[1] = W.x;
    virial[2] = W.y;
    virial[3] = W.z;
}

bool angle_forces(const Triple& i, const Triple& centre, const Triple& j, double dE_dtheta, Triple f[3],
                  double virial[4])
{
    const Triple u = i - centre;
    const Triple v = j - centre;
    const Triple n = cross(u, v);
    if (n.squared_length() < tolerance_double)
        return false;
    const Triple nu = cross(n, u);
    const Triple vn = cross(v, n);
    f[0] = (dE_dtheta / (u.length() * nu.length())) * nu;
    f[1] = (dE_dtheta / (v.length() * vn.length())) * vn;
    f[2] = -(f[0] + f[1]);
    const Triple d[2] = {u, v};
    term_virial(d, f, 2, virial);
    return true;
}

void stretch_forces(const Triple& first, const Triple& second, double K, double r0, Triple f[2], double virial[4])
{
    const Triple dv = second - first;
    const double length = dv.length();
    const double g = 2 * K * (length - r0) / length;
    f[0] = g * dv;
    f[1] = -(g * dv);
    if (!virial)
        return;
    virial[0] = -g * length * length;
    virial[1] = -g * dv.x * dv.x;
    virial[2] = -g * dv.y * dv.y;
    virial[3] = -g * dv.z * dv.z;
}

void Conventional_interactions::add_term_forces(Atom_record* const* atoms, int count, const Triple* f,
                                                const double virial[4], int k)
{
    for (int i = 0; i < count; ++i)
        atoms[i]->add_force(k, f[i]);
    add_to_virial(virial[0], virial[1], virial[2], virial[3]);
}

void Conventional_interactions::add_angle_force(Atom_record& i, Atom_record& centre, Atom_record& j, double dE_dtheta,
                                                int k)
{
    Triple f[3];
    double virial[4];
    Atom_record* const atoms[3] = {&i, &j, &centre};
    if (angle_forces(i.position(), centre.position(), j.position(), dE_dtheta, f, virial))
        add_term_forces(atoms, 3, f, virial, k);
}

double valence_angle(const Triple& a, const Triple& centre, const Triple& b)
{
    const Triple u = a - centre;
    const Triple v = b - centre;
    return std::acos(dot(u, v) / ((u.length() + tolerance_double) * (v.length() + tolerance_double)));
}

namespace
{

// Below this product of the planes' normals a dihedral counts as 0.
constexpr double degenerate_norms = 1.1920928955078125e-07;

// The normals A = F × G and B = H × G of the planes of a dihedral a-b-c-d (F = a − b, G = b − c,
// H = d − c), from which its angle and gradient follow without an inverse cosine.
struct Dihedral_frame {
    Dihedral_frame(const Triple p[4])
        : F(p[0] - p[1]), G(p[1] - p[2]), H(p[3] - p[2]), A(cross(F, G)), B(cross(H, G)), AA(A.squared_length()),
          BB(B.squared_length())
    {
    }
    // The gradient is not defined for normals shorter than this.
    bool degenerate() const { return AA < sqrt_tolerance || BB < sqrt_tolerance; }
    // cos φ and sin φ of the signed dihedral, norms = |A| |B|: as A × B = −(F · (G × H)) G, the sine
    // is the triple product −F · B over the norms, times |G|.
    void cos_sin(double norms, double& cosine, double& sine) const
    {
        cosine = dot(A, B) / norms;
        sine = -G.length() * dot(F, B) / norms;
    }
    // Bekker's form of the gradient of φ, as in Blondel and Karplus, J. Comput. Chem. 17, 1132
    // (1996).
    void gradient(Triple gradient[4]) const
    {
        const double g = G.length();
        const Triple dA = (g / AA) * A;
        const Triple dB = (g / BB) * B;
        const double fg = dot(F, G) / (AA * g);
        const double hg = dot(H, G) / (BB * g);
        gradient[0] = -dA;
        gradient[1] = dA + fg * A - hg * B;
        gradient[2] = -dB - fg * A + hg * B;
        gradient[3] = dB;
    }

    Triple F, G, H, A, B;
    double AA, BB;
};

// cos nφ and sin nφ from cos φ and sin φ, by the angle-sum rule (n of either sign).
inline void multiple_angle(int n, double cosine, double sine, double& cos_n, double& sin_n)
{
    cos_n = 1;
    sin_n = 0;
    for (int k = 0; k < std::abs(n); ++k) {
        const double c = cos_n * cosine - sin_n * sine;
        sin_n = sin_n * cosine + cos_n * sine;
        cos_n = c;
    }
    if (n < 0)
        sin_n = -sin_n;
}

} // namespace

double periodic_dihedral_energy(const Triple p[4], double V, int n, double cos_phase, double sin_phase)
{
    const Dihedral_frame frame(p);
    const double norms = std::sqrt(frame.AA * frame.BB);
    double cosine = 1, sine = 0;
    if (norms > degenerate_norms)
        frame.cos_sin(norms, cosine, sine);
    double cos_n, sin_n;
    multiple_angle(n, cosine, sine, cos_n, sin_n);
    return V * (1 + cos_n * cos_phase + sin_n * sin_phase);
}

bool periodic_dihedral_forces(const Triple p[4], double V, int n, double cos_phase, double sin_phase, Triple f[4],
                              double virial[4])
{
    const Dihedral_frame frame(p);
    if (frame.degenerate())
        return false;
    double cosine, sine, cos_n, sin_n;
    frame.cos_sin(std::sqrt(frame.AA * frame.BB), cosine, sine);
    multiple_angle(n, cosine, sine, cos_n, sin_n);
    const double dE_dphi = -n * V * (sin_n * cos_phase - cos_n * sin_phase);
    Triple gradient[4], d[4];
    frame.gradient(gradient);
    for (int i = 0; i < 4; ++i) {
        f[i] = -dE_dphi * gradient[i];
        d[i] = p[i] - p[1];
    }
    term_virial(d, f, 4, virial);
    return true;
}

Conventional_interactions::Conventional_interactions(Model* model)
    : Bond_group_cache(model, model), Common_interactions(model), a(5619.12 * kJ_to_kcal), b(1374.82 * kJ_to_kcal),
      c(-884.63 * kJ_to_kcal), d(467.31 * kJ_to_kcal), half_b(687.41 * kJ_to_kcal)
{
    update_water_well_depth();
    update_water_limit_factor();
}

void Conventional_interactions::update_water_well_depth() { D = a / (2 * rho * rho); }

// Uses the reference length, so that the Morse and harmonic branches meet at
// RlimOH whatever the O-H reference.
void Conventional_interactions::update_water_limit_factor()
{
    const double s = RlimOH - ReqvOH;
    const double m = 1 - std::exp(-rho * s);
    limit_factor = m * m / (s * s);
}

int Conventional_interactions::atom_count() { return model->atom_count(); }

int Conventional_interactions::bond_count() { return bond_group_ ? bond_group_->bond_count() : 0; }

double Conventional_interactions::potential()
{
    zero_terms();
    Records_scope scope(*this);
    try {
        for (int i = 0; i < atom_count(); ++i)
            atom_energy(records[i]);
        for (int i = 0; i < bond_count(); ++i)
            bond_energy(bond_records[i]);
    } catch (...) {
        report_evaluation_failure("Common_interactions: Unknown exception.");
        throw;
    }
    return E;
}

void Conventional_interactions::add_force()
{
    Stopwatch watch;
    {
        Records_scope scope(*this);
        try {
            profiler().add_to_other();
            for (int i = 0; i < atom_count(); ++i)
                add_atom_force(records[i]);
            profiler().lap(profiler().add_atom_force);
            for (int i = 0; i < bond_count(); ++i)
                add_bond_force(bond_records[i]);
            profiler().lap(profiler().add_bond_force);
        } catch (...) {
            report_evaluation_failure("Common_interactions: Unknown exception.");
            throw;
        }
        scope.flush();
    }
    user().clock();
}

// Without records the atoms' own forces are the accumulators: the next
// add_force starts from them.
void Conventional_interactions::zero_forces()
{
    if (records.empty()) {
        for (int i = 0; i < atom_count(); ++i) {
            Atom_kit& kit = model->atom(i).kit();
            kit.force().zero();
            for (int k = stretch_slot; k <= pair_slot; ++k)
                kit.force_part(k).zero();
        }
        return;
    }
    zero_record_forces(records.data(), 0, atom_count());
}

void Conventional_interactions::atom_energy(Atom_record& r)
{
    nonbonded_energy(r);
    angle_energy(r);
    improper_energy(r);
}

void Conventional_interactions::bond_energy(Bond_record& r)
{
    stretch_energy(r);
    torsion_energy(r);
}

void Conventional_interactions::add_atom_force(Atom_record& r)
{
    profiler().add_to_other();
    nonbonded_force(r);
    profiler().add_to_full_nonbonded_force();
    angle_force(r, force_field());
    improper_force(r);
}

void Conventional_interactions::add_bond_force(Bond_record& r)
{
    stretch_force(r);
    torsion_force(r);
}

bool Conventional_interactions::stretch_parameters(const Bond_record& r, double& K, double& r0)
{
    Force_field& ff = force_field();
    if (is_water_oxygen(r.first->type) || is_water_oxygen(r.second->type))
        return false;
    ff.bond_parameters(r.first->type, r.second->type, K, r0);
    if (ff.ad_hoc_parameters && !ff.found) {
        r0 = generic_bond_radius(*r.first->atom) + generic_bond_radius(*r.second->atom) - 0.01;
        K = 350 * order_factor(r.bond->order());
    }
    return true;
}

void Conventional_interactions::stretch_energy(Bond_record& r)
{
    double K, r0;
    if (!stretch_parameters(r, K, r0))
        return;
    const double length = (r.second->position() - r.first->position()).length();
    const double e = K * (length - r0) * (length - r0);
    bond_stretching += e;
    E += e;
}

void Conventional_interactions::stretch_force(Bond_record& r)
{
    double K, r0;
    if (!stretch_parameters(r, K, r0))
        return;
    Triple f[2];
    double virial[4];
    stretch_forces(r.first->position(), r.second->position(), K, r0, f, virial);
    Atom_record* const atoms[2] = {r.first, r.second};
    add_term_forces(atoms, 2, f, virial, stretch_slot);
}
namespace
{

// Calls apply (i, j, K, θ0) for each pair of atoms bound to the centre, in bond
// order.
template <class Apply>
void for_angles(Force_field& ff, Atom_record& centre, Apply apply)
{
    Atom& atom = *centre.atom;
    const int n = atom.bound_count();
    for (int p = 0; p < n; ++p)
        for (int q = p + 1; q < n; ++q) {
            Atom_record& i = *record_of(atom.bound(p));
            Atom_record& j = *record_of(atom.bound(q));
            double K, theta0;
            ff.angle_parameters(i.type, centre.type, j.type, K, theta0);
            if (ff.ad_hoc_parameters && !ff.found) {
                // Metal centres have no generic geometry: no energy and no force.
                if (atom.element().is_transition_metal())
                    continue;
                theta0 = Force_field::generic_angle(Force_field::generic_class(atom)) * std::numbers::pi / 180;
                K = 100;
            }
            apply(i, j, K, theta0);
        }
}

} // namespace

void for_each_angle(Force_field& ff, Atom_record& centre,
                    Function_ref<void(Atom_record& i, Atom_record& k, double K, double theta0)> apply)
{
    for_angles(ff, centre, apply);
}

void Conventional_interactions::angle_energy(Atom_record& centre)
{
    if (is_water_oxygen(centre.type)) {
        water_term(centre, 0);
        return;
    }
    for_angles(force_field(), centre, [&](Atom_record& i, Atom_record& j, double K, double theta0) {
        const double delta = valence_angle(i.position(), centre.position(), j.position()) - theta0;
        angle_bending += K * delta * delta;
        E += K * delta * delta;
    });
}

void Conventional_interactions::angle_force(Atom_record& centre, Force_field& ff)
{
    if (is_water_oxygen(centre.type)) {
        water_term(centre, 1);
        return;
    }
    for_angles(ff, centre, [&](Atom_record& i, Atom_record& j, double K, double theta0) {
        add_angle_force(i, centre, j, 2 * K * (valence_angle(i.position(), centre.position(), j.position()) - theta0),
                        2);
    });
}

namespace
{

// Calls apply (atoms I, J, K, L, term) for every torsion term about the bond
// J-K.
template <class Apply>
void for_torsions(Force_field& ff, Bond_record& r, Apply apply)
{
    Atom_record& J = *r.first;
    Atom_record& K = *r.second;
    Atom& j = *J.atom;
    Atom& k = *K.atom;
    for (int p = 0; p < j.bound_count(); ++p) {
        if (&j.bound(p) == &k)
            continue;
        Atom_record& I = *record_of(j.bound(p));
        for (int q = 0; q < k.bound_count(); ++q) {
            if (&k.bound(q) == &j)
                continue;
            Atom_record& L = *record_of(k.bound(q));
            Atom_record* atoms[4] = {&I, &J, &K, &L};
            if (!ff.ad_hoc_parameters || (J.type != 0 && K.type != 0)) {
                const std::vector<Torsion_term>* terms = ff.torsion_parameters(I.type, J.type, K.type, L.type);
                if (!terms)
                    continue;
                for (const Torsion_term& term : *terms)
                    if (term.V >= sqrt_tolerance)
                        apply(atoms, term);
            } else {
                Torsion_term term;
                if (Force_field::generic_torsion(*r.bond, term.divider, term.V, term.phase, term.periodicity) &&
                    term.V >= sqrt_tolerance)
                    apply(atoms, term);
            }
        }
    }
}

} // namespace

void for_each_torsion(Force_field& ff, Bond_record& bond,
                      Function_ref<void(Atom_record* atoms[4], const Torsion_term& term)> apply)
{
    for_torsions(ff, bond, apply);
}

// The general form for every periodicity and phase, with the signed dihedral
// that the force differentiates, so that the force is the exact gradient of
// this energy.
void Conventional_interactions::torsion_energy(Bond_record& r)
{
    for_torsions(force_field(), r, [&](Atom_record* atoms[4], const Torsion_term& term) {
        const double e = periodic_dihedral_energy(positions(atoms).data(), term.V / term.divider, term.periodicity,
                                                  std::cos(term.phase), std::sin(term.phase));
        torsional += e;
        E += e;
    });
}

void Conventional_interactions::torsion_force(Bond_record& r)
{
    for_torsions(force_field(), r, [&](Atom_record* atoms[4], const Torsion_term& term) {
        Triple f[4];
        double virial[4];
        if (periodic_dihedral_forces(positions(atoms).data(), term.V / term.divider, term.periodicity,
                                     std::cos(term.phase), std::sin(term.phase), f, virial))
            add_term_forces(atoms, 4, f, virial, torsion_slot);
    });
}

namespace
{

// The order of the outer atoms of an improper at a centre the residue library does not know:
// by their force-field type names, atoms of one type in the model's order, which a run keeps.
bool outer_before(const Atom_record* a, const Atom_record* b)
{
    if (a->type != b->type) {
        const Micro_object_type& types = Micro_object_type::instance();
        return std::strcmp(types.name(a->type), types.name(b->type)) < 0;
    }
    return a->index < b->index;
}

// The parameters of the improper (b0, b1, C, bk) by the types; V is 0 when none fits.
void improper_of(const Force_field& ff, Atom_record* atoms[4], double& V, double& n)
{
    int p1, p2, p4;
    if (const Improper_parameters* record =
            ff.improper_parameters(atoms[0]->type, atoms[1]->type, atoms[2]->type, atoms[3]->type, p1, p2, p4)) {
        V = record->V;
        n = record->periodicity;
    }
}

} // namespace

// At a centre of the residue library the impropers are the library's, its atoms in the library's
// order, so that the energy depends on the force field alone. Elsewhere b0 ... stand in the order
// of outer_before, and the first improper without parameters ends the centre's.
void for_each_improper(Force_field& ff, Atom_record& centre,
                       Function_ref<void(Atom_record* atoms[4], double V, double n)> apply)
{
    Atom& atom = *centre.atom;
    const int count = atom.bound_count();
    if (count != 3 && count != 4)
        return;
    Atom_record* b[4] = {};
    for (int i = 0; i < count; ++i)
        b[i] = record_of(atom.bound(i));
    Library_impropers library;
    if (ff.library_impropers(atom, library)) {
        for (int k = 0; k < library.count; ++k) {
            const std::array<int, 3>& outer = library.outer[k];
            Atom_record* atoms[4] = {b[outer[0]], b[outer[1]], &centre, b[outer[2]]};
            double V = 0, n = 0;
            improper_of(ff, atoms, V, n);
            if (V != 0)
                apply(atoms, V, n);
        }
        return;
    }
    std::sort(b, b + count, outer_before);
    for (int k = 2; k < count; ++k) {
        double V = 0, n = 0;
        if (ff.ad_hoc_parameters && centre.type == 0 && !Force_field::generic_improper(atom, V, n))
            return;
        Atom_record* atoms[4] = {b[0], b[1], &centre, b[k]};
        if (V == 0)
            improper_of(ff, atoms, V, n);
        if (V == 0)
            return;
        apply(atoms, V, n);
    }
}

// An improper's periodicity is a whole number: the force field's, or the generic 2.
void Conventional_interactions::improper_energy(Atom_record& centre)
{
    for_each_improper(force_field(), centre, [&](Atom_record* atoms[4], double V, double n) {
        const double e = periodic_dihedral_energy(positions(atoms).data(), V, static_cast<int>(n), -1, 0);
        improper_torsional += e;
        E += e;
    });
}

void Conventional_interactions::improper_force(Atom_record& centre)
{
    for_each_improper(force_field(), centre, [&](Atom_record* atoms[4], double V, double n) {
        Triple f[4];
        double virial[4];
        if (periodic_dihedral_forces(positions(atoms).data(), V, static_cast<int>(n), -1, 0, f, virial))
            add_term_forces(atoms, 4, f, virial, improper_slot);
    });
}

void Conventional_interactions::water_term(Atom_record& O, int task)
{
    Atom& oxygen = *O.atom;
    if (oxygen.bound_count() < 2)
        return;
    Atom_record& H1 = *record_of(oxygen.bound(0));
    Atom_record& H2 = *record_of(oxygen.bound(1));
    const Harmonic_water* force_field = force_field_water(O);
    if (task == 0) {
        const double e = water_molecule_terms(O, H1, H2, nullptr, force_field);
        water += e;
        E += e;
        return;
    }
    double virial[4] = {};
    water_molecule_terms(O, H1, H2, virial, force_field);
    add_to_virial(virial[0], virial[1], virial[2], virial[3]);
}

const Harmonic_water* Conventional_interactions::harmonic_water_terms()
{
    const Force_field& ff = force_field();
    const int OW = water_oxygen_type(), HW = water_hydrogen_type();
    const Bond_parameters* bond = ff.stored_bond(HW, OW);
    const Angle_parameters* angle = ff.angle_table.find({HW, OW, HW});
    if (bond == nullptr || angle == nullptr)
        return nullptr;
    harmonic_water_ = {bond->K, bond->r0, angle->K, angle->theta0};
    return &harmonic_water_;
}

const Harmonic_water* Conventional_interactions::force_field_water(const Atom_record& oxygen)
{
    const int typed = Fine_type::water_oxygen();
    if (!typed_waters_keep_force_field || typed == 0 || oxygen.atom->kit().fine_type_index() != typed)
        return nullptr;
    return harmonic_water_terms();
}

double harmonic_water_molecule(const Harmonic_water& k, Atom_record& O, Atom_record& H1, Atom_record& H2,
                               double* virial)
{
    const Triple d1 = H1.position() - O.position();
    const Triple d2 = H2.position() - O.position();
    const double r1 = d1.length(), r2 = d2.length();
    const double D1 = r1 - k.r0, D2 = r2 - k.r0;
    const double cosine = std::clamp((d1.x * d2.x + d1.y * d2.y + d1.z * d2.z) / (r1 * r2), -1.0, 1.0);
    const double Dt = std::acos(cosine) - k.theta0;
    const double energy = k.K_OH * D1 * D1 + k.K_OH * D2 * D2 + k.K_HOH * Dt * Dt;
    if (!virial)
        return energy;
    // The bend's force on each hydrogen lies in the plane of both arms: dE/dθ / sin θ times
    // (the other arm / (r1 r2) − cos θ · its own arm / r²); none where the arms are collinear.
    const double sine = std::sqrt(1 - cosine * cosine);
    const double A = sine > 1e-8 ? 2 * k.K_HOH * Dt / sine : 0;
    const double Z = A / (r1 * r2);
    const double X1 = -2 * k.K_OH * D1 / r1 - A * cosine / (r1 * r1);
    const double X2 = -2 * k.K_OH * D2 / r2 - A * cosine / (r2 * r2);
    const Triple f1 = X1 * d1 + Z * d2, f2 = X2 * d2 + Z * d1;
    H1.add_force(stretch_slot, f1);
    H2.add_force(stretch_slot, f2);
    O.add_force(stretch_slot, -(f1 + f2));
    auto axis = [&](double Triple::*c) {
        return X1 * (d1.*c) * (d1.*c) + X2 * (d2.*c) * (d2.*c) + 2 * Z * (d1.*c) * (d2.*c);
    };
    virial[0] += X1 * r1 * r1 + X2 * r2 * r2 + 2 * Z * (d1.x * d2.x + d1.y * d2.y + d1.z * d2.z);
    virial[1] += axis(&Triple::x);
    virial[2] += axis(&Triple::y);
    virial[3] += axis(&Triple::z);
    return energy;
}

double Conventional_interactions::water_molecule_terms(Atom_record& O, Atom_record& H1, Atom_record& H2, double* virial,
                                                       const Harmonic_water* force_field) const
{
    if (force_field != nullptr)
        return harmonic_water_molecule(*force_field, O, H1, H2, virial);
    const Triple d1 = H1.position() - O.position();
    const Triple d2 = H2.position() - O.position();
    const Triple d3 = H2.position() - H1.position();
    const double r1 = d1.length(), r2 = d2.length(), r3 = d3.length();
    const double D1 = r1 - ReqvOH, D2 = r2 - ReqvOH, D3 = r3 - ReqvHH;
    // The O-H stretch: Morse below RlimOH, harmonic beyond; its energy and
    // derivative.
    auto stretch = [&](double r, double delta, double& derivative) {
        if (r < RlimOH) {
            const double e = lane_exp(-rho * delta);
            derivative = 2 * D * rho * e * (1 - e);
            return D * (1 - e) * (1 - e);
        }
        derivative = 2 * D * limit_factor * delta;
        return D * limit_factor * delta * delta;
    };
    double M1p, M2p;
    const double M1 = stretch(r1, D1, M1p);
    const double M2 = stretch(r2, D2, M2p);
    const double energy = M1 + M2 + c * (D1 + D2) * D3 + half_b * D3 * D3 + d * D1 * D2;
    if (!virial)
        return energy;
    const double X1 = -(M1p + c * D3 + d * D2) / r1;
    const double X2 = -(M2p + c * D3 + d * D1) / r2;
    const double Y = -(b * D3 + c * (D1 + D2)) / r3;
    H1.add_force(stretch_slot, X1 * d1 - Y * d3);
    H2.add_force(stretch_slot, X2 * d2 + Y * d3);
    O.add_force(stretch_slot, -(X1 * d1 + X2 * d2));
    // Three central pair forces: each adds its S·r² and the S·d² of each axis.
    auto axis = [&](double Triple::*c) {
        return X1 * (d1.*c) * (d1.*c) + X2 * (d2.*c) * (d2.*c) + Y * (d3.*c) * (d3.*c);
    };
    virial[0] += X1 * r1 * r1 + X2 * r2 * r2 + Y * r3 * r3;
    virial[1] += axis(&Triple::x);
    virial[2] += axis(&Triple::y);
    virial[3] += axis(&Triple::z);
    return energy;
}

} // namespace CX
