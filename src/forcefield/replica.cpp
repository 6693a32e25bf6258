/*
 * Swaps a model's force field and carries the change through to its atoms: the new field is read
 * first, then it replaces the old one, the atoms are retyped by name, and listeners are told last,
 * when both agree.
 */
#include "forcefield/replica.h"

#include "forcefield/fine_type.h"
#include "forcefield/force_field.h"
#include "forcefield/micro_object_type.h"
#include "model/atom_kit.h"
#include "model/model.h"

#include <memory>
#include <utility>

namespace CX
{

Replica::Replica(Model_kit& kit) : kit_(kit), force_field_(new Force_field) {}

Replica::~Replica() = default;

void Replica::set_force_field(const Text& name)
{
    // Built before anything is touched, so an exception while reading leaves the model unchanged.
    auto next = std::make_unique<Force_field>(name);
    next->ad_hoc_parameters = force_field_->ad_hoc_parameters;
    force_field_ = std::move(next);
    retype_atoms(kit_, name);
    kit_.notify(Model_event::types_changed);
}

void retype_atoms(Model_kit& kit, const Text& force_field_name)
{
    Model& model = kit.model();
    for (int i = 0; i < model.atom_count(); ++i) {
        Atom& atom = model.atom(i);
        Atom_kit& atom_kit = atom.kit();
        if (!atom_kit.has_fine_type())
            continue;
        // The sentinel tells a mapping without a charge from a charge of zero; the atom then keeps
        // its present charge.
        double charge = Fine_type::no_value;
        const char* type = Fine_type::name_in(atom_kit.fine_type(), force_field_name.c_str(), &charge);
        if (!type)
            continue;
        atom_kit.set_mm_type(type);
        atom_kit.set_mass(Micro_object_type::instance().value(atom_kit.mm_type_index()));
        if (charge != Fine_type::no_value)
            atom.set_charge(charge);
    }
}

} // namespace CX
