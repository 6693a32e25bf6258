// Everything a model owns besides its atoms, bonds, molecules, residues and joints: names and
// file name, listeners, views, selection, builders, box and boundary conditions, rigid body,
// monitors, the busy counter, and the parts that the layers above make (force field, interactions,
// simulators, file front; see Kit_parts).
#pragma once

#include "core/array.h"
#include "core/own.h"
#include "core/text.h"
#include "model/atom_settings.h"
#include "model/box.h"
#include "model/kit_parts.h"
#include "model/model_event.h"
#include "model/model_view.h"
#include "model/monitor.h"
#include "model/rigid_body.h"
#include "model/selection.h"

#include <cstdint>
#include <optional>

namespace CX
{

class Add_builder;
class Crystal_builder;
class Model;
class Sequence_editor;

class Model_kit : public DbC
{
public:
    // The tag of the constructor of the repository prototype model's kit.
    struct Prototype {
    };

    // A working kit: file name "New.cxm", a rigid body, and the parts of the registered factory
    // once the model calls make_parts.
    explicit Model_kit(Model* model);
    // The prototype kit: empty file name, no parts, no rigid body.
    Model_kit(Prototype, Model* model);
    Model_kit(const Model_kit&) = delete;
    Model_kit& operator=(const Model_kit&) = delete;
    ~Model_kit() override;

    // Makes the parts of the registered factory, when there is one; the model calls it once its
    // lists exist. The current simulator becomes the first simulator.
    void make_parts();

    const Text& short_alias() const { return short_alias_; }
    const Text& alias() const { return alias_; }
    const Text& comment_line() const { return comment_line_; }
    const Text& file_name() const { return file_name_; }
    void set_short_alias(const Text& text) { short_alias_ = text; }
    void set_alias(const Text& text) { alias_ = text; }
    void set_comment_line(const Text& text) { comment_line_ = text; }
    void set_file_name(const Text& text) { file_name_ = text; }

    // Whether the model differs from what was last loaded or saved (a model never loaded or
    // saved: whether it holds atoms), by the content digest; mark_saved takes the model as it is
    // now as the saved one.
    bool changed_since_saved() const;
    void mark_saved();

    Model& model() { return *model_; }
    const Model& model() const { return *model_; }
    Model_event& events() { return events_; }
    void notify(Model_event::Hint hint) { events_.notify(hint); }
    Model_view_composite& views() { return views_; }
    // Takes ownership of the view.
    void add_view(Model_view* view) { views_.add(view); }

    // The parts of the layers above; Flaw "The model has no <part>." without them.
    bool has_parts() const { return parts_.is_valid(); }
    Kit_parts& parts();
    Force_field& force_field() { return parts().force_field(); }
    void set_force_field(const Text& name) { parts().set_force_field(name); }
    Composite_interaction& interaction() { return parts().interaction(); }
    MD_simulator_impl& md_simulator() { return parts().md_simulator(); }
    MD_simulator_impl& second_simulator() { return parts().second_simulator(); }
    Model_as_md_subject* new_md_subject() { return parts().new_md_subject(); }

    // The builders that work on the model, made on first use: the crystal and add builders by
    // the registered prototypes.
    Crystal_builder& crystal_builder();
    Sequence_editor& sequence_editor();
    Add_builder& add_builder();

    Selection& selection() { return selection_; }
    const Selection& selection() const { return selection_; }
    // Made on first use.
    Box_impl& box();
    bool has_box() const { return box_.is_valid(); }
    Boundary_conditions& boundary_conditions() { return boundary_conditions_; }
    const Boundary_conditions& boundary_conditions() const { return boundary_conditions_; }
    Rigid_body& rigid_body();
    // Made on first use; the file formats collect atoms in it.
    Arbitrary_atom_group& arbitrary_atom_group();
    // The monitors attached to the model; the list owns them.
    Array_of_own<Monitor>& monitors() { return monitors_; }

    // Erases the atoms of mm type "0" and the bonds of order Dummy; tells the user when there is
    // nothing to strip, unless quiet.
    void strip(bool quiet);

    // The simulator that the run panels act on (the first one at first, null without parts).
    MD_simulator_impl* current_simulator = nullptr;
    // Number of simulations or optimisations running on the model; not a lock.
    int busy = 0;
    // The friction of the model's Nose-Hoover thermostat: it outlives thermostats and runs, so
    // every Nose-Hoover thermostat on the model carries it on; each run start sets it to 0.
    double nose_hoover_variable = 0;
    // The reduced charges and the minimum mass that evaluations and runs of the model take.
    Atom_settings atom_settings;

private:
    Text short_alias_;
    Text alias_;
    Text comment_line_;
    Text file_name_;
    Model* model_;
    Model_event events_;
    Model_view_composite views_;
    Selection selection_;
    Own<Crystal_builder> crystal_builder_;
    Own<Sequence_editor> sequence_editor_;
    Own<Add_builder> add_builder_;
    Own<Box_impl> box_;
    Boundary_conditions boundary_conditions_;
    Own<Rigid_body> rigid_body_;
    Own<Arbitrary_atom_group> arbitrary_atom_group_;
    Array_of_own<Monitor> monitors_;
    Own<Kit_parts> parts_;
    std::optional<std::uint64_t> saved_digest_;
};

// Decrements the kit's busy counter when it goes out of scope, also when a run throws; the
// run increments the counter before it makes the guard.
class Busy_guard
{
public:
    explicit Busy_guard(Model_kit& kit) : kit_(&kit) {}
    Busy_guard(const Busy_guard&) = delete;
    Busy_guard& operator=(const Busy_guard&) = delete;
    ~Busy_guard() { --kit_->busy; }

private:
    Model_kit* kit_;
};

// Erases the dummy atoms (mm type "0") and the dummy bonds before a measurement, and tells the
// user what went, if anything.
void strip_and_tell(Model& model);

} // namespace CX
