// Model_adapter: a molecular model as the minimiser's function of 3N variables, the Cartesian
// coordinates of its atoms (Å) in atom order; the value is the potential energy of the model's
// interaction set (kcal/mol), the gradient the negated forces (kcal/(mol·Å)). Trials are undone
// cheaply: only the atoms moved since the last kept point go back.
#pragma once

#include "model/point_3d.h"
#include "simulation/minimizer.h"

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

private:
    Atom& cursor_atom();
    // The force field prepared to count missing parameters, reported unless ad hoc.
    void prepare_force_field();
    void check_force_field();
    // The negated forces of the atoms, 0 for frozen ones.
    void read_gradient(std::vector<double>& g);

    Model* model_;
    int cursor_ = 0;
    std::vector<int> moved_;
    std::vector<Point_3D_impl> reference_;
    std::vector<char> moved_flag_;
    double energy_ = 0;
    bool energy_valid_ = false;
    double kept_energy_ = 0;
    bool kept_energy_valid_ = false;
};

} // namespace CX
