// Monitors that compare a model's conformation with the one it had when the monitor was made:
// the distance RMSD (Å, no superposition), the RMSD after optimal superposition (Å) and the
// Holm-Sander elastic similarity score of the distance matrices (Holm and Sander 1993, J. Mol.
// Biol. 233:123), each over all atoms or over the backbone.
#pragma once

#include "model/atom_groups.h"
#include "monitors/collect_scalar.h"

#include <vector>

namespace CX
{

class Model;

// What the distance-matrix monitors share: the monitored atoms (the model or its backbone),
// their reference positions, and the atom count of the model they were made for.
class Distance_matrix_monitor : public Collect_scalar
{
public:
    Distance_matrix_monitor(Model& model, const Text& name, bool backbone);
    bool is_backbone() const { return backbone_flag_; }
    void reset() override;

protected:
    // The monitored atoms of a target for a copy: null unless it has as many as this monitor.
    bool fits(Atom_group* target) const;
    // The reference becomes a copy of another monitor's.
    void copy_reference(const Distance_matrix_monitor& other) { reference_ = other.reference_; }
    bool can_sample() override;
    // The reference and current distances of atoms i and j.
    double reference_distance(int i, int j) const;
    double distance(int i, int j) const;
    int atom_count() const { return int(reference_.size()); }

private:
    Model* model_;
    Backbone backbone_;
    bool backbone_flag_;
    int model_atom_count_;
    std::vector<Point_3D_impl> reference_;
    Atom_count_check count_check_;
};

class Collect_dRMSD : public Distance_matrix_monitor
{
public:
    // Table "mon_dRMSD_heavy.xls" with the heavy flag, else "mon_dRMSD.xls"; every monitored
    // atom takes part either way.
    Collect_dRMSD(Model& model, const Text& name, bool backbone, bool heavy);
    Monitor* create(Atom_group* target, const Text& request, const Text& name) override;
    Text class_name() const override { return "Collect_dRMSD"; }
    Text title() const override;
    // sqrt(Σ_{i<j} (d⁰_ij − d_ij)² / (n(n−1)/2)), the root mean square over the atom pairs.
    double value() override;

private:
    bool heavy_;
};

class Collect_Holm_and_Sander_score : public Distance_matrix_monitor
{
public:
    // Table "mon_Holm-Sander.xls" in both forms.
    Collect_Holm_and_Sander_score(Model& model, const Text& name, bool backbone);
    Monitor* create(Atom_group* target, const Text& request, const Text& name) override;
    Text class_name() const override { return "Collect_Holm_and_Sander_score"; }
    Text title() const override { return is_backbone() ? "Holm-Sander backbone" : "Holm-Sander score"; }
    // Σ w_ij |d⁰_ij − d_ij| / (d⁰_ij + d_ij) / Σ w_ij with w_ij = exp(−(d⁰_ij + d_ij)² / (4 α²));
    // a pair of coincident atoms in both conformations counts with deviation 0.
    double value() override;

    // The distance scale α, Å.
    double alpha = 20.0;
};

class Collect_lRMSD : public Collect_scalar
{
public:
    // Table "mon_lRMSD_backbone.xls" or "mon_lRMSD.xls".
    Collect_lRMSD(Model& model, const Text& name, bool backbone);
    ~Collect_lRMSD() override;
    Collect_lRMSD(const Collect_lRMSD&) = delete;
    Collect_lRMSD& operator=(const Collect_lRMSD&) = delete;
    // Null unless the target has as many atoms as this monitor's model.
    Monitor* create(Atom_group* target, const Text& request, const Text& name) override;
    Text class_name() const override { return "Collect_lRMSD"; }
    Text title() const override { return backbone_ ? "lRMSD backbone" : "lRMSD"; }
    void reset() override;
    // The least rmsd over all rotations between the reference and the current positions.
    double value() override;

protected:
    bool can_sample() override;

private:
    // The positions of the monitored atoms into the matrix's columns; returns their number.
    int fill(double** matrix) const;

    Model* model_;
    bool backbone_;
    int atom_count_;
    int columns_ = 0;
    double** reference_;
    double** work_;
    Atom_count_check count_check_;
};

} // namespace CX
