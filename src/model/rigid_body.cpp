/*
 * Enters each added joint twice: in the owning array of its kind and in the common list that keeps
 * the order.
 */
#include "model/rigid_body.h"

#include "core/dbc.h"

namespace CX
{

void Rigid_body_impl::unfinished_operation() { CX_FLAW("Fix me"); }

void Rigid_body_impl::add_float_joint(Float_joint* joint)
{
    float_.add(joint);
    joints_.push_back(joint);
}

void Rigid_body_impl::add_fixed_joint(Fixed_joint* joint)
{
    fixed_.add(joint);
    joints_.push_back(joint);
}

} // namespace CX
