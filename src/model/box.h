// The periodic cell of a model (origin and edge vectors a, b, c; lengths in ångström, angles in
// degrees: alpha between b and c, beta between a and c, gamma between a and b) and the model's
// boundary conditions: "Vacuum" or "Box".
#pragma once

#include "core/dbc.h"
#include "core/own.h"
#include "core/text.h"
#include "model/atom_group.h"
#include "model/point_3d.h"
#include "model/vector_3d.h"

namespace CX
{

class Model;
class Model_kit;

class Box
{
public:
    virtual ~Box() = default;
    virtual bool is_default_cube() const = 0;
    virtual bool is_rectangular() const = 0;
    virtual double volume() const = 0;
    virtual Point_3D& origin() = 0;
    virtual const Point_3D& origin() const = 0;
    virtual Vector_3D& a() = 0;
    virtual Vector_3D& b() = 0;
    virtual Vector_3D& c() = 0;
    virtual const Vector_3D& a() const = 0;
    virtual const Vector_3D& b() const = 0;
    virtual const Vector_3D& c() const = 0;
    virtual double a_length() const = 0;
    virtual double b_length() const = 0;
    virtual double c_length() const = 0;
    // Extents of the cell along x, y and z.
    virtual double lx() const = 0;
    virtual double ly() const = 0;
    virtual double lz() const = 0;
    virtual double alpha() const = 0;
    virtual double beta() const = 0;
    virtual double gamma() const = 0;
    virtual void set_origin(const Point_3D& origin) = 0;
    virtual void set_lengths(double a, double b, double c) = 0;
    // a along x, b in the xy plane; angles that admit no cell give a c with a NaN z component.
    virtual void set_lattice(double a, double b, double c, double alpha, double beta, double gamma) = 0;
    virtual void set_vectors(const Vector_3D& a, const Vector_3D& b, const Vector_3D& c) = 0;
    virtual void scale_a(double f) = 0;
    virtual void scale_b(double f) = 0;
    virtual void scale_c(double f) = 0;
    // The rectangular box of the atoms' extent plus the margin on each side (at least 4 Å per
    // side); made a cube of the longest side unless keep_rectangular.
    virtual void fit_to_model(const Atom_group& atoms, bool keep_rectangular, double margin) = 0;
};

// The default box is the cube of 40 Å at the origin.
class Box_impl : public Box, public DbC
{
public:
    Box_impl() = default;

    // False (and a report in the log) when an edge is shorter than sqrt_tolerance_double.
    bool invariant() const override;
    bool is_default_cube() const override;
    bool is_rectangular() const override;
    double volume() const override;
    Point_3D_impl& origin() override { return origin_; }
    const Point_3D_impl& origin() const override { return origin_; }
    Vector_3D_impl& a() override { return a_; }
    Vector_3D_impl& b() override { return b_; }
    Vector_3D_impl& c() override { return c_; }
    const Vector_3D_impl& a() const override { return a_; }
    const Vector_3D_impl& b() const override { return b_; }
    const Vector_3D_impl& c() const override { return c_; }
    double a_length() const override { return a_.length(); }
    double b_length() const override { return b_.length(); }
    double c_length() const override { return c_.length(); }
    double lx() const override;
    double ly() const override;
    double lz() const override;
    double alpha() const override;
    double beta() const override;
    double gamma() const override;
    void set_origin(const Point_3D& origin) override;
    void set_lengths(double a, double b, double c) override;
    void set_lattice(double a, double b, double c, double alpha, double beta, double gamma) override;
    void set_vectors(const Vector_3D& a, const Vector_3D& b, const Vector_3D& c) override;
    void scale_a(double f) override { a_ *= f; }
    void scale_b(double f) override { b_ *= f; }
    void scale_c(double f) override { c_ *= f; }
    void fit_to_model(const Atom_group& atoms, bool keep_rectangular, double margin) override;

private:
    Point_3D_impl origin_;
    Vector_3D_impl a_{40, 0, 0};
    Vector_3D_impl b_{0, 40, 0};
    Vector_3D_impl c_{0, 0, 40};
};

// Rounds halves away from zero: 1.5 gives 2, -1.5 gives -2.
int nearest_integer(double t);

// Whether the model is simulated in vacuum or in a periodic box, and which box: the kit's box
// (shared with the crystal builder and the panels) or one of its own.
class Boundary_conditions : public DbC
{
public:
    explicit Boundary_conditions(Model_kit& kit);
    Boundary_conditions(const Boundary_conditions&) = delete;
    Boundary_conditions& operator=(const Boundary_conditions&) = delete;

    bool invariant() const override { return box_ != nullptr; }
    // "Vacuum" or "Box"; any other text is a Flaw and changes nothing.
    void set_type(const Text& type);
    bool is_box() const;
    Box& box() { return *box_; }
    const Box& box() const { return *box_; }
    const Text& type() const { return type_; }
    bool uses_kit_box() const;
    // Takes ownership of the box and uses it; type "Box".
    void set_box(Box_impl* box);
    // Uses an own copy of the edge vectors of the box in use.
    void copy_box();
    // Uses a box owned elsewhere; type "Box".
    void share_box(Box* box);
    void use_kit_box();
    // Moves whole molecules so that each mass centre lies within half an extent of (0, 0, 0)
    // along each axis; the cell is treated as rectangular.
    void move_molecules_to_box();

private:
    Model_kit* kit_;
    Text type_ = "Vacuum";
    Box* box_;
    Own<Box_impl> own_box_;
};

} // namespace CX
