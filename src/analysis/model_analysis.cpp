/*
 * Computes quick properties from a model's current coordinates and partial charges and turns them
 * into text for the user. The moments are plain sums over atoms in atomic units; the dipole and
 * quadrupole reports also sum in ångströms and scale to debye units, so each appears twice. The
 * radial distribution is gathered in two steps: pair distances are first counted into bins, then
 * each count is divided by what an even spread of the pairs over the box would give. Only the
 * pressure report evaluates forces, and only it strips the model.
 */
#include "analysis/model_analysis.h"

#include "core/paths.h"
#include "core/text_output.h"
#include "core/user.h"
#include "interactions/composite_interaction.h"
#include "model/atom_kit.h"
#include "model/box.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/model_measures.h"

#include <cmath>

namespace CX
{

namespace
{

// Axes count from 1, and any number other than 1 or 2 gives z, so a wrong axis is not noticed
// here.
double coordinate(const Atom& atom, int axis) { return axis == 1 ? atom.x() : axis == 2 ? atom.y() : atom.z(); }

double bohr(const Atom& atom, int axis) { return coordinate(atom, axis) * bohr_per_angstrom; }

double squared_bohr(const Atom& atom)
{
    return bohr(atom, 1) * bohr(atom, 1) + bohr(atom, 2) * bohr(atom, 2) + bohr(atom, 3) * bohr(atom, 3);
}

// The Kronecker delta of the moment formulas: it lets one expression serve both the diagonal and
// the mixed components.
double delta(int a, int b) { return a == b ? 1 : 0; }

const Text spaces = "&nbsp;&nbsp; ";

Text labelled(const char* label, double value) { return spaces + label + " " + Text(value); }

// The six quadrupole components XX YY ZZ XY XZ YZ and (XX − YY)/2 in one line.
Text quadrupole_text(const double q[6], const char* unit)
{
    static const char* labels[6] = {"XX", "YY", "ZZ", "XY", "XZ", "YZ"};
    Text text = "Quadrupole moment ";
    for (int k = 0; k < 6; ++k)
        text += labelled(labels[k], q[k]);
    return text + "&nbsp;&nbsp;" + labelled("(XX-YY)/2", (q[0] - q[1]) * 0.5) + unit;
}

Text vector_text(const char* head, const double v[3], const char* unit)
{
    // The length is worked out from the components shown beside it, so both are in the same unit.
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return Text(head) + Text(length) + unit + labelled("X", v[0]) + labelled("Y", v[1]) + labelled("Z", v[2]);
}

// Half-away-from-zero rounding of d / L, so the image of d lies within half a cell.
double minimum_image(double d, double L) { return d - nearest_integer(d / L) * L; }

} // namespace

// The settings are copied, so a later change of the model's settings does not reach the charges
// this object uses.
Electrostatic_moments::Electrostatic_moments(Model& model) : All_atoms(model), settings_(model.kit().atom_settings) {}

double Electrostatic_moments::dipole(int a) const
{
    double sum = 0;
    for (int i = 0; i < atom_count(); ++i)
        sum += atom(i).charge(settings_) * bohr(atom(i), a);
    return sum;
}

// Symmetric in a and b, and the diagonal components add up to zero. A unit charge at x = 1 bohr
// gives XX = ½ (3 − 1) = 1 and YY = ZZ = ½ (0 − 1) = −0.5.
double Electrostatic_moments::quadrupole(int a, int b) const
{
    double sum = 0;
    for (int i = 0; i < atom_count(); ++i) {
        const Atom& r = atom(i);
        sum += r.charge(settings_) * (3 * bohr(r, a) * bohr(r, b) - squared_bohr(r) * delta(a, b));
    }
    return 0.5 * sum;
}

// The order of the axes does not matter, and summing over a repeated axis gives zero. A unit
// charge at x = 1 bohr gives XXX = ½ (5 − 3) = 1, while XYY and XZZ are ½ (0 − 1) = −0.5 each.
double Electrostatic_moments::octupole(int a, int b, int c) const
{
    double sum = 0;
    for (int i = 0; i < atom_count(); ++i) {
        const Atom& r = atom(i);
        const double trace = bohr(r, a) * delta(b, c) + bohr(r, b) * delta(a, c) + bohr(r, c) * delta(a, b);
        sum += r.charge(settings_) * (5 * bohr(r, a) * bohr(r, b) * bohr(r, c) - squared_bohr(r) * trace);
    }
    return 0.5 * sum;
}

// Needs at least one counted pair, or the division is by zero; the caller checks this. The shell
// is the volume between two spheres: bin 9 runs from 0.9 to 1.0 Å and has 4π/3 · (1 − 0.729) ≈
// 1.135 Å³. A bin number outside 0 to 99 throws from at().
double Radial_distribution::g(int k, double volume) const
{
    const double inner = k * bin_width;
    const double outer = inner + bin_width;
    const double shell = 4.0 * M_PI / 3.0 * (outer * outer * outer - inner * inner * inner);
    return double(counts.at(k)) * volume / (double(pairs) * shell);
}

// Tests every atom against every other, so the time grows with the square of the atom count. When
// both types are the same, each pair is met twice, once from either end; counts and pairs double
// together and g(r) is unchanged.
Radial_distribution radial_distribution(Model& model, int fine_type_a, int fine_type_b)
{
    const Box& box = model.kit().boundary_conditions().box();
    const double L[3] = {box.lx(), box.ly(), box.lz()};
    Radial_distribution rdf;
    for (int i = 0; i < model.atom_count(); ++i) {
        const Atom& a = model.atom(i);
        if (a.kit().fine_type_index() != fine_type_a)
            continue;
        for (int j = 0; j < model.atom_count(); ++j) {
            const Atom& b = model.atom(j);
            if (j == i || b.kit().fine_type_index() != fine_type_b)
                continue;
            double r2 = 0;
            for (int axis = 1; axis <= 3; ++axis) {
                // In a cell 30 Å long a difference of 28 Å becomes 28 − 1 · 30 = −2 Å, the
                // distance to the nearer copy.
                const double d = minimum_image(coordinate(a, axis) - coordinate(b, axis), L[axis - 1]);
                r2 += d * d;
            }
            // Truncation picks the bin whose lower edge lies at or below the distance: 2.57 Å
            // gives 25.7 and so bin 25, from 2.5 to 2.6 Å.
            const int bin = int(std::sqrt(r2) / Radial_distribution::bin_width);
            if (bin < Radial_distribution::bin_count)
                ++rdf.counts.at(bin);
            // Outside the range test on purpose: g(r) compares the count of a bin with all pairs
            // in the box, and leaving out the distant ones would make it too large.
            ++rdf.pairs;
        }
    }
    return rdf;
}

void temperature_report(Model& model)
{
    const double T = Temperature(model).value();
    // 300 K is shown as 26.85 degrees.
    user().info("temperature " + Text(T) + " K    " + Text(T - 273.15) + " degrees");
}

void pressure_report(Model& model)
{
    strip_and_tell(model);
    model.kit().interaction().force();
    const double pascal = Pressure(model).value() * 6.951e9;
    // The factor turns pascals into atmospheres: 101325 Pa gives 1.000 atm.
    user().info("pressure " + Text(pascal * 9.8692e-6) + " atm    " + Text(pascal) + " Pa");
}

// The same sum in two units: a unit charge at x = 1 Å gives 4.803 debye and 1.890 atomic units.
// For a model with a net charge the values depend on where the origin lies.
void dipole_report(Model& model)
{
    double debye[3] = {0, 0, 0};
    for (int i = 0; i < model.atom_count(); ++i)
        for (int a = 1; a <= 3; ++a)
            debye[a - 1] +=
                model.atom(i).charge(model.kit().atom_settings) * coordinate(model.atom(i), a) * debye_per_e_angstrom;
    user().info(vector_text("Dipole moment ", debye, " Debye, "));
    const Electrostatic_moments moments(model);
    const double atomic[3] = {moments.dipole(1), moments.dipole(2), moments.dipole(3)};
    user().info(vector_text("Dipole moment ", atomic, " atomic units, "));
}

void quadrupole_report(Model& model)
{
    double q[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < model.atom_count(); ++i) {
        const Atom& r = model.atom(i);
        const double x = r.x(), y = r.y(), z = r.z(), c = r.charge(model.kit().atom_settings);
        // 2x² − y² − z² is 3x² − r² written out, so these six sums are the components of the
        // atomic-unit version below, before the factor ½ and the change of unit. A unit charge at
        // x = 1 Å ends as XX = 4.803 and YY = ZZ = −2.402.
        q[0] += c * (2 * x * x - y * y - z * z);
        q[1] += c * (2 * y * y - x * x - z * z);
        q[2] += c * (2 * z * z - x * x - y * y);
        q[3] += 3 * c * x * y;
        q[4] += 3 * c * x * z;
        q[5] += 3 * c * y * z;
    }
    for (double& component : q)
        component *= 0.5 * debye_per_e_angstrom;
    user().info(quadrupole_text(q, " Buckinghams"));
    const Electrostatic_moments m(model);
    const double atomic[6] = {m.quadrupole(1, 1), m.quadrupole(2, 2), m.quadrupole(3, 3),
                              m.quadrupole(1, 2), m.quadrupole(1, 3), m.quadrupole(2, 3)};
    user().info(quadrupole_text(atomic, " atomic units"));
}

void octupole_report(Model& model)
{
    // Ten components are enough: the tensor has 27, but those that differ only in the order of
    // their axes are equal.
    static const struct {
        const char* label;
        int a, b, c;
    } components[10] = {{"XXX", 1, 1, 1}, {"YYY", 2, 2, 2}, {"ZZZ", 3, 3, 3}, {"XXY", 1, 1, 2}, {"XXZ", 1, 1, 3},
                        {"YYX", 2, 2, 1}, {"YYZ", 2, 2, 3}, {"ZZX", 3, 3, 1}, {"ZZY", 3, 3, 2}, {"XYZ", 1, 2, 3}};
    user().info("");
    user().info("Octupole moments in atomic units ");
    const Electrostatic_moments moments(model);
    for (const auto& c : components)
        user().info(labelled(c.label, moments.octupole(c.a, c.b, c.c)));
}

void rdf_report(Model& model)
{
    // The box comes first because the image search divides by its edge lengths and g(r) needs its
    // volume.
    if (!model.kit().boundary_conditions().is_box()) {
        user().fatal_error("Periodic box should be defined.");
        return;
    }
    const Selected_atoms selected(model);
    if (selected.atom_count() != 1 && selected.atom_count() != 2) {
        user().fatal_error("To calculate RDF select one or two appropriate atoms.");
        return;
    }
    const int type_a = selected.atom(0).kit().fine_type_index();
    // With one atom selected this is atom 0 again, so the distribution is that of a type with
    // itself; with two it is the second atom.
    const int type_b = selected.atom(selected.atom_count() - 1).kit().fine_type_index();
    const Radial_distribution rdf = radial_distribution(model, type_a, type_b);
    // Happens when the selected atom is the only one of its type; g(r) would then be 0 / 0 in
    // every bin.
    if (rdf.pairs == 0) {
        user().error("No pair of atoms of the selected types to count: the RDF is not defined.");
        return;
    }
    const double volume = model.kit().boundary_conditions().box().volume();
    File_text_output file(report_prefix() + "RDF.xls", "w");
    if (!file.is_open())
        return;
    for (int k = 0; k < Radial_distribution::bin_count; ++k) {
        // The middle of the bin stands for its distances: 0.05 Å on the first line, 9.95 Å on the
        // last.
        const double centre = k * Radial_distribution::bin_width + 0.5 * Radial_distribution::bin_width;
        file.write_line(Text(centre) + "\t" + Text(rdf.g(k, volume)));
        file.flush();
    }
    user().status("RDF saved in Report/RDF.xls");
}

} // namespace CX
