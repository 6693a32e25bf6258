// The add builder: merges a model read from a file (the addition) into the target model. The
// user moves and turns either model by fixed steps, lets the builder hide or remove whole
// molecules that overlap the other model, and accepts or cancels. Steps in ångström and radians.
#pragma once

#include "core/editor.h"
#include "core/own.h"
#include "model/model.h"

namespace CX
{

// The service that shows the add-model panel once an addition is loaded.
class Add_model_dialog
{
public:
    virtual ~Add_model_dialog() = default;
    virtual void show() = 0;
};

// The run modes without a window show nothing.
class No_add_model_dialog : public Add_model_dialog
{
public:
    void show() override {}
};

class Add_builder
{
public:
    virtual ~Add_builder() = default;
    // A new builder for the target; the caller owns it.
    virtual Add_builder* new_for(Model& target) const = 0;
    // Reads the file into the addition, drawn as balls and sticks, and shows the add panel;
    // format "auto detect" or a format's name. False, with nothing added or shown, when the
    // file could not be read.
    virtual bool load(const char* file, const char* format) = 0;
    virtual void cancel() = 0;
    // Moves the addition's objects into the target, first removing the overlapping molecules
    // unless overlap is allowed.
    virtual void accept() = 0;
    // Selects the addition's atoms and nothing of the target.
    virtual void select_addition() = 0;
    virtual bool has_addition() = 0;
    // The model being added, which the views draw beside the target.
    virtual Model& addition() = 0;
    virtual bool overlap_allowed() const = 0;
    virtual void allow_overlap(bool on) = 0;
    // Steps of the moving model along +y, −y, +x, −x, +z, −z.
    virtual void up() = 0;
    virtual void down() = 0;
    virtual void right() = 0;
    virtual void left() = 0;
    virtual void out() = 0;
    virtual void in() = 0;
    // Turns of the moving model about the axes through the origin, in both senses.
    virtual void right_X() = 0;
    virtual void left_X() = 0;
    virtual void right_Y() = 0;
    virtual void left_Y() = 0;
    virtual void right_Z() = 0;
    virtual void left_Z() = 0;
    virtual double translation_increment() const = 0;
    virtual double rotation_increment() const = 0;
    virtual void set_translation_increment(double step) = 0;
    virtual void set_rotation_increment(double step) = 0;
    // Yes: molecules of the addition that overlap the target are hidden or removed; no: those
    // of the target that overlap the addition.
    virtual void remove_overlap_from_addition(bool yes) = 0;
    // Yes: the steps move the target; no: the addition.
    virtual void move_current(bool yes) = 0;
};

// While an addition is pending it is the current editor: finishing accepts, cancelling cancels.
class Add_builder_impl : public Add_builder, public Editor
{
public:
    // The prototype, bound to no model.
    Add_builder_impl() = default;
    // Steps of 1 Å and 6°; overlap allowed; the target moves; the addition is examined.
    explicit Add_builder_impl(Model& target);

    Add_builder* new_for(Model& target) const override { return new Add_builder_impl(target); }
    bool load(const char* file, const char* format) override;
    void cancel() override;
    void accept() override;
    void select_addition() override;
    bool has_addition() override { return addition().atom_count() > 0; }
    Model& addition() override { return addition_(); }
    bool overlap_allowed() const override { return overlap_allowed_; }
    void allow_overlap(bool on) override;
    void up() override { step(0, 1, 0); }
    void down() override { step(0, -1, 0); }
    void right() override { step(1, 0, 0); }
    void left() override { step(-1, 0, 0); }
    void out() override { step(0, 0, 1); }
    void in() override { step(0, 0, -1); }
    void right_X() override { turn(1, 0, 0); }
    void left_X() override { turn(-1, 0, 0); }
    void right_Y() override { turn(0, 1, 0); }
    void left_Y() override { turn(0, -1, 0); }
    void right_Z() override { turn(0, 0, 1); }
    void left_Z() override { turn(0, 0, -1); }
    double translation_increment() const override { return translation_increment_; }
    double rotation_increment() const override { return rotation_increment_; }
    void set_translation_increment(double step) override { translation_increment_ = step; }
    void set_rotation_increment(double step) override { rotation_increment_ = step; }
    void remove_overlap_from_addition(bool yes) override;
    void move_current(bool yes) override;

    Text name() const override { return "Add"; }
    void finish() override { accept(); }

private:
    void step(double x, double y, double z);
    void turn(double x, double y, double z);
    // Shows both models again, then hides (or, with remove, removes) every molecule of the
    // examined model with an atom closer to the reference model than their radii allow.
    void mark_overlaps(bool remove);
    // Sets each examined atom's overlap mark; the marks of every atom are renewed.
    void mark_overlapping_atoms();

    Model* target_ = nullptr;
    Own<Model> addition_;
    double translation_increment_ = 0;
    double rotation_increment_ = 0;
    bool overlap_allowed_ = true;
    Model* moving_ = nullptr;
    Model* reference_ = nullptr;
    Model* examined_ = nullptr;
};

} // namespace CX
