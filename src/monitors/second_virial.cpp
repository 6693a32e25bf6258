/*
 * Samples the coefficient by turning both molecules at random, bringing their mass centres
 * together, and then moving the second one outwards through the bin distances with one energy
 * evaluation per bin. Each bin averages its Boltzmann factor over the samples, and value()
 * integrates these running averages rather than one sample's factors. Positions live both in the
 * atoms and in the held records, so moves of the atoms are copied into the records before the
 * energy is computed.
 */
#include "monitors/second_virial.h"

#include "core/system_of_units.h"
#include "interactions/composite_interaction.h"
#include "interactions/conventional_interactions.h"
#include "model/atom.h"
#include "model/measure.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "model/molecule.h"
#include "monitors/run_settings.h"
#include "nonbonded/group_cache.h"

#include <cmath>
#include <numbers>

namespace CX
{

namespace
{
constexpr double cubic_centimetres_per_mole = 0.6022141793; // per Å³ per molecule

// The atoms' positions, and the held records of a running simulation with them.
class Positions
{
public:
    explicit Positions(Model& model) : model_(model)
    {
        for (int i = 0; i < model.atom_count(); ++i)
            saved_.emplace_back(model.atom(i).position());
    }
    // Puts the atoms back where they were.
    void restore()
    {
        for (int i = 0; i < model_.atom_count(); ++i)
            model_.atom(i).set_position_raw(saved_[i].x(), saved_[i].y(), saved_[i].z());
        synchronise(model_);
    }
    // Gives the held records the atoms' positions.
    static void synchronise(Atom_group& atoms)
    {
        for (int i = 0; i < atoms.atom_count(); ++i) {
            Atom& atom = atoms.atom(i);
            // Atoms without a record are skipped, so this also works when no run holds any.
            if (Atom_record* record = record_of(atom)) {
                record->x = atom.x();
                record->y = atom.y();
                record->z = atom.z();
            }
        }
    }

private:
    Model& model_;
    std::vector<Point_3D_impl> saved_;
};

Point_3D_impl centre_of(Atom_group& group, const Atom_settings& settings)
{
    Point_3D_impl centre;
    Mass_centre(group, settings).compute(centre, nullptr, nullptr);
    return centre;
}

void shift(Molecule& molecule, const Vector_3D_impl& v)
{
    for (int i = 0; i < molecule.atom_count(); ++i)
        molecule.atom(i).shift(v, true);
    Positions::synchronise(molecule);
}
} // namespace

Collect_second_virial_coefficient::Collect_second_virial_coefficient(Model& model, const Text& name)
    : Collect_scalar(&model, name)
{
    set_period(10);
    for (int k = 0; k < 2 * bin_count; ++k)
        bins_.push_back(std::make_unique<Collect_double>());
    set_output_file("mon_Second_virial_coefficient.xls");
}

Monitor* Collect_second_virial_coefficient::create(Atom_group* target, const Text&, const Text& name)
{
    return new Collect_second_virial_coefficient(dynamic_cast<Model&>(*target), name);
}

void Collect_second_virial_coefficient::reset()
{
    Collect_scalar::reset();
    for (auto& bin : bins_)
        bin->reset();
}

double Collect_second_virial_coefficient::distance(int k)
{
    // Bin 0 lies at 0.04 Å, bin 499 at 20, bin 500 at 20.4 and bin 999 at 220.
    return k < bin_count ? (k + 1) * fine_step : bin_count * fine_step + (k - bin_count + 1) * coarse_step;
}

double Collect_second_virial_coefficient::integral(const std::vector<double>& factors)
{
    // The integrand is 0 at r = 0, so the first trapezoid starts there: a factor of 0 in bin 0
    // gives g = −0.0016 and an area of −0.000032.
    double sum = 0, r0 = 0, g0 = 0;
    for (std::size_t k = 0; k < factors.size(); ++k) {
        const double r = distance(int(k));
        const double g = r * r * (factors[k] - 1);
        sum += 0.5 * (r - r0) * (g + g0);
        r0 = r;
        g0 = g;
    }
    return -2 * std::numbers::pi * sum * cubic_centimetres_per_mole;
}

double Collect_second_virial_coefficient::value()
{
    Model& model = dynamic_cast<Model&>(*group());
    if (model.molecule_count() != 2)
        return 0;
    scan(model);
    std::vector<double> averages;
    for (auto& bin : bins_)
        averages.push_back(bin->average());
    return integral(averages);
}

void Collect_second_virial_coefficient::scan(Model& model)
{
    Composite_interaction& set = model.kit().interaction();
    CX_REQUIRE(set.main() != nullptr, "The model has no force-field interaction.");
    auto& main = dynamic_cast<Conventional_interactions&>(*set.main());
    const double RT = AKMA_units().gas_constant() * desired_temperature(model);
    CX_REQUIRE(RT > 0, "The second virial coefficient needs a desired temperature above 0 K.");
    // In a held run the records are ahead of the atoms; they are stored first, or restore() would
    // later put outdated positions back into both.
    if (main.held)
        main.store_positions();
    Positions positions(model);
    try {
        Molecule& m1 = model.molecule(0);
        Molecule& m2 = model.molecule(1);
        const Atom_settings& settings = model.kit().atom_settings;
        m1.disorient(settings, true);
        m2.disorient(settings, true);
        Positions::synchronise(model);
        Vector_3D_impl d;
        centre_of(m1, settings).difference(centre_of(m2, settings), d);
        // Coinciding centres give no direction, so the x axis stands in and the division below
        // stays defined.
        Vector_3D_impl u = d.length() > 0 ? d : Vector_3D_impl(1, 0, 0);
        u *= 1 / u.length();
        shift(m2, d);
        for (int k = 0; k < 2 * bin_count; ++k) {
            Vector_3D_impl step = u;
            // Each step is only the increment from the previous bin, 0.04 Å in the fine range and
            // 0.4 from k = 500 on; the minus sign leads away from the first molecule, as u points
            // towards it.
            step *= -(distance(k) - (k > 0 ? distance(k - 1) : 0));
            shift(m2, step);
            set.potential();
            // Strong overlap gives a large positive energy and a factor near 0; vanishing energy
            // at long range gives 1.
            bins_[k]->stored = std::exp(-main.intermolecular_energy() / RT);
            bins_[k]->execute();
        }
    } catch (...) {
        positions.restore();
        throw;
    }
    positions.restore();
    // The stored energy terms describe the model as it is again.
    set.potential();
}

} // namespace CX
