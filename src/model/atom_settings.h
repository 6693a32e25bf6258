// A model's settings of what its atoms carry and weigh in evaluations and runs: reduced charges
// and the minimum mass. The model kit owns them; the panels and scripts set those of their model.
#pragma once

namespace CX
{

class Atom_group;

struct Atom_settings {
    // Partial charges are Q − (1 − factor)·Qint; 1.0 is no reduction.
    double charge_reduction_factor = 1.0;
    // While on, masses below minimum_mass (amu) are raised to it.
    bool minimum_mass_on = false;
    double minimum_mass = 3.0;
};

// The settings of the model that the group is; the plain settings for null or a group that is no
// model.
const Atom_settings& atom_settings_of(const Atom_group* group);

} // namespace CX
