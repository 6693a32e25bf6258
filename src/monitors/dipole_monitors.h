// The dipole moment of a model (debye) and its static dielectric permittivity from the
// fluctuation of the dipole moment in a periodic box with conducting boundaries,
// ε = 1 + (⟨M²⟩ − ⟨M⟩²) / (3 ε0 V kB T) (Neumann 1983, Mol. Phys. 50:841).
#pragma once

#include "model/vector_3d.h"
#include "monitors/collect_scalar.h"

namespace CX
{

// Σ q·r over the group's atoms, e·Å, the charges by the settings of the model the group is.
Vector_3D_impl dipole_of(const Atom_group& group);

class Collect_dipole_moment : public Collect_scalar
{
public:
    // Table "mon_Dipole_moment.xls".
    Collect_dipole_moment(Atom_group& model, const Text& name);
    Monitor* create(Atom_group* target, const Text& request, const Text& name) override;
    Text class_name() const override { return "Collect_dipole_moment"; }
    Text title() const override { return "Dipole moment"; }
    // |M| in debye; the components (debye) are kept.
    double value() override;

    // The components of the last sample.
    double Mx = 0, My = 0, Mz = 0;

protected:
    // The group's monitor without a table of its own, for the kinds derived from it.
    struct No_table {
    };
    Collect_dipole_moment(Atom_group& model, const Text& name, No_table);
};

// Samples 0 in vacuum. Temperatures are the model simulator's desired temperature.
class Collect_dielectric_permittivity : public Collect_dipole_moment
{
public:
    // Table "mon_Dielectric_permittivity.xls"; isotropic: the mean dipole is taken as zero.
    Collect_dielectric_permittivity(Atom_group& model, const Text& name, bool isotropic = false);
    // A monitor of the same form on the target.
    Monitor* create(Atom_group* target, const Text& request, const Text& name) override;
    Text class_name() const override { return "Collect_dielectric_permittivity"; }
    Text title() const override;
    // The sums restart; the form stays.
    void reset() override;
    double value() override;
    // |M| in e·Å; the components (e·Å) are kept.
    virtual double dipole_components();
    // With the mean dipole taken as zero.
    virtual double isotropic_permittivity();

    bool isotropic;

private:
    void add_volume(double volume);
    double permittivity(double fluctuation) const;

    double square_sum_ = 0;
    double volume_sum_ = 0;
    double sum_x_ = 0, sum_y_ = 0, sum_z_ = 0;
    int count_ = 0;
    // Of the sample in progress, K.
    double temperature_ = 0;
};

} // namespace CX
