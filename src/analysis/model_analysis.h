// Quick analyses of a model that the Analyse menu shows: the electric moments of the partial
// charges, the radial distribution function of one or two fine types in a periodic box, and the
// instantaneous temperature and pressure. Each report goes to the user as information.
// Moments are taken about the coordinate origin: dipole in debye and e·bohr, quadrupole (traceless,
// Buckingham's definition with the factor 1/2) in buckingham and e·bohr², octupole in e·bohr³
// (A. D. Buckingham, Q. Rev. Chem. Soc. 13, 183-214, 1959).
#pragma once

#include "core/text.h"
#include "model/atom_groups.h"
#include "model/atom_settings.h"

#include <array>

namespace CX
{

class Model;

// All atoms of a model, in model order, with their moments in atomic units. Axes 1 = x, 2 = y,
// 3 = z; an empty model gives 0.
class Electrostatic_moments : public All_atoms
{
public:
    // The charges by the model's settings.
    explicit Electrostatic_moments(Model& model);

    // Σ q r_a (e·bohr).
    double dipole(int a) const;
    // ½ Σ q (3 r_a r_b − r² δab) (e·bohr²).
    double quadrupole(int a, int b) const;
    // ½ Σ q (5 r_a r_b r_c − r² (r_a δbc + r_b δac + r_c δab)) (e·bohr³).
    double octupole(int a, int b, int c) const;

private:
    Atom_settings settings_;
};

// Bohr per ångström and debye per e·Å.
constexpr double bohr_per_angstrom = 1e-10 * 18897259877.21867752;
constexpr double debye_per_e_angstrom = 4.803204203929619;

// The pair distances of two fine types in a periodic box: 100 bins of 0.1 Å from 0 to 10 Å.
struct Radial_distribution {
    static constexpr int bin_count = 100;
    static constexpr double bin_width = 0.1;
    // Ordered pairs (i, j), i of the first type, j of the second, j ≠ i, within 10 Å.
    std::array<long, bin_count> counts{};
    // Every ordered pair counted, whatever its distance.
    long pairs = 0;
    // g(r) of bin k: counts[k] · V / (pairs · shell volume of bin k); 1 for an ideal gas.
    double g(int k, double volume) const;
};

// Minimum-image distances along each axis of the rectangular cell (lx, ly, lz) of the model's box.
Radial_distribution radial_distribution(Model& model, int fine_type_a, int fine_type_b);

// The Analyse menu's reports on a model, each sent as information.
void temperature_report(Model& model);
// Strips the model (saying what went) and computes the forces first, so the virial is current.
void pressure_report(Model& model);
void dipole_report(Model& model);
void quadrupole_report(Model& model);
void octupole_report(Model& model);
// The RDF of the fine types of the one or two selected atoms, written to "RDF.xls" in the report
// folder as bin centre and g(r) per line. No box, another number of selected atoms, or no pair to
// count: a message and no file.
void rdf_report(Model& model);

} // namespace CX
