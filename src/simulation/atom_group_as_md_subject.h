// Atom_group_as_md_subject: a minimal MD subject over a group of atoms and one interaction (two
// atoms joined by a spring, say): forces, kicks, drifts and updates, without force levels,
// lists, energies or stores, which fail with Flaw "to do". AKMA units.
#pragma once

#include "core/own.h"
#include "simulation/md_subject.h"

namespace CX
{

class Atom_group;
class Interaction;
class Mass;

class Atom_group_as_md_subject : public MD_subject
{
public:
    // Neither the group nor the interaction is owned; the masses (1/m in group order) are.
    Atom_group_as_md_subject(Atom_group* group, Interaction* interaction, Mass* masses);
    ~Atom_group_as_md_subject() override;
    Atom_group_as_md_subject(const Atom_group_as_md_subject&) = delete;
    Atom_group_as_md_subject& operator=(const Atom_group_as_md_subject&) = delete;

    // Any hint: every atom's total force to 0, then the interaction's forces.
    void F(Force_level h) override;
    // Any hint: v += dt · F / m from the atom's total force, for atoms that are not frozen.
    void kick(double dt, Force_level h) override;
    // r += dt · v with notification, for atoms that are not frozen.
    void drift(double dt) override;
    void update(bool force) override;
    bool is_locked() override { return true; }

    void start() override;
    void finish() override;
    void zero_virial() override;
    void zero_forces() override;
    double degrees_of_freedom() override;
    double H() override;
    double K() override;
    double U() override;
    void list(Force_level h, double R, double skin) override;
    void list(Force_level h, double skin) override;
    // Keeps no lists.
    double largest_move(Force_level) override { return 0; }
    void long_force(int atom, double& x, double& y, double& z, int) override;
    void F(Force_level h, double R, double switching) override;
    void effective_forces(Force_level h) override;
    void clear_moment(Force_level h) override;
    void keep_configuration(int store) override;
    void restore_configuration(int store) override;
    void keep_velocities(int store) override;
    void restore_velocities(int store) override;
    void keep_virial() override;
    void restore_virial() override;
    void AMTS_update(double dt, int n, int) override;
    void lock(bool on) override;
    void refresh_velocities(const Temperature_unit& T, double angle) override;
    void reverse_velocities() override;
    virtual void unfinished();

private:
    Atom_group* group_;
    Interaction* interaction_;
    Own<Mass> masses_;
};

} // namespace CX
