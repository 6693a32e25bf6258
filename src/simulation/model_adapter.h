// Model_adapter: a molecular model as the minimiser's function of 3N variables, the Cartesian
// coordinates of its atoms (Å) in atom order; the value is the potential energy of the model's
// interaction set (kcal/mol), the gradient the negated forces (kcal/(mol·Å)). Trials are undone
// cheaply: only the atoms moved since the last kept point go back. The set is held for the
// adapter's life, as a run holds it: evaluations keep its pair lists while no atom has moved
// beyond their skin, instead of building every list anew for each trial point.
#pragma once

#include "model/point_3d.h"
#include "simulation/minimizer.h"

#include <memory>
#include <vector>

namespace CX
{

class Atom;
class Model;

class Model_adapter : public differentiable_interface, public retrievable_coordinates_interface
{
public:
    // Refuses (Text) a periodic box too small for the model's forces (box_problem); erases the
    // model's dummy atoms and bonds (and logs how many) and takes the current positions as the
    // reference point. The model must outlive the adapter, and no atom may be
    // added or removed while it lives.
    explicit Model_adapter(Model& model);
    // Gives the atoms back their positions and forces and releases the set.
    ~Model_adapter() override;
    Model_adapter(const Model_adapter&) = delete;
    Model_adapter& operator=(const Model_adapter&) = delete;

    // Computed at most once per point. Throws Text "Force Field problem" when parameters were
    // missing while the ad hoc parameters are off.
    double value() override;
    // Frozen atoms have a zero gradient.
    void gradient(std::vector<double>& g) override;
    double value_and_gradient(std::vector<double>& g) override;

    int size() override;
    void first() override { cursor_ = 0; }
    void next() override { ++cursor_; }
    double get() override;
    void set(double value) override { add(value - get()); }
    // Moves the atom under the cursor along the cursor's axis; a frozen atom stays.
    void add(double delta) override;

    // Accepts the current point, tells the model's listeners and views, and lets the user
    // interface process events (where a stop request comes in).
    void keep() override;
    void restore() override;

    // Whether the model's force field stands generic values in for missing parameters.
    bool ad_hoc_parameters() const;

private:
    class Hold;

    Atom& cursor_atom();
    // The force field prepared to count missing parameters, reported unless ad hoc.
    void prepare_force_field();
    void check_force_field();
    // The negated forces of the held records, 0 for frozen atoms.
    void read_gradient(std::vector<double>& g);
    // The atoms' positions into the held records, for the next evaluation.
    void load_positions();

    Model* model_;
    int cursor_ = 0;
    std::vector<int> moved_;
    std::vector<Point_3D_impl> reference_;
    std::vector<char> moved_flag_;
    double energy_ = 0;
    bool energy_valid_ = false;
    double kept_energy_ = 0;
    bool kept_energy_valid_ = false;
    // The problems the force field met while the hold built its term lists.
    int held_problems_ = 0;
    std::unique_ptr<Hold> hold_;
};

} // namespace CX
