// The crystal builder: shows copies of a model's periodic cell laid along the three box vectors
// and, on apply, makes them ordinary atoms of the model and grows the box to the whole crystal.
// Lengths in ångström, angles in degrees.
#pragma once

#include "core/dbc.h"
#include "core/editor.h"
#include "model/atom_group.h"
#include "model/vector_3d.h"

namespace CX
{

class Model;

class Crystal_builder
{
public:
    virtual ~Crystal_builder() = default;
    // A new builder for the model; the caller owns it.
    virtual Crystal_builder* new_for(Model& model) const = 0;
    virtual Model& model() = 0;
    // The box vectors of the model's kit.
    virtual Vector_3D& a() = 0;
    virtual Vector_3D& b() = 0;
    virtual Vector_3D& c() = 0;
    // Sets the box and moves the copies along.
    virtual void set_lattice(double a, double b, double c, double alpha, double beta, double gamma) = 0;
    virtual void set_vectors(const Vector_3D& a, const Vector_3D& b, const Vector_3D& c) = 0;
    virtual double mod_a() = 0;
    virtual double mod_b() = 0;
    virtual double mod_c() = 0;
    virtual double alpha() = 0;
    virtual double beta() = 0;
    virtual double gamma() = 0;
    // Cells along a, b and c; 1 is the cell itself only.
    virtual int a_copies() const = 0;
    virtual int b_copies() const = 0;
    virtual int c_copies() const = 0;
    // Makes the copies anew; counts below 1 are refused.
    virtual void set_copies(int na, int nb, int nc) = 0;
    // Whether the boundary conditions are periodic over the kit's own box.
    virtual bool use_PBC() = 0;
    virtual void set_use_PBC(bool on) = 0;
    virtual bool show_border() const = 0;
    virtual const char* border_style() const = 0;
    // The copies become ordinary atoms; the box grows to the whole crystal.
    virtual void apply() = 0;
    // Reads every atom position as fractional coordinates of the box.
    virtual void from_fractional_to_cartesian() = 0;
    // Fits the box around the model with a margin of 1.5 Å.
    virtual void fit_box() = 0;
    // The atoms of the copies, in the order they were made.
    virtual Atom_group& copies() = 0;
    virtual Atom_group& group_2() = 0;
    virtual Atom_group& group_3() = 0;
    virtual Atom_group& group_4() = 0;
};

// While copies are shown it is the current editor: finishing applies, cancelling removes them.
class Crystal_builder_impl : public Crystal_builder, public Editor, public DbC
{
public:
    // The prototype, bound to no model.
    Crystal_builder_impl() = default;
    // Fits a box around the model when its box is still the default cube.
    explicit Crystal_builder_impl(Model& model);

    Crystal_builder* new_for(Model& model) const override { return new Crystal_builder_impl(model); }
    Model& model() override;
    Vector_3D& a() override;
    Vector_3D& b() override;
    Vector_3D& c() override;
    void set_lattice(double a, double b, double c, double alpha, double beta, double gamma) override;
    void set_vectors(const Vector_3D& a, const Vector_3D& b, const Vector_3D& c) override;
    double mod_a() override;
    double mod_b() override;
    double mod_c() override;
    double alpha() override;
    double beta() override;
    double gamma() override;
    int a_copies() const override { return na_; }
    int b_copies() const override { return nb_; }
    int c_copies() const override { return nc_; }
    void set_copies(int na, int nb, int nc) override;
    bool use_PBC() override;
    void set_use_PBC(bool on) override;
    bool show_border() const override { return true; }
    const char* border_style() const override { return "Wireframe"; }
    void apply() override;
    void from_fractional_to_cartesian() override;
    void fit_box() override;
    Atom_group& copies() override { return copies_; }
    Atom_group& group_2() override { return group_2_; }
    Atom_group& group_3() override { return group_3_; }
    Atom_group& group_4() override { return group_4_; }

    Text name() const override { return "Crystal builder"; }
    void finish() override { apply(); }
    void cancel() override { set_copies(1, 1, 1); }

private:
    // Removes the copies and makes them anew.
    void rebuild();
    // Lays copy (i, j, k) at i·a + j·b + k·c from the model's own cell.
    void reposition();

    int na_ = 1;
    int nb_ = 1;
    int nc_ = 1;
    Model* model_ = nullptr;
    Arbitrary_atom_group copies_;
    Arbitrary_atom_group group_2_;
    Arbitrary_atom_group group_3_;
    Arbitrary_atom_group group_4_;
};

} // namespace CX
