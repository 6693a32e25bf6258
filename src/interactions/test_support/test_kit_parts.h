// Test support: models with the parts of a kit and no file front, made while a Test_models
// lives; by default the force-field parts without simulators.
#pragma once

#include "core/dbc.h"
#include "interactions/force_field_parts.h"
#include "model/model.h"

namespace CX
{

// Kit parts whose file front is unfinished.
template <class Parts>
class Without_file_front : public Parts
{
public:
    using Parts::Parts;
    bool save() override { CX_FLAW("Fix me"); }
    bool save_as(const Text&, const Text&) override { CX_FLAW("Fix me"); }
    bool reopen(const Text&, const Text&) override { CX_FLAW("Fix me"); }
    bool load(const Text&, const Text&, bool) override { CX_FLAW("Fix me"); }
    bool pull_on(const Text&, const Text&) override { CX_FLAW("Fix me"); }
};

class Test_kit_parts : public Without_file_front<Force_field_parts>
{
public:
    using Without_file_front::Without_file_front;

    // The kit only records the simulator's address; force-field tests run none, and readers and
    // writers of model files leave the simulators' settings alone.
    bool has_simulators() const override { return false; }
    MD_simulator_impl& md_simulator() override { return *reinterpret_cast<MD_simulator_impl*>(&no_simulator_); }
    MD_simulator_impl& second_simulator() override { return md_simulator(); }
    Model_as_md_subject* new_md_subject() override { CX_FLAW("Fix me"); }

private:
    alignas(16) char no_simulator_[16] = {};
};

// Registers the test parts for the models made during its life; the program's parts after.
template <class Parts>
class Test_parts_factory : public Kit_parts_factory
{
public:
    Kit_parts* new_parts(Model_kit& kit) override { return new Parts(kit); }
};

template <class Parts = Test_kit_parts>
struct Test_models : Kit_parts_factory_scope {
    Test_models() : Kit_parts_factory_scope(new Test_parts_factory<Parts>) {}
};

} // namespace CX
