// The parts of a working model kit that the layers above the model make: the force field and
// its re-typing, the interaction set, the two molecular-dynamics simulators, the MD subject and
// the file front. Those layers implement Kit_parts and register one Kit_parts_factory; without
// it a kit has none of these parts, like the repository's prototype kit. The parts are made
// after the model's lists exist and destroyed after the model's objects: they must not reach
// atoms or bonds from their destructors.
#pragma once

#include "core/text.h"

#include <memory>

namespace CX
{

class Composite_interaction;
class Force_field;
class MD_simulator_impl;
class Model;
class Model_as_md_subject;
class Model_kit;

class Kit_parts
{
public:
    virtual ~Kit_parts() = default;

    // The model's force field (the replica's); set_force_field reads the named one, re-types the
    // atoms that have fine types and notifies types_changed.
    virtual Force_field& force_field() = 0;
    virtual void set_force_field(const Text& name) = 0;

    // The interaction set, whose main interaction is the model's default one.
    virtual Composite_interaction& interaction() = 0;
    // Deletes the erased additional interactions of the set.
    virtual void remove_erased_interactions() = 0;
    // The scalar virial of the molecules' mass centres (kcal/mol): the interaction set's virial
    // less the part internal to each molecule (Molecule_centres), of the same forces.
    virtual double molecular_virial() = 0;
    // The cutoff radius in force (Å).
    virtual double cutoff_radius() = 0;

    // Whether the parts hold the two simulators below; parts of force-field tests hold none.
    virtual bool has_simulators() const { return true; }
    // The molecular-dynamics simulator and the second one, set up for hybrid Monte Carlo.
    virtual MD_simulator_impl& md_simulator() = 0;
    virtual MD_simulator_impl& second_simulator() = 0;
    // A new MD subject over the model; the caller owns it.
    virtual Model_as_md_subject* new_md_subject() = 0;

    // The file front of the model.
    // Whether Save can write the model's file: it has a name, and a format that writes.
    virtual bool can_save() { return false; }
    virtual bool save() = 0;
    virtual bool save_as(const Text& file_name, const Text& format) = 0;
    // Clears the model, drops the current file object and loads the file.
    virtual bool reopen(const Text& file_name, const Text& format) = 0;
    // Reads the file into the model; `replace` says whether it replaces the contents.
    virtual bool load(const Text& file_name, const Text& format, bool replace) = 0;
    virtual bool pull_on(const Text& file_name, const Text& format) = 0;
};

class Kit_parts_factory
{
public:
    virtual ~Kit_parts_factory() = default;
    // The parts of a new working kit, made after the rest of the kit.
    virtual Kit_parts* new_parts(Model_kit& kit) = 0;
};

// The registered factory, or null. Registering replaces the previous one and takes ownership.
Kit_parts_factory* kit_parts_factory();
void register_kit_parts_factory(Kit_parts_factory* factory);

// Registers a factory for its life and puts the one it replaced back afterwards.
class Kit_parts_factory_scope
{
public:
    explicit Kit_parts_factory_scope(Kit_parts_factory* factory);
    ~Kit_parts_factory_scope();
    Kit_parts_factory_scope(const Kit_parts_factory_scope&) = delete;
    Kit_parts_factory_scope& operator=(const Kit_parts_factory_scope&) = delete;

private:
    std::unique_ptr<Kit_parts_factory> replaced_;
};

} // namespace CX
