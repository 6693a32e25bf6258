// The rigid-body joints of a model, fixed and float, as the PDB reader finds them.
#pragma once

#include <vector>

#include "core/array.h"
#include "model/joint.h"

namespace CX
{

// Offers the same joints under two independent numberings. After adding fixed A, float B and fixed
// C, joint(2) and fixed_joint(1) are both C, so an index from one numbering must not be used in
// the other.
class Rigid_body
{
public:
    virtual ~Rigid_body() = default;
    // Every joint, fixed and float, in the order added.
    virtual int joint_count() const = 0;
    virtual const Joint& joint(int i) const = 0;
    virtual Joint& joint(int i) = 0;
    virtual void unfinished_operation() = 0;
    virtual int fixed_joint_count() const = 0;
    virtual const Fixed_joint& fixed_joint(int i) const = 0;
    virtual Fixed_joint& fixed_joint(int i) = 0;
    // Both adders take ownership.
    virtual void add_float_joint(Float_joint* joint) = 0;
    virtual void add_fixed_joint(Fixed_joint* joint) = 0;
    virtual int float_joint_count() const = 0;
    virtual const Float_joint& float_joint(int i) const = 0;
    virtual Float_joint& float_joint(int i) = 0;
};

class Rigid_body_impl : public Rigid_body
{
public:
    int joint_count() const override { return int(joints_.size()); }
    // An index outside 0..joint_count()-1, negative ones included, makes at() throw
    // std::out_of_range.
    const Joint& joint(int i) const override { return *joints_.at(i); }
    Joint& joint(int i) override { return *joints_.at(i); }
    void unfinished_operation() override;
    int fixed_joint_count() const override { return fixed_.size(); }
    const Fixed_joint& fixed_joint(int i) const override { return fixed_.at(i); }
    Fixed_joint& fixed_joint(int i) override { return fixed_.at(i); }
    void add_float_joint(Float_joint* joint) override;
    void add_fixed_joint(Fixed_joint* joint) override;
    int float_joint_count() const override { return float_.size(); }
    const Float_joint& float_joint(int i) const override { return float_.at(i); }
    Float_joint& float_joint(int i) override { return float_.at(i); }

private:
    // Does not own: the pointers lead to joints held by the two arrays below. A joint taken out of
    // its array must leave this list too, or joint(i) would reach a deleted object.
    std::vector<Joint*> joints_;
    Array_of_own<Fixed_joint> fixed_;
    Array_of_own<Float_joint> float_;
};

} // namespace CX
